#include "startup/upgrade_check.h"

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/shell.h"
#include "startup/hand_over.h"
#include "startup/program_check.h"
#include "startup/staged_copy.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_undo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString kUpgrade = QStringLiteral("Upgrade");
const QString kUpgradeBootstrapFolder = QStringLiteral("VelmoraUpgradeBootstrap");
const QString kRestartBootstrapFolder = QStringLiteral("VelmoraRestartBootstrap");
const QString kUpgradeBootstrap = QStringLiteral("Velmora Upgrade Bootstrap");
const QString kRestartBootstrap = QStringLiteral("Velmora Restart Bootstrap");

bool LStat(const QString& path, struct stat* st) {
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Whether the group is this user's private group, as the system lists it.
bool IsOwnPrivateGroup(gid_t gid) {
    const passwd* me = ::getpwuid(::geteuid());
    if (!me) return false;
    // getgrgid may reuse the buffer getpwuid answered in.
    const QString userName = QString::fromLocal8Bit(me->pw_name);
    const gid_t primary = me->pw_gid;
    const group* g = ::getgrgid(gid);
    if (!g) return false;
    QStringList members;
    for (char** m = g->gr_mem; m && *m; ++m)
        members << QString::fromLocal8Bit(*m);
    return IsUserPrivateGroup(userName, primary, gid, QString::fromLocal8Bit(g->gr_name), members);
}

// The reason one entry is unsafe, or an empty text.
QString UnsafeEntry(const QString& path, const QString& shown) {
    struct stat st;
    if (!LStat(path, &st)) return QStringLiteral("\"%1\" cannot be examined.").arg(shown);
    if (S_ISLNK(st.st_mode)) return QStringLiteral("\"%1\" is a link.").arg(shown);
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("\"%1\" belongs to another user.").arg(shown);
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !IsOwnPrivateGroup(st.st_gid)))
        return QStringLiteral("\"%1\" can be changed by other users.").arg(shown);
    return QString();
}

// The delivered file of that name (in any letter case), or an empty text.
QString Delivered(const QString& upgradeFolder, const QString& name) {
    const QString found = FileOps::FindCaseVariant(upgradeFolder, name);
    if (found.isEmpty()) return QString();
    const QString path = upgradeFolder + QLatin1Char('/') + found;
    return FileOps::IsFile(path) ? path : QString();
}

// What is delivered under a program's name here or, when there is none,
// under the name Windows gives it (".exe"), in any letter case, whatever it
// is: a folder under that name is that program too, and is refused as it.
QString DeliveredProgram(const QString& upgradeFolder, const QString& base) {
    for (const QString& name : {ProgramFileName(base), base + QStringLiteral(".exe")}) {
        const QString found = FileOps::FindCaseVariant(upgradeFolder, name);
        if (!found.isEmpty()) return upgradeFolder + QLatin1Char('/') + found;
    }
    return QString();
}

