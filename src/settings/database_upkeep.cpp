#include "settings/database_upkeep.h"

#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "settings/settings_database.h"

#include <QAtomicInteger>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace velmora {

namespace {

// A private connection, removed when this goes out of scope.
class Connection {
  public:
    Connection(const QString& path, bool readOnly) {
        static QAtomicInteger<int> counter;
        name_ = QStringLiteral("velmora-upkeep-%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        open_ = QFile::exists(path) && db.open();
    }
    ~Connection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool IsOpen() const { return open_; }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }

  private:
    QString name_;
    bool open_ = false;
};

// Table name -> row count; empty when the file cannot be read.
QMap<QString, qint64> TableCounts(const QString& path) {
    QMap<QString, qint64> counts;
    Connection c(path, true);
    if (!c.IsOpen()) return counts;
    QSqlQuery names(c.Db());
    if (!names.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        return {};
    QStringList tables;
    while (names.next())
        tables << names.value(0).toString();
    names.finish();
    for (const QString& table : tables) {
        QSqlQuery count(c.Db());
        // The name comes from the file's own catalogue; quoted as an identifier.
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)) || !count.next())
            return {};
        counts.insert(table, count.value(0).toLongLong());
    }
    return counts;
}

// A journal beside the file would be applied to whatever file takes its name.
bool HasJournal(const QString& path) {
    return QFile::exists(path + QStringLiteral("-journal")) ||
           QFile::exists(path + QStringLiteral("-wal"));
}

} // namespace

DatabaseUpkeep::DatabaseUpkeep(const QString& programFolder, const Clock& clock)
    : folder_(programFolder), clock_(clock) {}

QString DatabaseUpkeep::KeptDamagedName(const QDateTime& stamp) {
    return QStringLiteral("Damaged_Velmora ") +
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

DatabaseUpkeep::Health DatabaseUpkeep::Check(const QString& path) {
    if (!FileOps::IsFile(path)) return Health::Unreadable;
    {
        Connection c(path, true);
        if (!c.IsOpen()) return Health::Unreadable;
        QSqlQuery q(c.Db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) {
            // Only the engine's own verdict counts as damage; a file that is
            // busy or out of reach may be sound.
            const int code = q.lastError().nativeErrorCode().toInt() & 0xFF;
            constexpr int kCorrupt = 11;
            constexpr int kNotADatabase = 26;
            return code == kCorrupt || code == kNotADatabase ? Health::Damaged : Health::Unreadable;
        }
        const bool ok = q.value(0).toString() == QLatin1String("ok") && !q.next();
        q.finish();
        if (!ok) return Health::Damaged;
    }
    // An empty file passes the check, but holds none of the settings.
    return TableCounts(path).isEmpty() ? Health::Damaged : Health::Sound;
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

bool DatabaseUpkeep::Swap() {
    const QString live = LivePath();
    const QString staged = folder_ + QStringLiteral("/.") + BackupName() + QStringLiteral(".new");
    QFile::remove(staged);
    if (HasJournal(live) || HasJournal(CompactedPath())) return false;
    // The backup is made beside the old one and takes its name only after the
    // copy replaced the live file.
    if (FileOps::CopyNoReplace(live, staged) != MoveResult::Ok) {
        QFile::remove(staged);
        return false;
    }
    if (FileOps::MoveReplacing(CompactedPath(), live) != MoveResult::Ok) {
        QFile::remove(staged);
        return false;
    }
    // Should this fail, the older backup stays and the copy waits under its
    // dot-name until the next start replaces it.
    FileOps::MoveReplacing(staged, BackupPath());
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

DatabaseUpkeep::LiveFile DatabaseUpkeep::ReplaceDamaged(QString& keptDamaged) {
    // Kept beside the live file, never over another file: should the name be
    // taken, the damaged file stays where it is.
    const QString kept = folder_ + QLatin1Char('/') + KeptDamagedName(clock_.Now());
    if (FileOps::MoveNoReplace(LivePath(), kept) != MoveResult::Ok) return LiveFile::Present;
    if (RestoreFromBackup()) {
        keptDamaged = kept;
        return LiveFile::RestoredOverDamaged;
    }
    // The folder as it was, so that the start goes on as without a backup.
    if (FileOps::MoveNoReplace(kept, LivePath()) == MoveResult::Ok) return LiveFile::Present;
    keptDamaged = kept;
    return LiveFile::NotRestored;
}

DatabaseUpkeep::LiveFile DatabaseUpkeep::ProvideLiveFile(QString& keptDamaged) {
    // The backup holds the office's settings: the shipped database would lose them.
    if (!FileOps::ExistsAnyCase(LivePath())) {
        if (Check(BackupPath()) == Health::Sound)
            return RestoreFromBackup() ? LiveFile::RestoredFromBackup : LiveFile::NotRestored;
        return SettingsDatabase::CreateFromShipped(folder_) ? LiveFile::MadeFromShipped
                                                            : LiveFile::NotMade;
    }
    // A journal means a write was cut short or is under way: rolled back, the
    // file may well be sound, and the journal must not meet the backup's copy.
    if (!HasJournal(LivePath()) && Check(LivePath()) == Health::Damaged &&
        Check(BackupPath()) == Health::Sound)
        return ReplaceDamaged(keptDamaged);
    return LiveFile::Present;
}

DatabaseUpkeep::Result DatabaseUpkeep::Run() {
    Result result;
    result.live = ProvideLiveFile(result.keptDamaged);
    if (!FileOps::IsFile(LivePath())) return result;
    // SQLite cannot mend a file in place: the check tells whether the copy
    // below is worth making from it, and the copy is checked in its turn.
    result.intact = IsIntact(LivePath());

    QFile::remove(CompactedPath());
    QFile::remove(CompactedPath() + QStringLiteral("-journal"));
    // A fresh copy of the shipped database has nothing to compact, and must
    // not take the place of a backup that may hold the office's settings.
    if (result.live == LiveFile::MadeFromShipped) return result;
    // A damaged file gives no copy worth keeping; a journal means another
    // process was writing the file.
    if (!result.intact || HasJournal(LivePath())) return result;
    if (!Compact()) return result;
    if (!IsIntact(CompactedPath()) || !SameContent(LivePath(), CompactedPath())) return result;
    result.compacted = true;
    result.swapped = Swap();
    return result;
}

} // namespace velmora
