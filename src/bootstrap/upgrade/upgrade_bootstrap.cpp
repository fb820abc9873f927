#include "bootstrap/upgrade/upgrade_bootstrap.h"

#include "bootstrap/common/command_line.h"
#include "bootstrap/common/database_copy.h"
#include "bootstrap/common/delivery_migration.h"
#include "bootstrap/common/instance_wait.h"
#include "bootstrap/common/program_trial.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "platform/core/shell.h"
#include "settings/database_hold.h"
#include "settings/database_upkeep.h"
#include "startup/delivery_fault.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <optional>

namespace velmora {

namespace {

const QString kTitle = QStringLiteral("Velmora");

// Another program's passing use of the live file (a commit, a look) holds
// the swap up only for a moment: it is tried this often, this long apart.
constexpr int kSwapTries = 20;
constexpr unsigned long kSwapPauseMs = 100;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

const QStringList kSideFiles = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                QStringLiteral("-shm")};

// A journal or WAL file beside a database holds changes its bytes lack, and
// would be applied to whatever file takes its name: the first one found, or
// an empty text. An empty rollback journal is what SQLite leaves after some
// exits and holds nothing; so is an empty write-ahead log (or its index)
// unless another program still holds the database open, and `holder` then
// names that program.
QString SideFileOf(const QString& database, QString* holder = nullptr, bool changeMayWait = false) {
    const QFileInfo info(database);
    for (const QString& side : kSideFiles) {
        const QString found = FileOps::FindCaseVariant(info.absolutePath(), info.fileName() + side);
        if (found.isEmpty()) continue;
        const QFileInfo file(info.absolutePath() + QLatin1Char('/') + found);
        const bool empty = file.isFile() && (file.size() == 0 || side == QLatin1String("-shm"));
        if (side == QLatin1String("-journal") && empty) continue;
        // A program's change under way keeps its journal while it holds the
        // file, and ends it in a moment: for the live file, which is read
        // through SQLite and kept under the hold before the swap, only a
        // journal nobody holds, still there once asked, is left unfinished.
        if (changeMayWait && side == QLatin1String("-journal") &&
            (DatabaseUpkeep::IsHeldOpen(database) || !QFileInfo::exists(file.filePath())))
            continue;
        if (side != QLatin1String("-journal") && empty) {
            QString who;
            if (!DatabaseUpkeep::IsHeldOpen(database, &who)) continue;
            if (holder) *holder = who.isEmpty() ? QStringLiteral("another program") : who;
        }
        return file.filePath();
    }
    return QString();
}

// Files our own checks of our staged copy left (no other program has it):
// any of them counts but an empty rollback journal.
bool HasSideFiles(const QString& staged) {
    for (const QString& side : kSideFiles) {
        const QFileInfo file(staged + side);
        if (file.exists() && !(side == QLatin1String("-journal") && file.size() == 0)) return true;
    }
    return false;
}

// The staged copy and the side files its checks may have made: all ours.
void RemoveStaged(const QString& staged) {
    QFile::remove(staged);
    for (const QString& side : kSideFiles)
        QFile::remove(staged + side);
}

} // namespace

UpgradeBootstrap::UpgradeBootstrap(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs,
                                   Shell& shell, qint64 lockWaitMs, qint64 trialMs,
                                   qint64 settledMs)
    : paths_(paths), clock_(clock), dialogs_(dialogs), shell_(shell), lockWaitMs_(lockWaitMs),
      trialMs_(trialMs), settledMs_(settledMs) {}