// A bootstrap's program file in its folder.
QString BootstrapPath(const QString& programFolder, const QString& folder, const QString& base) {
    return programFolder + QLatin1Char('/') + folder + QLatin1Char('/') + ProgramFileName(base);
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ProgramFileName(const QString& base) {
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

QString UpgradeBackupName(const QString& fileName, const QDateTime& stamp) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    QString name = base + QStringLiteral(" upgraded ") + TwoDigits(d.month()) + QLatin1Char(' ') +
                   TwoDigits(d.day()) + QLatin1Char(' ') +
                   QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ') +
                   TwoDigits(t.hour()) + QLatin1Char(' ') + TwoDigits(t.minute()) +
                   QLatin1Char(' ') + TwoDigits(t.second());
    if (dot > 0) name += QStringLiteral(" .") + fileName.mid(dot + 1);
    return name;
}

bool IsUserPrivateGroup(const QString& userName, uint primaryGroup, uint group,
                        const QString& groupName, const QStringList& members) {
    const bool own = groupName == userName || group == primaryGroup;
    const bool alone = members.isEmpty() || members == QStringList{userName};
    return own && alone;
}

QString UnsafeDeliveryReason(const QString& upgradeFolder) {
    QString reason = UnsafeEntry(upgradeFolder, kUpgrade);
    if (!reason.isEmpty()) return reason;
    QDirIterator it(upgradeFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        reason = UnsafeEntry(path, kUpgrade + QLatin1Char('/') +
                                       QDir(upgradeFolder).relativeFilePath(path));
        if (!reason.isEmpty()) return reason;
    }
    return QString();
}

bool UpgradeBeingFinished(const QString& programFolder, const QString& trialMark) {
    const UpgradeRecord record = UpgradeRecord::Read(programFolder);
    // A new program on trial is watched by the bootstrap that started it:
    // any other start waits for its verdict.
    const bool trial = record.OnTrial() || record.state == UpgradeRecord::State::Undoing;
    if (trial && RunningOnTrial(programFolder, trialMark)) return false;
    if (!trial && (record.state != UpgradeRecord::State::Unfinished || !record.blocked.isEmpty()))
        return false;
    QStringList bootstraps;
    for (const auto& [folder, base] : {std::pair{kUpgradeBootstrapFolder, kUpgradeBootstrap},
                                       std::pair{kRestartBootstrapFolder, kRestartBootstrap}}) {
        const QString path = BootstrapPath(programFolder, folder, base);
        // A delivered one runs from its copy beside its place until it has
        // said that it runs.
        for (const QString& at : {path, StagedNameFor(path)})
            bootstraps << at << QFileInfo(at).canonicalFilePath();
    }
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit()) continue;
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
        exe.remove(QStringLiteral(" (deleted)"));
        if (!exe.isEmpty() && bootstraps.contains(exe)) return true;
    }
    return false;
}

UpgradeCheck::UpgradeCheck(const QString& programFolder, const QString& productTitle, Clock& clock,
                           Dialogs& dialogs, Shell& shell)
    : programFolder_(programFolder), productTitle_(productTitle), clock_(clock), dialogs_(dialogs),
      shell_(shell) {}

UpgradeCheck::Swapped UpgradeCheck::StageBootstrap(const QString& folderName,
                                                   const QString& baseName,
                                                   const QDateTime& stamp) {
    const QString upgradeFolder = programFolder_ + QLatin1Char('/') + kUpgrade;
    const QString delivered = DeliveredProgram(upgradeFolder, baseName);
    if (delivered.isEmpty()) return {};
    const QString folder = programFolder_ + QLatin1Char('/') + folderName;
    const QString installed = BootstrapPath(programFolder_, folderName, baseName);
    const auto notInstalled = [&](DeliveryFault fault) {
        fault.why = QStringLiteral("it ") + fault.why;
        return NotInstalled(delivered, installed, fault, stamp);
    };
    // Made whole beside its place first: until it has run here, the
    // installed one stays.
    QDir().mkpath(folder);
    const QString staged = StagedNameFor(installed);
    // The system starts only a regular file: a folder under its name is not it.
    if (!FileOps::IsFile(delivered)) return notInstalled(ProgramProblem(delivered));
    const DeliveryFault copied = StageCopy(delivered, staged, ProgramMode(installed));
    if (!copied.IsNone()) return NotInstalled(delivered, installed, copied, stamp);
    // What goes in place must run there, as the main program must: the
    // bootstraps are what brings Velmora back after an upgrade.
    const DeliveryFault runs = ProgramInPlaceProblem(staged);
    if (!runs.IsNone()) {
        QFile::remove(staged);
        return notInstalled(runs);
    }
    Swapped swap;
    swap.staged = staged;
    swap.delivered = delivered;
    swap.installedPath = installed;
    return swap;
}

UpgradeCheck::Swapped UpgradeCheck::NotInstalled(const QString& delivered, const QString& installed,
                                                 const DeliveryFault& fault,
                                                 const QDateTime& stamp) {
    // Offered again as it is, it would only fail again: it goes aside,
    // and the installed one stays where it is.
    const QString upgradeFolder = programFolder_ + QLatin1Char('/') + kUpgrade;
    const QString temp = programFolder_ + QStringLiteral("/Temp");
    const QString deliveredName = QFileInfo(delivered).fileName();
    const QString aside = SetAsideUpgradeLeftoverAs(delivered, temp, stamp, deliveredName);
    Swapped swap;
    swap.failure =
        QStringLiteral("\"%1\" was not installed as \"%2\": %3. The installed one stays in "
                       "place. ")
            .arg(QDir::toNativeSeparators(delivered), QDir::toNativeSeparators(installed),
                 fault.why) +
        (aside.isEmpty() ? QStringLiteral("The delivered file stays in \"%1\". ")
                               .arg(QDir::toNativeSeparators(upgradeFolder))
                         : QStringLiteral("The delivered file was set aside as \"%1\". ")
                               .arg(QDir::toNativeSeparators(aside))) +
        FaultAdvice(fault, deliveredName, upgradeFolder, !aside.isEmpty());
    return swap;
}

