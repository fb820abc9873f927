#include "startup/settings_put_back.h"

#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "settings/database_hold.h"
#include "startup/settings_carry_back.h"
#include "startup/staged_copy.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

namespace velmora {

namespace {

// Another program's passing use of the live file holds the put-back up only
// for a moment: it is tried this often, this long apart.
constexpr int kTries = 20;
constexpr unsigned long kPauseMs = 100;

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void RemoveWithSideFiles(const QString& file) {
    for (const char* side : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(side));
}

// The file as the record knows it: "device:inode"; empty when it is not there.
QString FileNumber(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// Lists every change that did not fit beside the copy that holds them, one a
// line; the list's path, or an empty text when it could not be written.
QString WriteNotCarried(const QString& aside, const QStringList& notCarried) {
    const QString list = aside + QStringLiteral(" - not carried back.txt");
    QByteArray text;
    for (const QString& change : notCarried)
        text += change.toUtf8() + '\n';
    return FileOps::WriteFileAtomic(list, text) ? list : QString();
}

// What an earlier pass of this undo did, when the settings it put back are
// the ones in place: told again, and nothing of them replaced.
bool TakeEarlierPass(const QString& folder, const QString& target, UndoResult& result) {
    const UpgradeRecord::SettingsBack back = UpgradeRecord::Read(folder).settingsBack;
    if (back.file.isEmpty() || back.file != FileNumber(target)) return false;
    result.putBack << target;
    result.settingsCarried = back.carried;
    result.settingsNotCompared = back.notCompared;
    if (!back.aside.isEmpty()) result.settingsAside = Paths::Join(folder, back.aside);
    if (!back.notCarried.isEmpty()) {
        result.settingsNotCarriedList = Paths::Join(folder, back.notCarried);
        for (const QByteArray& line : FileOps::ReadFile(result.settingsNotCarriedList).split('\n'))
            if (!line.isEmpty()) result.settingsNotCarried << QString::fromUtf8(line);
    }
    return true;
}

// Notes in the record what this pass puts back, before it goes in place;
// an empty `back` takes the note back.
void NoteSettingsBack(const QString& folder, const UpgradeRecord::SettingsBack& back) {
    UpgradeRecord record = UpgradeRecord::Read(folder);
    record.settingsBack = back;
    record.Write(folder);
}

// A journal or write-ahead log with content beside the file.
QString SideFileWithContent(const QString& database) {
    for (const char* side : {"-journal", "-wal"}) {
        const QString file = database + QLatin1String(side);
        if (FileOps::IsFile(file) && FileOps::RegularFileSize(file) > 0) return file;
    }
    return QString();
}

} // namespace

QString PutSettingsBack(const QString& folder, const QString& keptName, const QDateTime& stamp,
                        UndoResult& result) {
    const QString target = Paths::Join(folder, QStringLiteral("Velmora.mdb"));
    const QString kept = Paths::Join(folder, keptName);
    const QString placed = Paths::Join(folder, PlacedSettingsName());
    const QString temp = Paths::Join(folder, QStringLiteral("Temp"));
    const QString staged = StagedNameFor(target);
    if (!FileOps::IsFile(kept))
        return QStringLiteral("the copy of \"%1\" kept as \"%2\" is gone.")
            .arg(Shown(target), Shown(kept));
    // Put back by a pass that was ended before it told: what was written to
    // them since is the user's, and what that pass could not carry is told.
    if (TakeEarlierPass(folder, target, result)) return QString();
    if (FileOps::IsFile(target) && FileOps::SameContent(kept, target)) {
        result.putBack << target;
        return QString();
    }
    struct stat st;
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &st) == 0 ||
                                ::stat(QFile::encodeName(kept).constData(), &st) == 0
                            ? (st.st_mode & 07777)
                            : 0644;
    const auto stage = [&]() -> QString {
        RemoveWithSideFiles(staged);
        const DeliveryFault why = StageCopy(kept, staged, mode);
        if (why.IsNone()) return QString();
        // Room or rights on this computer put it right; the copy is as kept.
        const bool here = why.kind == FaultKind::DriveFull || why.kind == FaultKind::NotWritable;
        return QStringLiteral("\"%1\" could not be copied into \"%2\": %3.")
                   .arg(Shown(kept), Shown(folder), why.why) +
               (here ? QLatin1Char(' ') + FaultAdvice(why, QString(), QString(), false)
                     : QString());
    };
    if (!FileOps::IsFile(target)) {
        // Nothing in its place: nobody commits to it.
        if (const QString problem = stage(); !problem.isEmpty()) return problem;
        if (FileOps::MoveReplacing(staged, target) != MoveResult::Ok) {
            RemoveWithSideFiles(staged);
            return QStringLiteral("\"%1\" could not take the place of \"%2\".")
                .arg(Shown(staged), Shown(target));
        }
        result.putBack << target;
        return QString();
    }

