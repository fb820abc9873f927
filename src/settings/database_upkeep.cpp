#include "settings/database_upkeep.h"

#include "platform/core/clock.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "settings/database_hold.h"
#include "settings/settings_database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QStringList kLogSides = {QStringLiteral("-wal"), QStringLiteral("-shm")};

// A private connection, removed when this goes out of scope. Read-only on a
// file in WAL mode, SQLite makes a "-wal" and a "-shm" beside it that it
// cannot remove on closing: those this connection made go with it, so that
// none meets the file that takes the name later.
class Connection {
  public:
    Connection(const QString& path, bool readOnly,
               int busyTimeoutMs = DatabaseUpkeep::kBusyTimeoutMs)
        : path_(path) {
        if (readOnly)
            for (const QString& side : kLogSides)
                if (!QFileInfo::exists(path + side)) made_ << path + side;
        static QAtomicInteger<int> counter;
        name_ = QStringLiteral("velmora-upkeep-%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        const QString wait = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;") + wait : wait);
        open_ = QFile::exists(path) && db.open();
        if (!open_) error_ = db.lastError();
    }
    ~Connection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
        RemoveMadeLog();
    }
    bool IsOpen() const { return open_; }
    QSqlError Error() const { return error_; }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }

  private:
    // A log with frames, or one that another program attached to since,
    // belongs to that program.
    void RemoveMadeLog() {
        const QString wal = path_ + kLogSides[0];
        const QString shm = path_ + kLogSides[1];
        if (made_.isEmpty() || FileOps::RegularFileSize(wal) > 0 ||
            (FileOps::IsFile(shm) && IsLockedForMove(shm)))
            return;
        for (const QString& side : made_)
            if (FileOps::IsFile(side)) FileOps::Remove(side);
    }

    QString path_;
    QStringList made_; // the log files that were not there before
    QString name_;
    bool open_ = false;
    QSqlError error_;
};

// What an engine error says of the file: only SQLite's corruption verdicts
// are damage; a lock held beyond the time-out is another program at work.
DatabaseUpkeep::Health HealthOfError(const QSqlError& error) {
    constexpr int kBusy = 5;
    constexpr int kLocked = 6;
    constexpr int kCorrupt = 11;
    constexpr int kNotADatabase = 26;
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    if (code == kCorrupt || code == kNotADatabase) return DatabaseUpkeep::Health::Damaged;
    if (code == kBusy || code == kLocked) return DatabaseUpkeep::Health::Busy;
    return DatabaseUpkeep::Health::Unreadable;
}

// Table name -> row count; empty when the file cannot be read, and then
// `health` says why.
QMap<QString, qint64> TableCounts(const QString& path, DatabaseUpkeep::Health* health = nullptr,
                                  int busyTimeoutMs = DatabaseUpkeep::kBusyTimeoutMs) {
    DatabaseUpkeep::Health ignored;
    DatabaseUpkeep::Health& verdict = health ? *health : ignored;
    verdict = DatabaseUpkeep::Health::Sound;
    QMap<QString, qint64> counts;
    Connection c(path, true, busyTimeoutMs);
    if (!c.IsOpen()) {
        verdict = HealthOfError(c.Error());
        return counts;
    }
    QSqlQuery names(c.Db());
    if (!names.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        verdict = HealthOfError(names.lastError());
        return {};
    }
    QStringList tables;
    while (names.next())
        tables << names.value(0).toString();
    if (names.lastError().isValid()) {
        verdict = HealthOfError(names.lastError());
        return {};
    }
    names.finish();
    for (const QString& table : tables) {
        QSqlQuery count(c.Db());
        // The name comes from the file's own catalogue; quoted as an identifier.
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)) ||
            !count.next()) {
            verdict = HealthOfError(count.lastError());
            return {};
        }
        counts.insert(table, count.value(0).toLongLong());
    }
    // An empty file is a database without tables: none of the settings.
    if (counts.isEmpty()) verdict = DatabaseUpkeep::Health::Damaged;
    return counts;
}

