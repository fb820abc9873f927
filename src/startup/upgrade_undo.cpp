/*
 * Returns a program folder to what it held before an upgrade, and words the boxes that tell the
 * user how an upgrade ended. UndoUpgrade marks the UpgradeRecord as Undoing, works through its
 * putBack entries and fills one UndoResult, which TellUndo turns into text. The order is undo,
 * tell, close: while the record still reads Undoing, FinishInterruptedUpgrade runs the put-back
 * again at the next start, so CloseUndoneUpgrade may come only after TellUndo returned true. The
 * steps are built to be repeated, since files already back or already set aside count as done.
 * PutProvenProgramInPlace is the opposite ending, where the program on trial takes its final name.
 */
#include "startup/upgrade_undo.h"

#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "startup/settings_put_back.h"
#include "startup/upgrade_check.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace velmora {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Uses lstat, so a link counts as present even when what it points to is gone. Each failure of
// lstat reads as "not there", a folder that cannot be searched included.
bool Exists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Puts one file back; an empty text when it is back.
QString PutOneBack(const QString& folder, const UpgradeRecord::PutBack& entry,
                   const QDateTime& stamp, UndoResult& result) {
    const QString temp = Paths::Join(folder, QStringLiteral("Temp"));
    const QString target = Paths::Join(folder, entry.target);
    const bool program = entry.target == TrialProgramName();
    const bool settings = entry.target == QLatin1String("Velmora.mdb");
    // An entry without a kept copy had nothing before it that could come back. A target that is
    // already gone counts as done, so a repeated undo passes over what an earlier run set aside.
    if (entry.kept.isEmpty()) {
        // New with the upgrade: it only goes aside.
        if (!Exists(target)) return QString();
        // The program on trial is set aside under the ordinary program name, not its trial name.
        // Other files lose their folder here: "Prompts/a.wav" is set aside as "a.wav".
        const QString name =
            program ? ProgramFileName(QStringLiteral("Velmora")) : QFileInfo(target).fileName();
        const QString aside = SetAsideUpgradeLeftoverAs(target, temp, stamp, name);
        if (aside.isEmpty())
            return QStringLiteral("\"%1\" could not be set aside in \"%2\".")
                .arg(Shown(target), Shown(result.leftovers));
        // TellUndo names these two one by one in its box; other files set aside are covered by the
        // leftovers folder alone.
        if (program) result.programAside = aside;
        if (settings) result.settingsAside = aside;
        return QString();
    }
    const QString kept = Paths::Join(folder, entry.kept);
    // Noted before anything is tried, so that a failure in a step below still leaves this entry in
    // the by-hand list that TellUndo shows.
    result.byHand
        << QStringLiteral("the copy kept as \"%1\" back as \"%2\"").arg(Shown(kept), Shown(target));
    // The settings go back under a hold, with what was written to them since.
    if (settings) return PutSettingsBack(folder, entry.kept, stamp, result);
    // Checked before the target is touched: without the kept copy there is nothing to replace it
    // with, so what is there stays.
    if (!FileOps::IsFile(kept))
        return QStringLiteral("the copy of \"%1\" kept as \"%2\" is gone.")
            .arg(Shown(target), Shown(kept));
    // Content decides whether a file is back, which lets a second run skip what the first one
    // finished. Without this test the old file would be copied to the leftovers as if the upgrade
    // had brought it. It is still listed in putBack, so the box names it too.
    if (FileOps::IsFile(target) && FileOps::SameContent(kept, target)) {
        result.putBack << target;
        return QString();
    }
    // What the upgrade put there is kept before it is replaced.
    if (FileOps::IsFile(target)) {
        // A copy and not a move, so the target keeps its place until the rename below. A run ended
        // in between leaves the upgraded file there and not a gap.
        const QString aside = CopyToUpgradeLeftovers(target, temp, stamp);
        if (aside.isEmpty())
            return QStringLiteral("\"%1\" could not be set aside in \"%2\".")
                .arg(Shown(target), Shown(result.leftovers));
    }
    // For "Prompts/a.wav" this gives "Prompts/.a.wav.upgrade". Being in the target's own folder,
    // it can be renamed over the target without crossing file systems, and the name fits the
    // pattern RemoveUpgradeStaging looks for if this run ends early.
    const QString staged =
        Paths::Join(QFileInfo(target).absolutePath(),
                    QLatin1Char('.') + QFileInfo(target).fileName() + QStringLiteral(".upgrade"));
    // A run ended part-way may have left this name behind, and the copy below does not replace an
    // existing file.
    QFile::remove(staged);
    // The copy is compared with the kept file before it may replace anything, so a short or
    // damaged one never reaches the target.
    if (FileOps::CopyNoReplace(kept, staged) != MoveResult::Ok ||
        !FileOps::SameContent(kept, staged)) {
        QFile::remove(staged);
        return QStringLiteral("\"%1\" could not be copied into \"%2\".")
            .arg(Shown(kept), Shown(QFileInfo(target).absolutePath()));
    }
    struct stat st;
    // The mode comes from the file now in place, and from the kept copy only when the target is
    // missing. The mask drops the file type and keeps the permission and set-id bits: 0100755
    // becomes 0755. When neither can be read, the staged file keeps the mode it was made with.
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 ||
        ::stat(QFile::encodeName(kept).constData(), &st) == 0)
        ::chmod(QFile::encodeName(staged).constData(), st.st_mode & 07777);
    // The first step that changes the target itself; each return before it leaves the target as it
    // was.
    if (FileOps::MoveReplacing(staged, target) != MoveResult::Ok) {
        QFile::remove(staged);
        return QStringLiteral("\"%1\" could not take the place of \"%2\".")
            .arg(Shown(staged), Shown(target));
    }
    result.putBack << target;
    return QString();
}

