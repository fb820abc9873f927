#include "bootstrap/restart/upgrade_installation.h"

#include "bootstrap/common/database_copy.h"
#include "bootstrap/common/delivery_migration.h"
#include "bootstrap/common/settings_migration.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "startup/program_check.h"
#include "startup/staged_copy.h"
#include "startup/upgrade_check.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString kTitle = QStringLiteral("Velmora");

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// What is delivered under a program's name here or, when there is none,
// under the name Windows gives it (".exe"), in any letter case; an empty
// text when neither is delivered. Whatever it is (a folder too) it is that
// program, and the program check judges it.
QString DeliveredProgramName(const QString& upgrade, const QString& base) {
    for (const QString& name : {ProgramFileName(base), base + QStringLiteral(".exe")}) {
        const QString found = FileOps::FindCaseVariant(upgrade, name);
        if (!found.isEmpty()) return found;
    }
    return QString();
}

// A delivered bootstrap program, under its name here or the Windows one.
bool IsDeliveredBootstrap(const QString& name) {
    for (const QString& base :
         {QStringLiteral("Velmora Restart Bootstrap"), QStringLiteral("Velmora Upgrade Bootstrap")})
        if (name.compare(ProgramFileName(base), Qt::CaseInsensitive) == 0 ||
            name.compare(base + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

const QStringList& UpgradePromptList() {
    static const QStringList prompts = {QStringLiteral("AllDone.wav"),
                                        QStringLiteral("Complete.wav"),
                                        QStringLiteral("DeleteAllComp.wav"),
                                        QStringLiteral("DeleteAllImport.wav"),
                                        QStringLiteral("DeleteError.wav"),
                                        QStringLiteral("DeleteOne.wav"),
                                        QStringLiteral("EmptyDocErr.wav"),
                                        QStringLiteral("EmptyDocErrMayComplete.wav"),
                                        QStringLiteral("ForwardEnd.wav"),
                                        QStringLiteral("IntakeDictationCopied.wav"),
                                        QStringLiteral("IntakeDictationSent.wav"),
                                        QStringLiteral("MovedToQueue.wav"),
                                        QStringLiteral("MoveErrIntakeCopy.wav"),
                                        QStringLiteral("MoveErrIntakeSend.wav"),
                                        QStringLiteral("MoveErrQueue.wav"),
                                        QStringLiteral("NewDocInImport.wav"),
                                        QStringLiteral("NewDocInQ.wav"),
                                        QStringLiteral("NewPriorityDocInImport.wav"),
                                        QStringLiteral("NewPriorityDocInQ.wav"),
                                        QStringLiteral("NoIntakePathAvailable.wav"),
                                        QStringLiteral("NoIntakePathsCopy.wav"),
                                        QStringLiteral("NoIntakePathsSend.wav"),
                                        QStringLiteral("RefreshCompleted.wav"),
                                        QStringLiteral("RefreshImport.wav"),
                                        QStringLiteral("RefreshQueue.wav"),
                                        QStringLiteral("Return.wav"),
                                        QStringLiteral("RewindEnd.wav"),
                                        QStringLiteral("Save.wav"),
                                        QStringLiteral("SentAllImport.wav"),
                                        QStringLiteral("SentOneImport.wav"),
                                        QStringLiteral("StatusBarAdjustment.wav"),
                                        QStringLiteral("Intro.wav"),
                                        QStringLiteral("RewindTone.wav"),
                                        QStringLiteral("ForwardTone.wav")};
    return prompts;
}

UpgradeInstallation::UpgradeInstallation(const InstallPaths& paths, const Clock& clock,
                                         Dialogs& dialogs)
    : paths_(paths), clock_(clock), dialogs_(dialogs) {}

bool UpgradeInstallation::Install(const QString& deliveredName, const QString& target,
                                  UpgradeRun& run, mode_t mode) {
    const QString delivered = Paths::Join(paths_.UpgradeFolder(), deliveredName);
    const QString folder = QFileInfo(target).absolutePath();
    const bool program = target == Paths::Join(paths_.InstallFolder(), TrialProgramName());
    const QString failed =
        QStringLiteral("\"%1\" was not installed as \"%2\"").arg(Shown(delivered), Shown(target));
    QDir().mkpath(folder);
    const QString staged = StagedNameFor(target);
    const DeliveryFault why = StageCopy(delivered, staged, mode);
    if (!why.IsNone()) {
        // The delivered file stays for another try.
        run.failures << failed + QStringLiteral(": ") + why.why + QStringLiteral(". ") +
                            FaultAdvice(why, deliveredName, paths_.UpgradeFolder(), false);
        return false;
    }
    // Installed by a run that was ended before it removed the delivered copy.
    if (FileOps::SameContent(delivered, target)) {
        QFile::remove(staged);
        run.installedAny = true;
        if (!FileOps::Remove(delivered))
            run.failures << QStringLiteral("\"%1\" was installed but could not be removed.")
                                .arg(Shown(delivered));
        return true;
    }
    // The new program goes beside the installed one, which stays in place
    // until the new one has shown that it runs; its copy is kept all the same.
    const QString replaced = program ? paths_.MainProgram() : target;
    QString kept;
    if (FileOps::IsFile(replaced)) {
        kept = KeepUpgradeBackup(replaced, paths_.TempFolder(), stamp_);
        if (kept.isEmpty()) {
            QFile::remove(staged);
            run.failures << failed +
                                QStringLiteral(": the installed one could not be kept in \"%1\". ")
                                    .arg(Shown(paths_.TempFolder())) +
                                FaultAdvice(NotWrittenInto(paths_.TempFolder(), QString()),
                                            deliveredName, paths_.UpgradeFolder(), false);
            return false;
        }
        if (program) run.programKeptAs = kept;
    }
    // Noted before the file changes: an undo from any later step puts it back.
    Note(target, program ? QString() : kept, program ? kept : QString());
    if (FileOps::MoveReplacing(staged, target) != MoveResult::Ok) {
        QFile::remove(staged);
        run.failures << failed + QStringLiteral(": it could not take the installed one's place. ") +
                            FaultAdvice({FaultKind::NotWritable, QString(), folder}, deliveredName,
                                        paths_.UpgradeFolder(), false);
        return false;
    }
    run.installedAny = true;
    if (!FileOps::SameContent(delivered, target) || !FileOps::Remove(delivered))
        run.failures << QStringLiteral("\"%1\" was installed but could not be removed.")
                            .arg(Shown(delivered));
    return true;
}

bool UpgradeInstallation::ProgramCanRun(const QString& deliveredName, const QString& what,
                                        UpgradeRun& run) {
    const QString delivered = Paths::Join(paths_.UpgradeFolder(), deliveredName);
    // As if it were installed: libraries found beside it are looked for there.
    const DeliveryFault fault = ProgramInPlaceProblem(delivered, paths_.InstallFolder());
    if (fault.IsNone()) return true;
    // Set aside, so that it is not offered again as it is.
    const bool aside = SetAsideUpgradeLeftover(delivered, paths_.TempFolder(), stamp_);
    const QString where = aside
                              ? QStringLiteral("It was set aside in \"%1\".")
                                    .arg(Shown(UpgradeLeftoversFolder(paths_.TempFolder(), stamp_)))
                              : QStringLiteral("It stays where it is.");
    run.failures << QStringLiteral("%1 \"%2\" was not installed: it %3. ")
                            .arg(what, Shown(delivered), fault.why) +
                        where + QLatin1Char(' ') +
                        FaultAdvice(fault, deliveredName, paths_.UpgradeFolder(), aside);
    return false;
}

bool UpgradeInstallation::UpgradeBootstrapCanRun(UpgradeRun& run) {
    const QString bootstrap = paths_.UpgradeBootstrap();
    DeliveryFault fault = ProgramInPlaceProblem(bootstrap);
    if (fault.IsNone() && ::access(QFile::encodeName(bootstrap).constData(), X_OK) != 0)
        fault = {FaultKind::NotWhole, QStringLiteral("may not be run"), QString()};
    if (fault.IsNone()) return true;
    run.failures << QStringLiteral("The upgrade bootstrap \"%1\", which puts the upgraded "
                                   "settings in place, %2.")
                            .arg(Shown(bootstrap), fault.why) +
                        QLatin1Char(' ') +
                        FaultAdvice(fault, QFileInfo(bootstrap).fileName(), paths_.UpgradeFolder(),
                                    false);
    return false;
}

void UpgradeInstallation::SetAsideNotInstalled(const QString& entry, UpgradeRun& run) {
    const QString leftovers = UpgradeLeftoversFolder(paths_.TempFolder(), stamp_);
    const QString failed =
        QStringLiteral("\"%1\" was not installed: a delivered bootstrap is installed by Velmora "
                       "at its start, and it could not install this one; ")
            .arg(Shown(entry));
    if (SetAsideUpgradeLeftover(entry, paths_.TempFolder(), stamp_))
        run.failures << failed +
                            QStringLiteral("it was set aside in \"%1\".").arg(Shown(leftovers));
    else
        run.failures << failed + QStringLiteral("it stays where it is.");
}

void UpgradeInstallation::SetAside(const QString& entry, UpgradeRun& run) {
    run.leftovers = UpgradeLeftoversFolder(paths_.TempFolder(), stamp_);
    if (!SetAsideUpgradeLeftover(entry, paths_.TempFolder(), stamp_))
        run.failures << QStringLiteral("\"%1\" could not be set aside in \"%2\".")
                            .arg(Shown(entry), Shown(run.leftovers));
    else
        run.setAside << QFileInfo(entry).fileName();
}

QString UpgradeRun::SetAsideText() const {
    return velmora::SetAsideText(leftovers, setAside);
}

void UpgradeInstallation::NoteSetAside(const UpgradeRun& run) {
    if (run.setAside.isEmpty()) return;
    record_ = UpgradeRecord::Read(paths_.InstallFolder());
    record_.setAside = run.setAside;
    record_.setAsideIn = QDir(paths_.InstallFolder()).relativeFilePath(run.leftovers);
    record_.Write(paths_.InstallFolder());
}

void UpgradeInstallation::Note(const QString& target, const QString& kept,
                               const QString& keptProgram) {
    const QDir folder(paths_.InstallFolder());
    const UpgradeRecord::PutBack entry{folder.relativeFilePath(target),
                                       kept.isEmpty() ? QString() : folder.relativeFilePath(kept)};
    const QString program = QFileInfo(keptProgram).fileName();
    if (record_.replacing && record_.putBack.contains(entry) &&
        (program.isEmpty() || program == record_.keptProgram))
        return;
    record_.replacing = true;
    if (!program.isEmpty()) record_.keptProgram = program;
    if (!record_.putBack.contains(entry)) record_.putBack.append(entry);
    record_.Write(paths_.InstallFolder());
}

bool UpgradeInstallation::Report(const UpgradeRun& run) {
    const QString aside = run.SetAsideText();
    const QString more = aside.isEmpty() ? QString() : QStringLiteral("\n\n") + aside;
    if (!run.failures.isEmpty()) {
        dialogs_.Tell(kTitle + QStringLiteral(" - Upgrade Incomplete"),
                      QStringLiteral("The upgrade did not complete:\n\n") +
                          (run.failures + run.skipped).join(QLatin1Char('\n')) + more,
                      DialogIcon::Warning);
        return true;
    }
    if (!run.skipped.isEmpty()) {
        dialogs_.Tell(kTitle + QStringLiteral(" - Settings Not Carried Over"),
                      QStringLiteral("These settings keep the upgrade's values:\n\n") +
                          run.skipped.join(QLatin1Char('\n')) + more,
                      DialogIcon::Warning);
        return true;
    }
    return false;
}

UpgradeRun UpgradeInstallation::ApplyUpgradeFiles(bool databaseCopiedHere) {
    UpgradeRun run;
    bool bootstrapsInstalled = false;
    stamp_ = clock_.Now();
    const QString folder = paths_.InstallFolder();
    const QString upgrade = paths_.UpgradeFolder();
    const bool delivered = FileOps::IsFolder(upgrade);

    // The delivery is installed and run with our rights: refuse one that
    // another user could have placed or changed since the upgrade check.
    if (delivered) {
        const QString unsafe = UnsafeDeliveryReason(upgrade);
        if (!unsafe.isEmpty()) {
            run.failures << QStringLiteral("Nothing was installed: ") + unsafe;
            Report(run);
            return run;
        }
    }

    FileOps::Remove(Paths::Join(folder, QStringLiteral("MoviePlayer.ocx")));
    FileOps::Remove(Paths::Join(paths_.PromptsFolder(), QStringLiteral("NoDocs.wav")));
    QDir().mkpath(paths_.TempFolder());

    if (delivered) {
        // Unfinished until everything is in place, also when this run was
        // started by hand: a run ended half-way is finished at the next start.
        record_ = UpgradeRecord::Read(folder);
        bootstrapsInstalled =
            record_.state == UpgradeRecord::State::Unfinished && record_.installedBootstraps;
        if (record_.state != UpgradeRecord::State::Unfinished) {
            record_ = UpgradeRecord{};
            record_.state = UpgradeRecord::State::Unfinished;
            record_.handOvers = 1;
            record_.settingsPending = !paths_.DeliveredDatabase().isEmpty();
            record_.Write(folder);
        }
        // An earlier run of this upgrade replaced installed files: going back
        // is no longer possible, only finishing.
        const bool replacedBefore = record_.replacing;
        const QString unfinished =
            replacedBefore ? QStringLiteral("Velmora finishes the upgrade when it next starts.")
                           : QStringLiteral("Nothing was installed: Velmora starts with the "
                                            "program and settings it had, and offers the upgrade "
                                            "again.");
        const auto stop = [&] {
            if (!replacedBefore) {
                UpgradeRecord{}.Write(folder);
            } else {
                // The next start says what stopped it before it tries again.
                record_.blocked = run.failures.join(QLatin1Char(' '));
                record_.Write(folder);
            }
            Report(run);
            return run;
        };

        // A part of the delivery refused before anything is replaced: the
        // rest waits until the delivery changes, or the upgrade stays to be
        // finished when an earlier run replaced files.
        const auto refuse = [&] {
            if (replacedBefore) {
                run.failures.last() += QLatin1Char(' ') + unfinished;
                return stop();
            }
            run.failures.last() += QStringLiteral(" Nothing was installed: Velmora starts with "
                                                  "the program and settings it had.");
            // Our own copy of the settings in use is no part of what waits:
            // left there, it would come back as delivered settings.
            if (databaseCopiedHere && !paths_.DeliveredDatabase().isEmpty())
                FileOps::Remove(paths_.DeliveredDatabase());
            UpgradeRecord::AfterRun(folder).Write(folder);
            Report(run);
            return run;
        };

        // A program that cannot run here is never installed, and nothing
        // else is, so the old program goes on with its settings.
        const QString deliveredProgram = DeliveredProgramName(upgrade, QStringLiteral("Velmora"));
        if (!deliveredProgram.isEmpty() &&
            !ProgramCanRun(deliveredProgram, QStringLiteral("The upgraded program"), run))
            return refuse();
        const QString deliveredReader = DeliveredProgramName(upgrade, QStringLiteral("Treadwire"));
        if (!deliveredReader.isEmpty() &&
            !ProgramCanRun(deliveredReader, QStringLiteral("The upgraded pedal reader"), run))
            return refuse();

        QString database = paths_.DeliveredDatabase();
        // The settings are put in place by the upgrade bootstrap: without one
        // that runs, nothing that waits for them may go in.
        if (!database.isEmpty() && !UpgradeBootstrapCanRun(run)) {
            if (!databaseCopiedHere) return refuse();
            // Only our own copy of the settings in use, which goes: the
            // delivered files are installed without it.
            FileOps::Remove(database);
            database.clear();
        }

        // The settings first: a delivery that cannot take them is not
        // installed at all, so the new program never runs on the old ones.
        const QString databaseProblem = database.isEmpty() || databaseCopiedHere
                                            ? QString()
                                            : SettingsDatabaseProblem(database);
        if (!databaseProblem.isEmpty()) {
            // Offered again as it is, it would only fail again: it is set
            // aside, and the delivery waits for a sound one.
            const QString where =
                SetAsideUpgradeLeftover(database, paths_.TempFolder(), stamp_)
                    ? QStringLiteral("it was set aside in \"%1\".")
                          .arg(Shown(UpgradeLeftoversFolder(paths_.TempFolder(), stamp_)))
                    : QStringLiteral("it stays where it is.");
            run.failures << QStringLiteral("The settings were not carried over: the delivered "
                                           "settings database \"%1\" %2; ")
                                    .arg(Shown(database), databaseProblem) +
                                where +
                                QStringLiteral(" Put a sound settings database for this upgrade "
                                               "into \"%1\" as \"Velmora.mdb\", then start "
                                               "Velmora again.")
                                    .arg(Shown(upgrade));
            return refuse();
        }
        if (!database.isEmpty()) {
            const MigrationResult migrated = MigrateDelivery(paths_, database, databaseCopiedHere);
            run.skipped = migrated.skipped;
            if (!migrated.ok && databaseCopiedHere) {
                // Only our own copy of the settings in use: the delivered
                // files are installed without it.
                run.failures << QStringLiteral("The settings were not carried over (%1); the copy "
                                               "of the settings database was set aside.")
                                    .arg(migrated.error);
                SetAside(database, run);
                database.clear();
            } else if (!migrated.ok) {
                run.failures << QStringLiteral("The settings were not carried over: %1. ")
                                        .arg(migrated.error) +
                                    unfinished;
                return stop();
            }
        }

        QSet<QString> kept; // delivered files that failed stay for another try
        const QString trialProgram = Paths::Join(folder, TrialProgramName());
        const auto installIf = [&](const QString& found, const QString& target,
                                   mode_t mode = kDeliveredMode) {
            if (found.isEmpty() || !FileOps::IsFile(Paths::Join(upgrade, found))) return true;
            const bool isProgram = target == trialProgram;
            if (Install(found, target, run, mode)) {
                run.installedProgram = run.installedProgram || isProgram;
                return true;
            }
            kept.insert(found);
            return false;
        };
        // A program gets the mode of the one it replaces, or that of a
        // program: a copy carried without its execute bit would not start.
        if (!installIf(deliveredProgram, trialProgram, ProgramMode(paths_.MainProgram()))) {
            // The new settings must not go in place under the old program.
            run.failures.last() += QLatin1Char(' ') + unfinished;
            return stop();
        }
        for (const QString& prompt : UpgradePromptList())
            installIf(FileOps::FindCaseVariant(upgrade, prompt),
                      Paths::Join(paths_.PromptsFolder(), prompt));
        const QString reader = Paths::Join(folder, ProgramFileName(QStringLiteral("Treadwire")));
        installIf(deliveredReader, reader, ProgramMode(reader));

        // Whatever no step installs, sub-folders included, would keep the
        // folder and bring the delivery back at every start. A database named
        // in another letter case is the delivered one, as on Windows; next to
        // the exact name it is another file and is set aside.
        const QString databaseName = QFileInfo(database).fileName();
        const QStringList entries = QDir(upgrade).entryList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDir::Name);
        for (const QString& name : entries) {
            if (kept.contains(name) || (!database.isEmpty() && name == databaseName)) continue;
            if (IsDeliveredBootstrap(name)) {
                // Part of the upgrade, which Velmora's start could not install.
                SetAsideNotInstalled(Paths::Join(upgrade, name), run);
                continue;
            }
            SetAside(Paths::Join(upgrade, name), run);
        }

        if (!database.isEmpty()) {
            if (databaseCopiedHere && !record_.copiedSettings) {
                record_.copiedSettings = true;
                record_.Write(folder);
            }
            run.handOver = true;
            if (!Report(run)) NoteSetAside(run);
            return run;
        }
        QDir().rmdir(upgrade);
        // The new program waits under its trial name, from this run or an
        // earlier one of the same upgrade.
        if (FileOps::IsFile(trialProgram))
            run.trialKeeps = trialProgram;
        else
            UpgradeRecord::AfterRun(folder).Write(folder);
    }

    // Every upgrade that installed a program of the system (the bootstraps
    // too) or a prompt is told as one; one that installed nothing is not.
    // Files set aside are named wherever the run speaks, by the trial's box
    // when a new program is tried.
    const bool tried = !run.trialKeeps.isEmpty();
    const bool upgraded = run.installedProgram || tried || run.installedAny || bootstrapsInstalled;
    bool named = false;
    if (!run.failures.isEmpty() || !run.skipped.isEmpty()) {
        named = Report(run);
    } else if (upgraded) {
        // Not before the new program has shown that it runs; the bootstrap
        // restarts Velmora after this box.
        if (!tried) {
            TellUpgraded(dialogs_, AfterUpgrade::Restarts, run.SetAsideText());
            named = true;
        } else {
            run.tellUpgraded = true;
        }
    } else if (!run.setAside.isEmpty() && !tried) {
        TellSetAside(dialogs_, run.SetAsideText(), QStringLiteral("Velmora restarts now."));
        named = true;
    }
    if (!named && tried) NoteSetAside(run);
    return run;
}

} // namespace velmora