// The path with its folder resolved and its own name as it is.
QString WithFolderResolved(const QString& path) {
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

QByteArray LinkText(const QString& link) {
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text.data(), text.size());
    return n > 0 && n < text.size() ? text.left(n) : QByteArray();
}

// Whether the chain of links from `link` comes back to it: the link leads
// through its own name, and would lead to whatever takes that name next.
bool LeadsBackToItself(const QString& link) {
    const QString self = WithFolderResolved(link);
    QString at = self;
    for (int hop = 0; hop < 40; ++hop) { // as many as the system follows
        const QByteArray text = LinkText(at);
        if (text.isEmpty()) return false;
        const QString target = QFile::decodeName(text);
        at = WithFolderResolved(
            QDir::cleanPath(target.startsWith(QLatin1Char('/'))
                                ? target
                                : QFileInfo(at).absolutePath() + QLatin1Char('/') + target));
        if (at == self) return true;
        struct stat st;
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return false;
    }
    return false;
}

} // namespace

DatabaseUpkeep::DatabaseUpkeep(const QString& programFolder, const Clock& clock, int busyTimeoutMs)
    : folder_(programFolder), clock_(clock), busyTimeoutMs_(busyTimeoutMs) {}

bool DatabaseUpkeep::HasJournal(const QString& path) {
    for (const QString& side : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        const QFileInfo info(path + side);
        if (!info.exists()) continue;
        if (info.size() > 0) return true;
        // An empty write-ahead log holds nothing; it matters only while the
        // program that opened the database in WAL mode still has it open.
        if (side == QLatin1String("-wal") && IsHeldOpen(path)) return true;
    }
    return false;
}

bool DatabaseUpkeep::IsHeldOpen(const QString& path, QString* holder) {
    for (const QString& file : {path, path + QStringLiteral("-shm")}) {
        if (!FileOps::IsFile(file) || !IsLockedForMove(file)) continue;
        if (holder) *holder = LockHolderOf(file);
        return true;
    }
    return false;
}

QString DatabaseUpkeep::KeptDamagedName(const QDateTime& stamp) {
    return QStringLiteral("Damaged_Velmora ") +
           stamp.toString(QStringLiteral("MM dd yyyy HH mm ss")) + QStringLiteral(".mdb");
}

QString DatabaseUpkeep::KeptDamagedBackupName(const QDateTime& stamp) {
    return QStringLiteral("Damaged_Backup_Velmora ") +
           stamp.toString(QStringLiteral("MM dd yyyy HH mm ss")) + QStringLiteral(".mdb");
}

QString DatabaseUpkeep::LivePath() const {
    return folder_ + QLatin1Char('/') + LiveName();
}
QString DatabaseUpkeep::CompactedPath() const {
    return folder_ + QLatin1Char('/') + CompactedName();
}
QString DatabaseUpkeep::BackupPath() const {
    return folder_ + QLatin1Char('/') + BackupName();
}

bool DatabaseUpkeep::IsIntact(const QString& path) {
    Connection c(path, true);
    if (!c.IsOpen()) return false;
    QSqlQuery q(c.Db());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) return false;
    const bool ok = q.value(0).toString() == QLatin1String("ok") && !q.next();
    q.finish();
    return ok;
}

DatabaseUpkeep::Health DatabaseUpkeep::Check(const QString& path, int busyTimeoutMs) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Health::Missing;
        return errno == EACCES || errno == EPERM ? Health::Denied : Health::Unreadable;
    }
    // A folder under the file's name holds no settings: it is moved aside
    // like a damaged file. Anything else that is no file is left alone.
    if (S_ISDIR(st.st_mode)) return Health::Damaged;
    if (!S_ISREG(st.st_mode)) return Health::Unreadable;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? Health::Denied : Health::Unreadable;
    ::close(fd);
    {
        Connection c(path, true, busyTimeoutMs);
        if (!c.IsOpen()) return HealthOfError(c.Error());
        QSqlQuery q(c.Db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
            return HealthOfError(q.lastError());
        const bool ok = q.value(0).toString() == QLatin1String("ok") && !q.next();
        q.finish();
        if (!ok) return Health::Damaged;
    }
    Health health = Health::Sound;
    TableCounts(path, &health, busyTimeoutMs);
    return health;
}

