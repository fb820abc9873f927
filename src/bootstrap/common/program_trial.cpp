#include "bootstrap/common/program_trial.h"

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "platform/core/process_watch.h"
#include "platform/core/shell.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

namespace velmora {

ProgramTrial::ProgramTrial(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs,
                           Shell& shell, qint64 trialMs)
    : paths_(paths), clock_(clock), dialogs_(dialogs), shell_(shell), trialMs_(trialMs) {}

bool ProgramTrial::Confirmed() const {
    return UpgradeRecord::Read(paths_.InstallFolder()).state == UpgradeRecord::State::Proven;
}

void ProgramTrial::TellUpgraded(Dialogs& dialogs, const QString& more) {
    dialogs.Tell(QStringLiteral("Velmora - Upgraded"),
                 QStringLiteral("Velmora has been upgraded successfully and will restart now.") +
                     (more.isEmpty() ? QString() : QStringLiteral("\n\n") + more),
                 DialogIcon::Information);
}

ProgramTrial::Outcome ProgramTrial::Run(std::unique_ptr<SingleInstance> lock) {
    const QString folder = paths_.InstallFolder();
    UpgradeRecord trial = UpgradeRecord::Read(folder);
    trial.state = UpgradeRecord::State::Trial;
    // Without a record on trial only the lock can tell.
    const bool onTrial = trial.Write(folder);
    // The new program takes the folder itself.
    lock.reset();
    qint64 pid = 0;
    const bool started =
        shell_.StartProgram(Paths::Join(folder, TrialProgramName()), {QStringLiteral("1")}, folder,
                            &pid, StartMode::OwnGroup);
    ProcessWatch watch(started ? pid : 0, ProcessWatch::Scope::Group);
    QString why;
    if (started) {
        why = Watch(watch, onTrial, lock);
    } else {
        bool held = false;
        if (!TakeBack(lock, &held) && held)
            why.clear();
        else
            why = QStringLiteral("the system did not start it");
    }
    if (!why.isEmpty()) return PutBack(why, std::move(lock));
    // It runs: it goes in place of the old one, which is kept in Temp.
    UpgradeRecord proven = UpgradeRecord::Read(folder);
    if (proven.state == UpgradeRecord::State::Trial) {
        proven.state = UpgradeRecord::State::Proven;
        proven.Write(folder);
    }
    if (!PutProvenProgramInPlace(folder) &&
        FileOps::IsFile(Paths::Join(folder, TrialProgramName()))) {
        dialogs_.Tell(QStringLiteral("Velmora - Upgrade Not Finished"),
                      QStringLiteral("The upgraded program runs, but \"%1\" could not take the "
                                     "place of \"%2\". Velmora finishes the upgrade when it "
                                     "next starts.")
                          .arg(QDir::toNativeSeparators(Paths::Join(folder, TrialProgramName())),
                               QDir::toNativeSeparators(paths_.MainProgram())),
                      DialogIcon::Warning);
        return Outcome::Stuck;
    }
    return Outcome::Runs;
}

bool ProgramTrial::TakeBack(std::unique_ptr<SingleInstance>& lock, bool* held) {
    auto taken = std::make_unique<SingleInstance>(paths_.InstallFolder());
    if (!taken->TryTake()) {
        *held = !taken->CannotBeMade();
        return false;
    }
    lock = std::move(taken);
    return true;
}

QString ProgramTrial::Watch(ProcessWatch& watch, bool onTrial,
                            std::unique_ptr<SingleInstance>& lock) {
    const qint64 deadline = clock_.MonotonicMs() + trialMs_;
    for (;;) {
        // Read before the record: what the group confirmed before it ended
        // is seen.
        const bool ended = watch.Ended();
        if (onTrial && Confirmed()) return QString();
        if (ended || clock_.MonotonicMs() >= deadline) {
            bool held = false;
            // Held by another program of this folder: the one just put there.
            if (!TakeBack(lock, &held) && held) return QString();
            // Nothing of the group may run on once anything goes back.
            watch.Stop();
            // It may have confirmed and ended between the two looks.
            if (onTrial && Confirmed()) {
                lock.reset();
                return QString();
            }
            if (ended) return QStringLiteral("it ended before it showed that it runs");
            return QStringLiteral("it did not show within %1 seconds that it runs, and was stopped")
                .arg((trialMs_ + 999) / 1000);
        }
        QThread::msleep(50);
    }
}

ProgramTrial::Outcome ProgramTrial::PutBack(const QString& why,
                                            std::unique_ptr<SingleInstance> lock) {
    const QString folder = paths_.InstallFolder();
    const QString failed =
        QStringLiteral("The upgraded program \"%1\" did not start on this computer: %2.")
            .arg(QDir::toNativeSeparators(paths_.MainProgram()), why);
    UndoResult undo;
    if (!lock) {
        undo.problem = QStringLiteral("the program folder \"%1\" cannot be written.")
                           .arg(QDir::toNativeSeparators(folder));
    } else {
        undo = UndoUpgrade(folder, clock_.Now(), why);
    }
    // Told before the record closes: a start after a kill here tells again.
    if (!TellUndo(dialogs_, folder, failed, undo)) return Outcome::Stuck;
    CloseUndoneUpgrade(folder);
    lock.reset();
    shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, folder);
    return Outcome::PutBack;
}

} // namespace velmora