bool UpgradeCheck::PutInPlace(const Swapped& swap, const QDateTime& stamp) {
    // Keeping the old one is a courtesy (only where its Temp folder is): a
    // second name of it, else a copy; the rename below replaces it either way.
    const QString installed = swap.installedPath;
    const QString temp = QFileInfo(installed).absolutePath() + QStringLiteral("/Temp");
    const QString kept =
        temp + QLatin1Char('/') + UpgradeBackupName(QFileInfo(installed).fileName(), stamp);
    bool keptHere = false;
    if (FileOps::IsFile(installed) && FileOps::IsFolder(temp)) {
        keptHere = ::link(QFile::encodeName(installed).constData(),
                          QFile::encodeName(kept).constData()) == 0 ||
                   FileOps::CopyNoReplace(installed, kept) == MoveResult::Ok;
        if (keptHere && !FileOps::SameContent(installed, kept)) {
            QFile::remove(kept);
            keptHere = false;
        }
    }
    if (FileOps::MoveReplacing(swap.staged, installed) != MoveResult::Ok) {
        if (keptHere) QFile::remove(kept);
        return false;
    }
    QFile::remove(swap.delivered);
    return true;
}

UpgradeCheck::Swapped UpgradeCheck::SwapUpgradeBootstrap(const QDateTime& stamp) {
    Swapped swap = StageBootstrap(kUpgradeBootstrapFolder, kUpgradeBootstrap, stamp);
    if (swap.staged.isEmpty()) return swap;
    // It takes the installed one's place only once it has run here: started
    // with nothing to do, it says that it runs and ends.
    const HandedOver ran =
        HandOverTo(shell_, swap.staged, {}, programFolder_, kHandOverAnswerMs, true);
    if (ran != HandedOver::Runs) {
        QFile::remove(swap.staged);
        const QString why = QStringLiteral("it ") + HandOverFailure(ran);
        if (BootstrapFailed(ran))
            return NotInstalled(swap.delivered, swap.installedPath,
                                {FaultKind::DoesNotRun, why, QString()}, stamp);
        // Not its own fault: it stays in the delivery to be tried again.
        swap.failure =
            QStringLiteral("\"%1\" was not installed as \"%2\": %3. The installed one stays in "
                           "place, and the delivered one is tried again at the next start.")
                .arg(QDir::toNativeSeparators(swap.delivered),
                     QDir::toNativeSeparators(swap.installedPath), why);
        swap.staged.clear();
        return swap;
    }
    if (!PutInPlace(swap, stamp)) {
        const QString folder = QFileInfo(swap.installedPath).absolutePath();
        QFile::remove(swap.staged);
        return NotInstalled(swap.delivered, swap.installedPath,
                            {FaultKind::NotWritable,
                             QStringLiteral("its copy could not take the installed one's place"),
                             folder},
                            stamp);
    }
    swap.installed = true;
    swap.staged.clear();
    return swap;
}