bool DatabaseUpkeep::Compact() {
    Connection c(LivePath(), false);
    if (!c.IsOpen()) return false;
    QSqlQuery q(c.Db());
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(CompactedPath());
    const bool ok = q.exec();
    q.finish();
    return ok;
}

bool DatabaseUpkeep::SameContent(const QString& a, const QString& b) const {
    const QMap<QString, qint64> left = TableCounts(a);
    return !left.isEmpty() && left == TableCounts(b);
}

DatabaseUpkeep::KeptBy DatabaseUpkeep::KeepBackupAside(Health health, bool newBackupFollows,
                                                       Result& result) {
    if (health == Health::Sound || health == Health::Missing) return KeptBy::Nothing;
    result.keptBackupHealth = health;
    // Locked, it is being written or read: moved, it would part from its
    // journal. It stays, and no copy takes its name.
    if (health == Health::Busy) {
        result.backupStays = true;
        result.backupHolder = LockHolderOf(BackupPath());
        return KeptBy::Nothing;
    }
    // It may still hold the office's settings: it keeps them under its own
    // name. Where a new backup follows, a file gets that name as a second
    // link, so that it is never without one; should the new backup then not
    // take the old name, the second name goes again. Where no second name may
    // be made (another owner's file under protected links, a file system
    // without links), or none follows, it is renamed. A link or a folder is
    // moved as itself, never followed.
    const QString backup = BackupPath();
    const QString kept = folder_ + QLatin1Char('/') + KeptDamagedBackupName(clock_.Now());
    const QByteArray native = QFile::encodeName(backup);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) return KeptBy::Nothing;
    KeptBy by = KeptBy::Rename;
    MoveResult moved = MoveResult::Failed;
    if (S_ISLNK(st.st_mode) && LeadsBackToItself(backup)) {
        // Renamed, it would lead to the new backup: it is made again under
        // the kept name, leading to itself there, as it did.
        by = KeptBy::Relinked;
        moved = RelinkNoReplace(backup, kept, QFile::encodeName(QFileInfo(kept).fileName()));
    } else if (S_ISLNK(st.st_mode)) {
        moved = FileOps::MoveLinkNoReplace(backup, kept);
    } else if (S_ISDIR(st.st_mode)) {
        moved = FileOps::MoveFolderNoReplace(backup, kept);
    } else if (newBackupFollows && !FileOps::ExistsAnyCase(kept) &&
               ::link(native.constData(), QFile::encodeName(kept).constData()) == 0) {
        by = KeptBy::SecondName;
        moved = MoveResult::Ok;
    } else {
        moved = FileOps::MoveNoReplace(backup, kept);
    }
    if (moved != MoveResult::Ok) {
        result.backupRefusal = moved == MoveResult::TargetExists ? EEXIST : errno;
        result.backupStays = true;
        return KeptBy::Nothing;
    }
    result.keptBackup = kept;
    return by;
}

MoveResult DatabaseUpkeep::RelinkNoReplace(const QString& from, const QString& to,
                                           QByteArray target) {
    const QByteArray text = LinkText(from);
    if (text.isEmpty()) return MoveResult::SourceMissing;
    if (FileOps::ExistsAnyCase(to)) return MoveResult::TargetExists;
    const QByteArray made = QFile::encodeName(to);
    if (::symlink(target.constData(), made.constData()) != 0)
        return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    if (::unlink(QFile::encodeName(from).constData()) != 0) {
        const int why = errno;
        ::unlink(made.constData());
        errno = why;
        return MoveResult::Failed;
    }
    relinkedFrom_ = text;
    return MoveResult::Ok;
}