int UpgradeBootstrap::Run(const QStringList& args) {
    // Any text asks for the swap; only no argument at all leaves everything.
    if (ReadBootstrapArgument(args) == BootstrapArgument::None) return 0;

    // The restart bootstrap has ended or is ending; the main program must not
    // start while its database is replaced. Should it run on, nothing is
    // touched and the delivery waits for its next start.
    auto lock = WaitForInstanceLock(paths_.InstallFolder(), clock_, lockWaitMs_);
    if (!lock) return 1;
    const Swap swap = SwapDatabase(clock_.Now());
    const QString folder = paths_.InstallFolder();
    UpgradeRecord record = UpgradeRecord::Read(folder);
    const bool unfinished = record.state == UpgradeRecord::State::Unfinished;
    // What the restart bootstrap set aside and left to this run's last box.
    const QString aside = SetAsideText(folder, record);
    const QString more = aside.isEmpty() ? QString() : QStringLiteral("\n\n") + aside;
    // A folder still holding other files stays.
    QDir().rmdir(paths_.UpgradeFolder());
    bool oldProgramGoesOn = false;
    // The new program the restart bootstrap put beside the installed one.
    const bool newProgram = unfinished && FileOps::IsFile(Paths::Join(folder, TrialProgramName()));
    if (swap.swapped && newProgram) {
        // The upgrade is done once the new program has shown that it runs on
        // the new settings; if it does not, all it brought goes back.
        ProgramTrial trial(paths_, clock_, dialogs_, shell_, trialMs_, settledMs_);
        if (trial.Run(std::move(lock)) != ProgramTrial::Outcome::Runs) return 1;
        // Closed by the user within its trial or as it proved itself, or
        // ended since: it restarts, as the box says; a proven program that
        // runs on is not restarted. Settled as the box shows.
        AfterUpgrade then = AfterUpgrade::RunsOn;
        if (!swap.failure.isEmpty())
            dialogs_.TellAsItShows(
                kTitle + QStringLiteral(" - Upgrade Not Finished"),
                [&] {
                    then = trial.Then();
                    return SwappedButText(swap.failure, more, then);
                },
                DialogIcon::Warning, [&] { trial.Told(); });
        else
            then = TellUpgraded(
                dialogs_, [&] { return trial.Then(); }, aside, [&] { trial.Told(); });
        trial.Told();
        if (then == AfterUpgrade::Restarts)
            shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, folder);
        return swap.failure.isEmpty() ? 0 : 1;
    }
    if (swap.swapped) {
        UpgradeRecord::AfterRun(folder).Write(folder);
    } else if (unfinished && record.replacing && paths_.DeliveredDatabase().isEmpty()) {
        // Without its settings the upgrade cannot go on: what it changed goes
        // back, and the old program starts on the settings it had.
        const UndoResult undo = UndoUpgrade(folder, clock_.Now(), swap.failure);
        const bool back =
            TellUndo(dialogs_, folder,
                     QStringLiteral("The upgraded settings were not put in place: ") + swap.failure,
                     undo, UndoAdvice::TryAgain, aside);
        if (back) CloseUndoneUpgrade(folder);
        lock.reset();
        if (back) shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, folder);
        return 1;
    } else if (unfinished && record.replacing) {
        // The new program is in place: it waits for these settings, and the
        // next start says what blocks them. What was set aside is told below.
        record.settingsPending = true;
        record.blocked = swap.failure;
        record.setAside.clear();
        record.setAsideIn.clear();
        record.Write(folder);
    } else if (unfinished && paths_.DeliveredDatabase().isEmpty()) {
        // Nothing was installed, and the delivered settings are gone (set
        // aside): the old program goes on with its settings.
        UpgradeRecord::AfterRun(folder).Write(folder);
        oldProgramGoesOn = true;
    } else if (unfinished) {
        // Nothing was installed: the next start offers the upgrade again. The
        // reason also tells that start this run has ended.
        record.blocked = swap.failure;
        record.setAside.clear();
        record.setAsideIn.clear();
        record.Write(folder);
    }
    lock.reset();

    if (swap.failure.isEmpty()) {
        // New settings are an upgrade (a new program went through the trial
        // above), and so is any program or prompt installed; the copy of the
        // live settings made for a delivery that installed nothing is not.
        if (!record.copiedSettings || record.InstalledFiles())
            TellUpgraded(dialogs_, AfterUpgrade::Restarts, aside);
        else if (!aside.isEmpty())
            TellSetAside(dialogs_, aside, QStringLiteral("Velmora restarts now."));
    } else if (swap.swapped) {
        TellSwappedBut(swap.failure, more, AfterUpgrade::Restarts);
    } else {
        dialogs_.Tell(kTitle + QStringLiteral(" - Upgrade Not Finished"),
                      QStringLiteral("The upgraded settings were not put in place: ") +
                          swap.failure +
                          (oldProgramGoesOn || !unfinished
                               ? QStringLiteral("\n\nVelmora restarts with the settings it had.")
                           : record.replacing
                               ? QStringLiteral("\n\nVelmora restarts now and asks to finish the "
                                                "upgrade: the upgraded Velmora cannot run on the "
                                                "settings it had.")
                               : QStringLiteral("\n\nVelmora restarts now with the program and "
                                                "settings it had, and tries the upgrade again.")) +
                          more,
                      DialogIcon::Warning);
    }
    shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, paths_.InstallFolder());
    return swap.failure.isEmpty() ? 0 : 1;
}