UpgradeOutcome UpgradeCheck::HandOver(const QStringList& args, const UpgradeRecord& before,
                                      bool newDatabase, bool bootstrapsInstalled,
                                      const Swapped& restart, const QDateTime& stamp) {
    const QString installed =
        BootstrapPath(programFolder_, kRestartBootstrapFolder, kRestartBootstrap);
    // A delivered restart bootstrap is handed over to from its copy beside
    // the installed one, which stays in place until the new one has said
    // that it runs.
    const bool tried = !restart.staged.isEmpty();
    // Recorded before the start: the bootstrap may be ended at any point from
    // now on, and the next start must then finish what it began.
    UpgradeRecord record = before;
    if (record.state != UpgradeRecord::State::Unfinished) record = UpgradeRecord{};
    record.state = UpgradeRecord::State::Unfinished;
    ++record.handOvers;
    record.settingsPending = record.settingsPending || newDatabase;
    // Told as an upgrade at the end, whatever else the delivery brings.
    record.installedBootstraps = record.installedBootstraps || bootstrapsInstalled || tried;
    record.blocked.clear();
    record.Write(programFolder_);
    // This start holds the folder until the bootstrap says that it runs:
    // one that ends at once, hangs or is ended has taken nothing over.
    const HandedOver started = HandOverTo(shell_, tried ? restart.staged : installed, args);
    if (started == HandedOver::Runs) {
        // It has run here: it takes the installed one's place before this
        // start lets the folder go. Should it not, it works from its copy,
        // and the delivered file left in the delivery is told by its run.
        if (tried) PutInPlace(restart, stamp);
        return UpgradeOutcome::EndProgram;
    }
    const bool waits = before.NewProgramWaitsForSettings();
    const QString shown = QDir::toNativeSeparators(installed);
    const QString upgradeFolder = programFolder_ + QLatin1Char('/') + kUpgrade;
    const QString again =
        productTitle_ +
        QStringLiteral(
            " starts without upgrading, and offers the upgrade again at its next start.");
    QString told;
    if (tried) {
        // The new one has not run here: the installed one stays, and the
        // upgrade is taken up again with it, or with the new one once more
        // when something from outside ended it.
        QFile::remove(restart.staged);
        const QString deliveredName = QFileInfo(restart.delivered).fileName();
        const QString aside = BootstrapFailed(started)
                                  ? SetAsideUpgradeLeftoverAs(
                                        restart.delivered, programFolder_ + QStringLiteral("/Temp"),
                                        stamp, deliveredName)
                                  : QString();
        before.Write(programFolder_);
        told = QStringLiteral("The upgrade could not be started: the new restart bootstrap "
                              "\"%1\" %2. ")
                   .arg(QDir::toNativeSeparators(restart.delivered), HandOverFailure(started)) +
               (aside.isEmpty() ? QStringLiteral("It stays in \"%1\"; ")
                                      .arg(QDir::toNativeSeparators(upgradeFolder))
                                : QStringLiteral("It was set aside as \"%1\"; ")
                                      .arg(QDir::toNativeSeparators(aside))) +
               QStringLiteral("the installed one \"%1\" stays in place.").arg(shown) +
               (aside.isEmpty()
                    ? QString()
                    : QLatin1Char(' ') + FaultAdvice({FaultKind::DoesNotRun, QString(), QString()},
                                                     deliveredName, upgradeFolder, false));
    } else if (started == HandedOver::EndedAtOnce) {
        if (!before.HasChanges()) {
            // It would end again at every start: the delivery waits until it
            // changes (a whole bootstrap put into it).
            UpgradeRecord left;
            left.state = UpgradeRecord::State::LeftBehind;
            left.fingerprint = DeliveryFingerprint(upgradeFolder);
            left.Write(programFolder_);
        } else {
            before.Write(programFolder_);
        }
        told = QStringLiteral("The upgrade could not be started: \"%1\" ended as soon as it was "
                              "started. ")
                   .arg(shown) +
               FaultAdvice({FaultKind::NotWhole, QString(), QString()},
                           QFileInfo(installed).fileName(), upgradeFolder, false);
    } else {
        // It did not start, hung, or was ended from outside: the same
        // upgrade is offered again.
        before.Write(programFolder_);
        told = QStringLiteral("The upgrade could not be started: \"%1\" %2.")
                   .arg(shown, HandOverFailure(started));
    }
    // Left behind, the same delivery is not handed over again.
    const bool leftBehind = !tried && started == HandedOver::EndedAtOnce;
    dialogs_.Tell(productTitle_ + QStringLiteral(" - Upgrade Not Started"),
                  told + QStringLiteral("\n\r") +
                      (waits        ? productTitle_ + QStringLiteral(" cannot run on the settings "
                                                                            "it had; start it again to "
                                                                            "finish the upgrade.")
                       : leftBehind ? productTitle_ + QStringLiteral(" starts without upgrading.")
                                    : again),
                  DialogIcon::Warning);
    return waits ? UpgradeOutcome::EndProgram : UpgradeOutcome::GoOn;
}