void DatabaseUpkeep::PutBackupBack(KeptBy kept, Result& result) {
    const QString& aside = result.keptBackup;
    bool back = false;
    if (kept == KeptBy::Relinked) {
        // As it was: leading to its own old name.
        back = RelinkNoReplace(aside, BackupPath(), relinkedFrom_) == MoveResult::Ok;
    } else if (kept == KeptBy::SecondName) {
        back = FileOps::IsFile(aside) && FileOps::Remove(aside);
    } else if (kept == KeptBy::Rename) {
        const QFileInfo info(aside);
        const MoveResult moved = info.isSymLink() ? FileOps::MoveLinkNoReplace(aside, BackupPath())
                                 : info.isDir() ? FileOps::MoveFolderNoReplace(aside, BackupPath())
                                                : FileOps::MoveNoReplace(aside, BackupPath());
        back = moved == MoveResult::Ok;
    }
    if (back) result.keptBackup.clear();
}

bool DatabaseUpkeep::Swap(Result& result, DatabaseHold& hold) {
    const QString live = LivePath();
    const QString staged = folder_ + QStringLiteral("/.") + BackupName() + QStringLiteral(".new");
    QFile::remove(staged);
    if (HasJournal(CompactedPath())) return false;
    // The compacted copy takes the live file's place with its mode: a
    // settings file made read-only stays so.
    struct stat st;
    if (::stat(QFile::encodeName(live).constData(), &st) == 0)
        ::chmod(QFile::encodeName(CompactedPath()).constData(), st.st_mode & 07777);
    // The backup is made beside the old one and takes its name only after the
    // copy replaced the live file. Writers wait meanwhile, so it is the file
    // that was compacted.
    if (FileOps::CopyNoReplace(live, staged) != MoveResult::Ok) {
        QFile::remove(staged);
        return false;
    }
    result.swap = hold.ReplaceWith(CompactedPath());
    if (result.swap != DatabaseHold::Replaced::Yes) {
        QFile::remove(staged);
        // A copy of a file another program has, changed or left a journal
        // beside is worth nothing; one whose rename failed waits for the
        // next start.
        if (result.swap != DatabaseHold::Replaced::Failed) QFile::remove(CompactedPath());
        return false;
    }
    // A backup that is not sound is never overwritten: should it not go
    // aside, it stays, the copy of the live file (now compacted) goes, and
    // the start says so.
    const KeptBy kept = KeepBackupAside(Check(BackupPath(), busyTimeoutMs_), true, result);
    if (result.backupStays) {
        QFile::remove(staged);
        return true;
    }
    // Should this fail, the older backup stays and the copy waits under its
    // dot-name until the next start replaces it.
    if (FileOps::MoveReplacing(staged, BackupPath()) != MoveResult::Ok) PutBackupBack(kept, result);
    return true;
}

bool DatabaseUpkeep::RestoreFromBackup() {
    bool read = false;
    const QByteArray backup = FileOps::ReadFile(BackupPath(), &read);
    if (!read || FileOps::CopyNoReplace(BackupPath(), LivePath()) != MoveResult::Ok) return false;
    if (FileOps::ReadFile(LivePath()) == backup && FileOps::ReadFile(BackupPath()) == backup &&
        IsIntact(LivePath()))
        return true;
    // Only the copy just made goes; the backup stays as it is.
    FileOps::Remove(LivePath());
    return false;
}

DatabaseUpkeep::Health DatabaseUpkeep::CheckBackup(Result& result) {
    result.backupHealth = Check(BackupPath(), busyTimeoutMs_);
    result.backupChecked = true;
    return result.backupHealth;
}