// What to do once an upgrade went back, as the sentence that says it.
QString AdviceText(UndoAdvice advice, const QString& folder) {
    const QString upgrade = Shown(Paths::Join(folder, QStringLiteral("Upgrade")));
    switch (advice) {
    case UndoAdvice::MadeForThisComputer:
        return QStringLiteral("Ask for an upgrade made for this computer, put it into \"%1\", "
                              "then start Velmora again.")
            .arg(upgrade);
    case UndoAdvice::Corrected:
        return QStringLiteral("Ask for a corrected upgrade, put it into \"%1\", then start "
                              "Velmora again.")
            .arg(upgrade);
    // Leaves the switch for the return at the end, which also answers a value outside the enum, so
    // there is always some advice.
    case UndoAdvice::TryAgain:
        break;
    }
    return QStringLiteral("To try the upgrade again, put the upgraded files back into \"%1\" "
                          "under their own names, then start Velmora again.")
        .arg(upgrade);
}

} // namespace

// Stops at the first problem and returns with the record still Undoing, so a later start takes up
// the rest. The result then holds what was done up to that point, and an empty problem is the one
// sign that all went back.
UndoResult UndoUpgrade(const QString& folder, const QDateTime& stamp, const QString& why) {
    UndoResult result;
    const QString temp = Paths::Join(folder, QStringLiteral("Temp"));
    result.leftovers = UpgradeLeftoversFolder(temp, stamp);
    UpgradeRecord record;
    {
        // From here on every start finishes the put-back, and no note of the
        // program on trial changes that.
        const UpgradeRecordLock lock(folder);
        // Read, changed and written under one hold of the lock, which ends with this block; the
        // file work below runs without it.
        record = UpgradeRecord::Read(folder);
        record.state = UpgradeRecord::State::Undoing;
        // The first reason is kept: an undo begun for "A" and resumed with "B" still records "A".
        if (record.blocked.isEmpty()) record.blocked = why;
        // Written before a file is touched, so a run ended at whatever point below leaves Undoing
        // on disk.
        record.Write(folder);
    }

    // The settings first: the old program never meets the new ones.
    QList<UpgradeRecord::PutBack> order;
    // Entries [program, Velmora.mdb, prompt] become [Velmora.mdb, program, prompt]; the others
    // keep the order of the record.
    for (const auto& p : record.putBack)
        if (p.target == QLatin1String("Velmora.mdb"))
            order.prepend(p);
        else
            order.append(p);
    for (const auto& entry : order) {
        const QString problem = PutOneBack(folder, entry, stamp, result);
        // Going on after a failure could put the old program beside settings that are still the
        // new ones.
        if (!problem.isEmpty()) {
            result.problem = problem;
            return result;
        }
    }
    // What the delivery still holds belongs to the upgrade put back.
    const QString upgrade = Paths::Join(folder, QStringLiteral("Upgrade"));
    // Hidden and system entries are listed too, because one left behind would keep the folder from
    // being removed below. A missing folder gives an empty list.
    const QStringList rest = QDir(upgrade).entryList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : rest) {
        const QString path = Paths::Join(upgrade, name);
        if (SetAsideUpgradeLeftoverAs(path, temp, stamp, name).isEmpty()) {
            result.problem = QStringLiteral("\"%1\" could not be set aside in \"%2\".")
                                 .arg(Shown(path), Shown(result.leftovers));
            return result;
        }
    }
    // Removes the folder only when it is empty. The result is ignored, since a folder that is
    // missing or has just been filled again does not undo the put-back.
    QDir().rmdir(upgrade);
    return result;
}

