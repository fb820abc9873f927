#include "bootstrap/restart/restart_bootstrap.h"

#include "bootstrap/common/command_line.h"
#include "bootstrap/common/database_copy.h"
#include "bootstrap/common/instance_wait.h"
#include "bootstrap/common/program_trial.h"
#include "bootstrap/restart/upgrade_installation.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/shell.h"
#include "startup/hand_over.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include <QDir>

namespace velmora {

RestartBootstrap::RestartBootstrap(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs,
                                   Shell& shell, qint64 lockWaitMs, qint64 trialMs,
                                   qint64 settledMs)
    : paths_(paths), clock_(clock), dialogs_(dialogs), shell_(shell), lockWaitMs_(lockWaitMs),
      trialMs_(trialMs), settledMs_(settledMs) {}

int RestartBootstrap::Run(const QStringList& args) {
    const BootstrapArgument arg = ReadBootstrapArgument(args);
    if (arg == BootstrapArgument::Other) return 0;

    // The caller is ending: wait for it rather than for a fixed time, and
    // leave everything alone when it does not end.
    auto lock = WaitForInstanceLock(paths_.InstallFolder(), clock_, lockWaitMs_);
    if (!lock) return 1;

    QString next = paths_.MainProgram();
    UpgradeRun run;
    if (arg != BootstrapArgument::One) {
        const bool copied = arg == BootstrapArgument::Two &&
                            CopySettingsDatabase(paths_.LiveDatabase(), paths_.UpgradeDatabase(),
                                                 paths_.TempFolder(), clock_.Now());
        run = UpgradeInstallation(paths_, clock_, dialogs_).ApplyUpgradeFiles(copied);
        if (run.handOver) next = paths_.UpgradeBootstrap();
    }
    if (!run.trialKeeps.isEmpty()) {
        // The upgrade is done once the new program has shown that it runs.
        ProgramTrial trial(paths_, clock_, dialogs_, shell_, trialMs_, settledMs_);
        if (trial.Run(std::move(lock)) != ProgramTrial::Outcome::Runs) return 1;
        // Closed by the user within its trial or as it proved itself, or
        // ended since: it restarts, as the box says; a proven program that
        // runs on is not restarted. Settled as the box shows.
        AfterUpgrade then = AfterUpgrade::RunsOn;
        if (!run.tellUpgraded) {
            // What failed was told before the trial; only a box says what runs.
            if (trial.SetAside().isEmpty()) {
                trial.Then();
                trial.Told();
                return 0;
            }
            TellSetAside(
                dialogs_, trial.SetAside(),
                [&] {
                    then = trial.Then();
                    return then == AfterUpgrade::Restarts
                               ? QStringLiteral("Velmora restarts now.")
                               : QStringLiteral("The upgraded Velmora goes on running.");
                },
                [&] { trial.Told(); });
        } else {
            then = TellUpgraded(
                dialogs_, [&] { return trial.Then(); }, trial.SetAside(), [&] { trial.Told(); });
        }
        trial.Told();
        if (then == AfterUpgrade::Restarts)
            shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")},
                                paths_.InstallFolder());
        return 0;
    }
    if (next == paths_.UpgradeBootstrap()) {
        // The folder stays held until the upgrade bootstrap says that it
        // runs (it takes it next): one that does not leaves what this run
        // installed to be put back here, and Velmora starts on what it had.
        const HandedOver started =
            HandOverTo(shell_, next, {QStringLiteral("1")}, paths_.InstallFolder());
        if (started == HandedOver::Runs) return 0;
        const QString folder = paths_.InstallFolder();
        const QString why = QStringLiteral("\"%1\", which puts the upgraded settings in place, %2")
                                .arg(QDir::toNativeSeparators(next), HandOverFailure(started));
        const QString aside = SetAsideText(folder, UpgradeRecord::Read(folder));
        const UndoResult undo = UndoUpgrade(folder, clock_.Now(), why);
        const bool back = TellUndo(
            dialogs_, folder,
            QStringLiteral("The upgraded settings were not put in place: %1.").arg(why), undo,
            BootstrapFailed(started) ? UndoAdvice::MadeForThisComputer : UndoAdvice::TryAgain,
            aside);
        if (back) CloseUndoneUpgrade(folder);
        lock.reset();
        if (back) shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, folder);
        return 1;
    }
    // The started program takes the lock itself.
    lock.reset();
    if (shell_.StartProgram(next, {QStringLiteral("1")}, paths_.InstallFolder())) return 0;
    return 1;
}

} // namespace velmora