    QString refused;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0) QThread::msleep(kPauseMs);
        // From the copy of the live file to the rename no other program
        // commits to it, and one that has it open keeps it.
        DatabaseHold hold(target);
        if (hold.Taken() == DatabaseHold::State::CannotHold)
            return QStringLiteral("\"%1\" cannot be opened. Give this user the right to read and "
                                  "change it, then start Velmora again.")
                .arg(Shown(target));
        if (!hold.IsHeld()) {
            if (refused.isEmpty())
                refused = QStringLiteral("\"%1\" is open in another program. Close that program, "
                                         "then start Velmora again.")
                              .arg(Shown(target));
            continue;
        }
        if (const QString side = SideFileWithContent(target); !side.isEmpty())
            return QStringLiteral("\"%1\" has unfinished changes beside it in \"%2\". Close any "
                                  "program that has it open, then start Velmora again.")
                .arg(Shown(target), Shown(side));
        // What the upgrade's settings hold now is kept before they go.
        const QString aside = CopyToUpgradeLeftovers(target, temp, stamp);
        if (aside.isEmpty())
            return QStringLiteral("\"%1\" could not be set aside in \"%2\".")
                .arg(Shown(target), Shown(UpgradeLeftoversFolder(temp, stamp)));
        if (const QString problem = stage(); !problem.isEmpty()) {
            QFile::remove(aside);
            return problem;
        }
        CarriedBack carried;
        if (FileOps::IsFile(placed)) carried = CarryBackSettings(placed, target, staged);
        ::chmod(QFile::encodeName(staged).constData(), mode);
        // What did not fit is named whole, in a list beside the copy that
        // holds it; noted with the rest before the settings go in place.
        UpgradeRecord::SettingsBack back;
        back.file = FileNumber(staged);
        back.carried = carried.changes;
        back.notCompared = !carried.problem.isEmpty() || !FileOps::IsFile(placed);
        back.aside = QDir(folder).relativeFilePath(aside);
        const QString list =
            carried.notCarried.isEmpty() ? QString() : WriteNotCarried(aside, carried.notCarried);
        if (!list.isEmpty()) back.notCarried = QDir(folder).relativeFilePath(list);
        NoteSettingsBack(folder, back);
        const DatabaseHold::Replaced replaced = hold.ReplaceWith(staged);
        if (replaced == DatabaseHold::Replaced::Yes) {
            result.putBack << target;
            result.settingsAside = aside;
            result.settingsCarried = carried.changes;
            result.settingsNotCarried = carried.notCarried;
            result.settingsNotCarriedList = list;
            result.settingsNotCompared = back.notCompared;
            RemoveWithSideFiles(staged);
            return QString();
        }
        NoteSettingsBack(folder, {});
        RemoveWithSideFiles(staged);
        QFile::remove(aside);
        if (!list.isEmpty()) QFile::remove(list);
        if (replaced == DatabaseHold::Replaced::Journal)
            return QStringLiteral("\"%1\" has unfinished changes beside it in \"%2\". Close any "
                                  "program that has it open, then start Velmora again.")
                .arg(Shown(target), Shown(hold.JournalFound()));
        if (replaced == DatabaseHold::Replaced::Failed)
            return QStringLiteral("\"%1\" could not take the place of \"%2\".")
                .arg(Shown(staged), Shown(target));
        if (refused.isEmpty())
            refused = QStringLiteral("\"%1\" was opened or changed by another program while it "
                                     "was being put back. Close that program, then start "
                                     "Velmora again.")
                          .arg(Shown(target));
    }
    RemoveWithSideFiles(staged);
    return refused;
}

} // namespace velmora