// Replaces the Undoing state on disk. Called before the user was told, it would end the retries at
// later starts, and the box with them.
void CloseUndoneUpgrade(const QString& folder) {
    UpgradeRecord::AfterRun(folder).Write(folder);
}

// One lock spans the check, the move and the closing, so no note made under that lock can change
// the record between them. Failed leaves the record untouched, and the call can be repeated.
ProvenInPlace PutProvenProgramInPlace(const QString& folder, bool onlyWhileItStays, bool close) {
    const UpgradeRecordLock lock(folder);
    const UpgradeRecord record = UpgradeRecord::Read(folder);
    if (!record.ProgramProven() ||
        (onlyWhileItStays && record.state != UpgradeRecord::State::Proven))
        return ProvenInPlace::NotProven;
    const QString trial = Paths::Join(folder, TrialProgramName());
    bool moved = false;
    // No trial file means the program already has its final name, which gives WasInPlace; the
    // record is still closed when asked.
    if (FileOps::IsFile(trial)) {
        const QString program = Paths::Join(folder, ProgramFileName(QStringLiteral("Velmora")));
        if (FileOps::MoveReplacing(trial, program) != MoveResult::Ok) return ProvenInPlace::Failed;
        moved = true;
    }
    // Last, under the lock: a note after this finds no trial to note.
    if (close) UpgradeRecord::AfterRun(folder).Write(folder);
    return moved ? ProvenInPlace::Moved : ProvenInPlace::WasInPlace;
}