DatabaseUpkeep::LiveFile DatabaseUpkeep::ReplaceDamaged(Result& result) {
    const bool intactBackup = CheckBackup(result) == Health::Sound;
    // Kept beside the live file, never over another file: should the name be
    // taken, the damaged file stays where it is.
    const QString kept = folder_ + QLatin1Char('/') + KeptDamagedName(clock_.Now());
    const bool folder = QFileInfo(LivePath()).isDir();
    const auto move = [folder](const QString& from, const QString& to) {
        return folder ? FileOps::MoveFolderNoReplace(from, to) : FileOps::MoveNoReplace(from, to);
    };
    if (move(LivePath(), kept) != MoveResult::Ok) return LiveFile::Present;
    result.keptDamaged = kept;
    if (intactBackup) {
        if (RestoreFromBackup()) return LiveFile::RestoredOverDamaged;
    } else if (SettingsDatabase::CreateFromShipped(folder_) && FileOps::IsFile(LivePath())) {
        // As for a missing live file: a backup that is not sound goes aside
        // now, told in this start's one box, and the next start's backup
        // takes its name without a second word.
        KeepBackupAside(result.backupHealth, false, result);
        return LiveFile::MadeOverDamaged;
    }
    // The folder as it was, so that the start says what is wrong.
    if (move(kept, LivePath()) == MoveResult::Ok) {
        result.keptDamaged.clear();
        return LiveFile::Present;
    }
    return LiveFile::NotRestored;
}

DatabaseUpkeep::LiveFile DatabaseUpkeep::ProvideLiveFile(Result& result) {
    // The backup holds the office's settings: the shipped database would lose them.
    if (!FileOps::ExistsAnyCase(LivePath())) {
        result.liveHealth = Health::Missing;
        if (CheckBackup(result) == Health::Sound)
            return RestoreFromBackup() ? LiveFile::RestoredFromBackup : LiveFile::NotRestored;
        if (!SettingsDatabase::CreateFromShipped(folder_)) return LiveFile::NotMade;
        // Said once: a backup that is not sound goes aside now.
        KeepBackupAside(result.backupHealth, false, result);
        return LiveFile::MadeFromShipped;
    }
    // A journal means a write was cut short or is under way: rolled back, the
    // file may well be sound, and the journal must not meet the backup's copy.
    // An empty write-ahead log that another program holds: that program has
    // the file open, and nothing is done under it.
    const QFileInfo wal(LivePath() + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() == 0 && IsHeldOpen(LivePath(), &result.liveHolder)) {
        result.liveHealth = Health::Busy;
        return LiveFile::Present;
    }
    if (HasJournal(LivePath())) return LiveFile::Present;
    result.liveHealth = Check(LivePath(), busyTimeoutMs_);
    if (result.liveHealth == Health::Busy) result.liveHolder = LockHolderOf(LivePath());
    if (result.liveHealth == Health::Damaged) return ReplaceDamaged(result);
    return LiveFile::Present;
}

DatabaseUpkeep::Result DatabaseUpkeep::Run() {
    Result result;
    result.live = ProvideLiveFile(result);
    if (!FileOps::IsFile(LivePath())) return result;
    QFile::remove(CompactedPath());
    QFile::remove(CompactedPath() + QStringLiteral("-journal"));
    // A file held by another program, out of this user's reach or damaged
    // beyond what could be done about it is left as it is: the start says why.
    if (result.live == LiveFile::Present && result.liveHealth != Health::Sound) return result;
    // SQLite cannot mend a file in place: the check tells whether the copy
    // below is worth making from it, and the copy is checked in its turn.
    result.intact = IsIntact(LivePath());

    // A fresh copy of the shipped database has nothing to compact, and must
    // not take the place of a backup that may hold the office's settings.
    if (result.live == LiveFile::MadeFromShipped || result.live == LiveFile::MadeOverDamaged)
        return result;
    // A damaged file gives no copy worth keeping; a journal means another
    // process was writing the file.
    if (!result.intact || HasJournal(LivePath())) return result;
    // From here to the swap no other program commits to the file; one that
    // has it open keeps it, uncompacted until a start where none has.
    DatabaseHold hold(LivePath());
    if (!hold.IsHeld()) return result;
    if (!Compact()) return result;
    if (!IsIntact(CompactedPath()) || !SameContent(LivePath(), CompactedPath())) return result;
    result.compacted = true;
    result.swapped = Swap(result, hold);
    return result;
}

} // namespace velmora