void UpgradeBootstrap::TellSwappedBut(const QString& failure, const QString& more,
                                      AfterUpgrade then) {
    dialogs_.Tell(kTitle + QStringLiteral(" - Upgrade Not Finished"),
                  SwappedButText(failure, more, then), DialogIcon::Warning);
}

QString UpgradeBootstrap::SwappedButText(const QString& failure, const QString& more,
                                         AfterUpgrade then) {
    return QStringLiteral("The upgraded settings are in place, but ") + failure +
           QStringLiteral("\n\nRemove it; Velmora does not offer it again.") +
           (then == AfterUpgrade::Restarts
                ? QStringLiteral(" Velmora restarts now.")
                : QStringLiteral(" The upgraded Velmora goes on running.")) +
           more;
}

UpgradeBootstrap::Swap UpgradeBootstrap::SwapDatabase(const QDateTime& stamp) {
    const auto failed = [](const QString& why) { return Swap{false, why}; };
    const QString live = paths_.LiveDatabase();
    const QString delivered = paths_.DeliveredDatabase();
    if (delivered.isEmpty()) {
        MigrationRecord::Remove(paths_.InstallFolder());
        return failed(QStringLiteral("there is no settings database in \"%1\". Put the settings "
                                     "database delivered with the upgrade there as "
                                     "\"Velmora.mdb\", then try again.")
                          .arg(Shown(paths_.UpgradeFolder())));
    }
    for (const QString& file : {delivered, live}) {
        QString holder;
        const QString side = SideFileOf(file, &holder, file == live);
        if (!side.isEmpty() && !holder.isEmpty())
            return failed(QStringLiteral("\"%1\" is open in %2. Close that program, then try "
                                         "again.")
                              .arg(Shown(file), holder));
        if (!side.isEmpty())
            return failed(QStringLiteral("\"%1\" has unfinished changes beside it in \"%2\". "
                                         "Close any program that has it open, then try again.")
                              .arg(Shown(file), Shown(side)));
    }

    // The new file is made whole beside the live one first, so that the
    // replacement is one rename on the same file system.
    const QString staged =
        Paths::Join(paths_.InstallFolder(), QStringLiteral(".Velmora.mdb.upgrade"));
    const auto stage = [&]() -> QString {
        RemoveStaged(staged);
        if (FileOps::CopyNoReplace(delivered, staged) != MoveResult::Ok ||
            !FileOps::SameContent(delivered, staged)) {
            RemoveStaged(staged);
            // What to do depends on which end refused.
            QFile readable(delivered);
            const DeliveryFault fault =
                readable.open(QIODevice::ReadOnly)
                    ? NotWrittenInto(paths_.InstallFolder(), QString())
                    : DeliveryFault{FaultKind::Unreadable, QString(), QString()};
            return QStringLiteral("\"%1\" could not be copied into \"%2\". ")
                       .arg(Shown(delivered), Shown(paths_.InstallFolder())) +
                   FaultAdvice(fault, QFileInfo(delivered).fileName(), paths_.UpgradeFolder(),
                               false);
        }
        QString problem = SettingsDatabaseProblem(staged);
        if (problem.isEmpty() && HasSideFiles(staged))
            problem = QStringLiteral("cannot be read without leaving files beside it");
        if (problem.isEmpty()) return QString();
        RemoveStaged(staged);
        // Handed on again, a bad delivery would only fail again at every start.
        const QString leftovers = UpgradeLeftoversFolder(paths_.TempFolder(), stamp);
        const bool setAside = SetAsideUpgradeLeftover(delivered, paths_.TempFolder(), stamp);
        if (setAside) MigrationRecord::Remove(paths_.InstallFolder());
        return QStringLiteral("the delivered settings database %1; ").arg(problem) +
               (setAside
                    ? QStringLiteral("it was set aside in \"%1\".").arg(Shown(leftovers))
                    : QStringLiteral("it stays in \"%1\".").arg(Shown(paths_.UpgradeFolder()))) +
               QStringLiteral(" Put a sound settings database for this upgrade into "
                              "\"%1\" as \"Velmora.mdb\", then try again.")
                   .arg(Shown(paths_.UpgradeFolder()));
    };
    if (const QString problem = stage(); !problem.isEmpty()) return failed(problem);

    // The delivered settings were carried over from the live file by the
    // restart bootstrap; what another program committed since is carried
    // over again. The last look is under the hold, where nobody commits; a
    // migration is made without it, so that nobody waits on it meanwhile.
    const QString folder = paths_.InstallFolder();
    const auto liveWhenMigrated = [&]() -> std::optional<FileIdentity> {
        const std::optional<MigrationRecord> record = MigrationRecord::Read(folder);
        return record ? record->LiveWhenMade(delivered) : std::nullopt;
    };
    const auto liveMoved = [&](const std::optional<FileIdentity>& then) {
        return then && FileOps::IsFile(live) && FileIdentity::Of(live) != *then;
    };
    std::optional<FileIdentity> migratedFrom = liveWhenMigrated();
    QString refused; // what first kept a try from the swap
    QString keptLive;
    bool pause = false;
    for (int attempt = 0;; ++attempt) {
        if (attempt == kSwapTries) {
            RemoveStaged(staged);
            return failed(refused);
        }
        // Without the hold, so that the other program can finish meanwhile.
        if (pause) QThread::msleep(kSwapPauseMs);
        pause = false;
        if (liveMoved(migratedFrom)) {
            const std::optional<MigrationRecord> record = MigrationRecord::Read(folder);
            const MigrationResult again =
                MigrateDelivery(paths_, delivered, record && record->copyOfLive);
            if (!again.ok) {
                RemoveStaged(staged);
                return failed(QStringLiteral("\"%1\" changed after its settings were carried "
                                             "over, and they could not be carried over again: "
                                             "%2. Close any program that changes it, then try "
                                             "again.")
                                  .arg(Shown(live), again.error));
            }
            migratedFrom = liveWhenMigrated();
            if (const QString problem = stage(); !problem.isEmpty()) return failed(problem);
        }
        if (!FileOps::IsFile(live)) {
            // New with the upgrade: an undo only sets it aside.
            NotePutBack(folder, QStringLiteral("Velmora.mdb"), QString());
            if (FileOps::MoveReplacing(staged, live) == MoveResult::Ok) break;
            RemoveStaged(staged);
            return failed(QStringLiteral("\"%1\" could not take the place of \"%2\". Close any "
                                         "program that has it open, then try again.")
                              .arg(Shown(delivered), Shown(live)));
        }
        // From the kept copy to the rename no other program commits to the
        // live file, and one that has it open keeps it.
        DatabaseHold hold(live);
        if (hold.Taken() == DatabaseHold::State::CannotHold) {
            RemoveStaged(staged);
            return failed(QStringLiteral("\"%1\" cannot be opened. Give this user the right to "
                                         "read and change it, then try again.")
                              .arg(Shown(live)));
        }
        if (!hold.IsHeld()) {
            // Another program at it now may be done in a moment.
            if (refused.isEmpty())
                refused = QStringLiteral("\"%1\" is open in another program. Close that "
                                         "program, then try again.")
                              .arg(Shown(live));
            pause = true;
            continue;
        }
        if (liveMoved(migratedFrom)) {
            if (refused.isEmpty())
                refused = QStringLiteral("\"%1\" kept changing while the upgraded settings were "
                                         "made from it. Close any program that changes it, then "
                                         "try again.")
                              .arg(Shown(live));
            continue;
        }
        keptLive = KeepUpgradeBackup(live, paths_.TempFolder(), stamp);
        if (keptLive.isEmpty()) {
            RemoveStaged(staged);
            const DeliveryFault fault = NotWrittenInto(paths_.TempFolder(), QString());
            return failed(fault.kind == FaultKind::DriveFull
                              ? QStringLiteral("\"%1\" could not be kept in \"%2\": its drive is "
                                               "full. Make room on the drive, then try again.")
                                    .arg(Shown(live), Shown(paths_.TempFolder()))
                              : QStringLiteral("\"%1\" could not be kept in \"%2\". Give this "
                                               "user the right to change \"%2\", then try again.")
                                    .arg(Shown(live), Shown(paths_.TempFolder())));
        }
        // The settings as they go in place: what is written to them from
        // now on is what an undo carries into the settings it restores.
        const QString placed = Paths::Join(folder, PlacedSettingsName());
        if (FileOps::CopyReplacing(staged, placed) != MoveResult::Ok ||
            !FileOps::SameContent(staged, placed))
            QFile::remove(placed);
        // Noted before it changes: an undo from any later step puts it back.
        const QString keptNote = QDir(folder).relativeFilePath(keptLive);
        NotePutBack(folder, QStringLiteral("Velmora.mdb"), keptNote);
        const DatabaseHold::Replaced replaced = hold.ReplaceWith(staged);
        if (replaced == DatabaseHold::Replaced::Yes) break;
        QFile::remove(placed);
        // Not replaced: this try's copy is no longer what an undo puts back.
        ForgetPutBack(folder, QStringLiteral("Velmora.mdb"), keptNote);
        if (replaced == DatabaseHold::Replaced::Journal) {
            // A copy of the file without the changes beside it is no backup.
            FileOps::Remove(keptLive);
            RemoveStaged(staged);
            return failed(QStringLiteral("\"%1\" has unfinished changes beside it in \"%2\". "
                                         "Close any program that has it open, then try again.")
                              .arg(Shown(live), Shown(hold.JournalFound())));
        }
        if (replaced == DatabaseHold::Replaced::Failed) {
            RemoveStaged(staged);
            return failed(QStringLiteral("\"%1\" could not take the place of \"%2\". Close any "
                                         "program that has it open, then try again.")
                              .arg(Shown(delivered), Shown(live)));
        }
        // The live file stays as it is: this try's copy of it goes, and the
        // next try keeps the file as it is then.
        FileOps::Remove(keptLive);
        keptLive.clear();
        if (refused.isEmpty())
            refused = QStringLiteral("\"%1\" was opened or changed by another program while it "
                                     "was being replaced. Close that program, then try again.")
                          .arg(Shown(live));
        pause = true;
    }
    MigrationRecord::Remove(folder);
    // In place before the delivered copy goes: a record that still waits for
    // the settings has their copy beside it, and a hand-over then only does
    // the swap again.
    UpgradeRecord record = UpgradeRecord::Read(paths_.InstallFolder());
    if (record.state == UpgradeRecord::State::Unfinished) {
        record.settingsPending = false;
        record.blocked.clear();
        record.Write(paths_.InstallFolder());
    }
    if (!FileOps::Remove(delivered))
        return Swap{true, QStringLiteral("\"%1\" could not be removed.").arg(Shown(delivered)),
                    keptLive};
    // What was left beside the delivery held nothing (judged above): it goes
    // with it, or it alone would keep the Upgrade folder.
    for (const QString& side : kSideFiles)
        if (FileOps::IsFile(delivered + side) && SideFileOf(delivered).isEmpty())
            FileOps::Remove(delivered + side);
    return Swap{true, QString(), keptLive};
}

} // namespace velmora