bool UpgradeCheck::AskToUpgrade() {
    const QString text = QStringLiteral("A Velmora upgrade is available.") +
                         QStringLiteral("\n\n\r") +
                         QStringLiteral("Click OK to upgrade and Velmora will restart in about "
                                        "15 seconds,") +
                         QStringLiteral("\n\r") +
                         QStringLiteral("or click Cancel to start Velmora without upgrading.");
    return dialogs_.Ask(productTitle_ + QStringLiteral(" - Upgrade Now?"), text,
                        DialogButtons::OkCancel, DialogIcon::Information) == DialogAnswer::Ok;
}

bool UpgradeCheck::AskToFinish(const QString& why) {
    const QString text = QStringLiteral("The Velmora upgrade is not finished: ") + why +
                         QStringLiteral("\n\n\r") +
                         QStringLiteral("The upgraded program cannot run on the settings it "
                                        "had.") +
                         QStringLiteral("\n\r") +
                         QStringLiteral("Click OK to try to finish the upgrade now, or Cancel to "
                                        "end Velmora.");
    return dialogs_.Ask(productTitle_ + QStringLiteral(" - Upgrade Not Finished"), text,
                        DialogButtons::OkCancel, DialogIcon::Warning) == DialogAnswer::Ok;
}

UpgradeOutcome UpgradeCheck::CheckForUpgrade() {
    const QDateTime stamp = clock_.Now();
    for (;;) {
        QString blocked;
        const UpgradeOutcome outcome = CheckOnce(stamp, blocked);
        if (blocked.isEmpty()) return outcome;
        // The new program is in place and its settings are not: finish, or end.
        if (!AskToFinish(blocked)) return UpgradeOutcome::EndProgram;
        // Asked to try again: what blocked it may have been put right.
        UpgradeRecord record = UpgradeRecord::Read(programFolder_);
        record.blocked.clear();
        record.handOvers = 0;
        record.Write(programFolder_);
    }
}