bool TellUndo(Dialogs& dialogs, const QString& folder, const QString& failed,
              const UndoResult& undo, UndoAdvice advice, const QString& more) {
    const QString end = more.isEmpty() ? QString() : QStringLiteral("\n\n") + more;
    if (!undo.problem.isEmpty()) {
        dialogs.Tell(
            QStringLiteral("Velmora - Upgrade Not Finished"),
            failed + QStringLiteral(" It could not be undone: ") + undo.problem +
                (undo.byHand.isEmpty()
                     ? QString()
                     : QStringLiteral("\n\nPut back by hand ") +
                           undo.byHand.join(QStringLiteral(", ")) +
                           QStringLiteral(" to go on working, and ask for a whole copy "
                                          "of the upgrade.")) +
                (undo.velmoraRuns ? QString() : QStringLiteral("\n\nVelmora is not started now.")) +
                end,
            DialogIcon::Warning);
        // FinishInterruptedUpgrade takes this as the order to stop before closing the record.
        return false;
    }
    QStringList back;
    for (const QString& path : undo.putBack)
        back << QLatin1Char('"') + Shown(path) + QLatin1Char('"');
    QStringList aside;
    if (!undo.programAside.isEmpty())
        aside << QStringLiteral("The upgraded program was set aside as \"%1\"")
                     .arg(Shown(undo.programAside));
    if (!undo.settingsAside.isEmpty())
        aside
            << QStringLiteral("the settings made for it as \"%1\"").arg(Shown(undo.settingsAside));
    // The folder is named only if it exists, as an undo that set nothing aside may have none.
    if (QFileInfo::exists(undo.leftovers))
        aside
            << QStringLiteral("the other upgraded files are in \"%1\"").arg(Shown(undo.leftovers));
    // What was written to the settings meanwhile is never dropped untold.
    QString written;
    if (undo.settingsCarried > 0)
        written += QStringLiteral(" What was written to the settings since the upgrade was carried "
                                  "into them (%1 %2).")
                       .arg(undo.settingsCarried)
                       .arg(undo.settingsCarried == 1 ? QStringLiteral("change")
                                                      : QStringLiteral("changes"));
    if (!undo.settingsNotCarried.isEmpty()) {
        // Named whole: in the box while they are few, else in the list
        // beside the copy that holds them.
        constexpr int kNamed = 10;
        // Ten changes are spelled out in the box; eleven become "the 11 changes listed in" the
        // file. Without a list file all are spelled out, however many, so that none goes unnamed.
        const int count = int(undo.settingsNotCarried.size());
        const QString named = count <= kNamed || undo.settingsNotCarriedList.isEmpty()
                                  ? undo.settingsNotCarried.join(QStringLiteral("; "))
                                  : QStringLiteral("the %1 changes listed in \"%2\"")
                                        .arg(count)
                                        .arg(Shown(undo.settingsNotCarriedList));
        // Both texts go into one arg call, so a "%2" within the path is not taken for a
        // placeholder.
        written += QStringLiteral(" What was written to the settings since the upgrade that does "
                                  "not fit the settings Velmora had is kept only in \"%1\": %2.")
                       .arg(Shown(undo.settingsAside), named);
    }
    if (undo.settingsNotCompared && !undo.settingsAside.isEmpty())
        written += QStringLiteral(" Anything written to the settings since the upgrade is kept "
                                  "only in \"%1\".")
                       .arg(Shown(undo.settingsAside));
    dialogs.Tell(QStringLiteral("Velmora - Upgrade Undone"),
                 failed +
                     (undo.settingsCarried > 0
                          ? QStringLiteral("\n\nVelmora is back as it was before the upgrade and "
                                           "starts with the program and settings it had, with "
                                           "what was written to the settings since.")
                          : QStringLiteral("\n\nVelmora is back as it was before the upgrade and "
                                           "starts with the program and settings it had.")) +
                     (back.isEmpty() ? QString()
                                     : QStringLiteral(" Put back as they were: ") +
                                           back.join(QStringLiteral(", ")) + QLatin1Char('.')) +
                     (aside.isEmpty() ? QString()
                                      : QLatin1Char(' ') + aside.join(QStringLiteral("; ")) +
                                            QLatin1Char('.')) +
                     written + QStringLiteral("\n\n") + AdviceText(advice, folder) + end,
                 DialogIcon::Warning);
    return true;
}

void TellUpgraded(Dialogs& dialogs, AfterUpgrade then, const QString& more) {
    dialogs.Tell(QStringLiteral("Velmora - Upgraded"), UpgradedText(then, more),
                 DialogIcon::Information);
}

// The answer is taken inside the callback that builds the text, so the box and the return value
// agree. If the callback is never called, the result is RunsOn, which asks no restart of the
// caller. The callback refers to locals of this call and must not be kept beyond it.
AfterUpgrade TellUpgraded(Dialogs& dialogs, const std::function<AfterUpgrade()>& then,
                          const QString& more, const std::function<void()>& shown) {
    AfterUpgrade said = AfterUpgrade::RunsOn;
    dialogs.TellAsItShows(
        QStringLiteral("Velmora - Upgraded"),
        [&] {
            said = then();
            return UpgradedText(said, more);
        },
        DialogIcon::Information, shown);
    return said;
}

// A value outside the enum leaves the text empty, and only `more` is returned.
QString UpgradedText(AfterUpgrade then, const QString& more) {
    QString text;
    switch (then) {
    case AfterUpgrade::Restarts:
        text = QStringLiteral("Velmora has been upgraded successfully and will restart now.");
        break;
    case AfterUpgrade::RunsOn:
        text = QStringLiteral("Velmora has been upgraded successfully. The upgraded Velmora "
                              "goes on running.");
        break;
    case AfterUpgrade::StartsNow:
        text = QStringLiteral("Velmora has been upgraded successfully and starts now.");
        break;
    }
    return text + (more.isEmpty() ? QString() : QStringLiteral("\n\n") + more);
}

bool FinishInterruptedUpgrade(const QString& folder, const QDateTime& stamp, Dialogs& dialogs) {
    const UpgradeRecord record = UpgradeRecord::Read(folder);
    const bool delivery = Exists(Paths::Join(folder, QStringLiteral("Upgrade")));
    // Left for the hand-over: nothing changed yet, or a delivery still to be
    // installed on the old settings (a bootstrap goes on with it), or a new
    // program that has shown it runs and only waits to be put in place.
    const bool stopped = record.state == UpgradeRecord::State::Trial ||
                         record.state == UpgradeRecord::State::Shown ||
                         record.state == UpgradeRecord::State::Undoing ||
                         (record.state == UpgradeRecord::State::Unfinished && record.replacing &&
                          (record.SettingsChanged() || !delivery));
    // An Unfinished record that was replacing files, with the settings unchanged and the delivery
    // present, is not stopped: a bootstrap can go on with it. The same record without the delivery
    // is stopped, as there is nothing left to install.
    if (!stopped) {
        RemoveUpgradeStaging(folder);
        return true;
    }
    // A resumed undo repeats the reason recorded when it began, so the box gives the same cause
    // after several starts.
    const QString why =
        record.state == UpgradeRecord::State::Undoing && !record.blocked.isEmpty()
            ? record.blocked
            : QStringLiteral("the upgrade was ended before the upgraded program showed that it "
                             "runs here");
    const UndoResult undo = UndoUpgrade(folder, stamp, why);
    // Ended from outside, or put back by a run ended part-way: nothing
    // here says the upgrade itself is at fault.
    if (!TellUndo(dialogs, folder,
                  QStringLiteral("The upgrade of Velmora was not finished: %1.").arg(why), undo,
                  UndoAdvice::TryAgain, SetAsideText(folder, record)))
        return false;
    // Must come before the staging is removed: RemoveUpgradeStaging reads the record again and
    // keeps three settings files while it says Undoing.
    CloseUndoneUpgrade(folder);
    RemoveUpgradeStaging(folder);
    return true;
}

int RemoveUpgradeStaging(const QString& folder) {
    int removed = 0;
    // The empty suffix is the file itself, the others are the names SQLite gives its side files.
    // Each is tried separately, so a journal goes even when its database is already gone. A file
    // that cannot be removed is only left out of the count.
    const auto remove = [&](const QString& path) {
        for (const char* side : {"", "-journal", "-wal", "-shm"})
            if (FileOps::IsFile(path + QLatin1String(side)) &&
                FileOps::Remove(path + QLatin1String(side)))
                ++removed;
    };
    // The listing does not go into subfolders, so each folder is named; the empty name is the
    // program folder itself.
    for (const char* sub : {"", "Prompts", "VelmoraUpgradeBootstrap", "VelmoraRestartBootstrap"}) {
        const QString at = *sub ? Paths::Join(folder, QString::fromLatin1(sub)) : folder;
        const QStringList staged =
            QDir(at).entryList({QStringLiteral(".*.upgrade")}, QDir::Files | QDir::Hidden);
        for (const QString& name : staged)
            remove(Paths::Join(at, name));
    }
    for (const char* work : {".Velmora.mdb.carried", ".Velmora.mdb.copy"})
        remove(Paths::Join(folder, QString::fromLatin1(work)));
    const UpgradeRecord record = UpgradeRecord::Read(folder);
    const bool underWay = record.state == UpgradeRecord::State::Unfinished || record.OnTrial() ||
                          record.state == UpgradeRecord::State::Undoing;
    // These serve an undo that may still come, which compares the settings with the copy as put in
    // place to find later changes. Removing them too early would leave it unable to tell.
    if (!underWay)
        for (const QString& kept : {QStringLiteral(".Velmora.mdb.delivered"),
                                    QStringLiteral(".Velmora.mdb.migrated"), PlacedSettingsName()})
            remove(Paths::Join(folder, kept));
    return removed;
}

} // namespace velmora