UpgradeOutcome UpgradeCheck::CheckOnce(const QDateTime& stamp, QString& blocked) {
    const QString upgradeFolder = programFolder_ + QLatin1Char('/') + kUpgrade;
    const QString shownFolder = QDir::toNativeSeparators(upgradeFolder);
    const UpgradeRecord record = UpgradeRecord::Read(programFolder_);
    const bool waits = record.NewProgramWaitsForSettings();
    const QString putDatabase =
        QStringLiteral("Put the settings database delivered with the upgrade into \"%1\" as "
                       "\"Velmora.mdb\".")
            .arg(shownFolder);
    const auto pendingReason = [&] {
        return record.blocked.isEmpty()
                   ? QStringLiteral("its settings database is not in \"%1\".\n\r")
                             .arg(shownFolder) +
                         putDatabase
                   : record.blocked;
    };
    if (record.ProgramProven()) {
        // The new program showed that it runs and its bootstrap ended (was
        // ended) before it put it in place and told: done and told now, and
        // the new program starts in place of this one (which must not run on
        // its settings).
        const QString aside = SetAsideText(programFolder_, record);
        switch (PutProvenProgramInPlace(programFolder_)) {
        case ProvenInPlace::Moved:
            TellUpgraded(dialogs_, AfterUpgrade::Restarts, aside);
            shell_.StartProgram(programFolder_ + QLatin1Char('/') +
                                    ProgramFileName(QStringLiteral("Velmora")),
                                {QStringLiteral("1")}, programFolder_);
            return UpgradeOutcome::EndProgram;
        case ProvenInPlace::WasInPlace:
            // Put in place already: this is the new program, and it goes on.
            TellUpgraded(dialogs_, AfterUpgrade::StartsNow, aside);
            return UpgradeOutcome::GoOn;
        case ProvenInPlace::NotProven:
        case ProvenInPlace::Failed:
            // Judged meanwhile, or to be put in place at the next start.
            return UpgradeOutcome::GoOn;
        }
    }
    // The program on trial itself: the record waits for its proof.
    if (record.OnTrial()) return UpgradeOutcome::GoOn;
    struct stat st;
    if (!LStat(upgradeFolder, &st) || !(S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
        if (waits) {
            blocked = pendingReason();
            return UpgradeOutcome::EndProgram;
        }
        // The last bootstrap puts the settings in place before it removes the
        // folder: a record without a folder then belongs to an upgrade that
        // finished.
        if (QFile::exists(UpgradeRecord::PathIn(programFolder_)))
            UpgradeRecord{}.Write(programFolder_);
        return UpgradeOutcome::GoOn;
    }

    // The delivery is installed and run with our rights: only take one that
    // nobody else could have placed or changed.
    const QString unsafe = UnsafeDeliveryReason(upgradeFolder);
    if (!unsafe.isEmpty()) {
        if (waits) {
            blocked =
                QStringLiteral("the delivery in \"%1\" is not safe to install: ").arg(shownFolder) +
                unsafe + QStringLiteral("\n\rMake sure only this user can change it.");
            return UpgradeOutcome::EndProgram;
        }
        dialogs_.Tell(productTitle_ + QStringLiteral(" - Upgrade Refused"),
                      QStringLiteral("The upgrade in \"%1\" was not installed: ").arg(shownFolder) +
                          unsafe + QStringLiteral("\n\r") + productTitle_ +
                          QStringLiteral(" starts without upgrading."),
                      DialogIcon::Warning);
        return UpgradeOutcome::GoOn;
    }

    const Swapped upgradeBootstrap = SwapUpgradeBootstrap(stamp);
    // The restart bootstrap is tried by the hand-over itself.
    const Swapped restartBootstrap =
        StageBootstrap(kRestartBootstrapFolder, kRestartBootstrap, stamp);
    // A delivered one not handed over to (the upgrade declined or left
    // behind) waits in the delivery, its copy gone.
    struct Unstage {
        QString path;
        ~Unstage() {
            if (!path.isEmpty()) QFile::remove(path);
        }
    } unstage{restartBootstrap.staged};
    const bool bootstraps = upgradeBootstrap.installed;
    QStringList failures;
    for (const Swapped& swap : {upgradeBootstrap, restartBootstrap})
        if (!swap.failure.isEmpty()) failures << swap.failure;
    if (!failures.isEmpty())
        dialogs_.Tell(productTitle_ + QStringLiteral(" - Upgrade Incomplete"),
                      failures.join(QStringLiteral("\n\n")), DialogIcon::Warning);

    const bool newProgram = !DeliveredProgram(upgradeFolder, QStringLiteral("Velmora")).isEmpty();
    const bool newDatabase = !Delivered(upgradeFolder, QStringLiteral("Velmora.mdb")).isEmpty();
    const QStringList args =
        newProgram || newDatabase ? QStringList() : QStringList{QStringLiteral("2")};

    if (record.state == UpgradeRecord::State::Unfinished) {
        // A bootstrap ended half-way. The upgrade was accepted already, and
        // the program may be the new one while the settings are not yet: it
        // is finished before this start goes any further.
        if (!record.replacing) {
            // Nothing installed yet: the old program still goes with the old
            // settings, and may go on without the upgrade.
            if (record.handOvers < kHandOversWithoutAsking || AskToUpgrade())
                return HandOver(args, record, newDatabase, bootstraps, restartBootstrap, stamp);
            return UpgradeOutcome::GoOn;
        }
        if (waits && !newDatabase) {
            blocked = pendingReason();
            return UpgradeOutcome::EndProgram;
        }
        if (record.blocked.isEmpty() && record.handOvers < kHandOversWithoutAsking)
            return HandOver(args, record, newDatabase, bootstraps, restartBootstrap, stamp);
        if (waits || !record.blocked.isEmpty()) {
            blocked = !record.blocked.isEmpty()
                          ? record.blocked
                          : QStringLiteral("it was started %1 times and ended before it "
                                           "finished.")
                                .arg(record.handOvers);
            return UpgradeOutcome::EndProgram;
        }
        // The settings fit the program already: what is left are other files.
        if (AskToUpgrade())
            return HandOver(args, record, newDatabase, bootstraps, restartBootstrap, stamp);
        return UpgradeOutcome::GoOn;
    }
    // What a finished run could not install is not handed over again until
    // the delivery changes.
    if (record.state == UpgradeRecord::State::LeftBehind &&
        record.fingerprint == DeliveryFingerprint(upgradeFolder))
        return UpgradeOutcome::GoOn;

    if (!args.isEmpty() || AskToUpgrade())
        return HandOver(args, record, newDatabase, bootstraps, restartBootstrap, stamp);
    return UpgradeOutcome::GoOn;
}

} // namespace velmora
