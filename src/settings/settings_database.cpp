/*
 * Holds one named SQLite connection and hands it out through Connection. Open closes what was
 * open, connects and probes the file; Close rolls back an unfinished transaction and takes the
 * connection out of Qt's registry. inTransaction_ is the state the views look at to decide whether
 * a write needs a transaction of its own. The static CreateFromShipped functions work on files
 * alone and need no object.
 */
#include "settings/settings_database.h"

#include "platform/core/file_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace velmora {

QString TableName(SettingsTable table) {
    switch (table) {
    case SettingsTable::GeneralSettings:
        return QStringLiteral("GeneralSettings");
    case SettingsTable::FilterDefinitions:
        return QStringLiteral("FilterDefinitions");
    case SettingsTable::WorkXRef:
        return QStringLiteral("WorkXRef");
    case SettingsTable::FtpSettings:
        return QStringLiteral("FtpSettings");
    case SettingsTable::ImportAuthors:
        return QStringLiteral("ImportAuthors");
    case SettingsTable::RevisionInfo:
        return QStringLiteral("RevisionInfo");
    }
    return QString();
}

bool IsUnusedFtpProfileName(const QString& name) {
    return name.startsWith(QLatin1String("Ftp"), Qt::CaseSensitive);
}

SettingsDatabase::SettingsDatabase(std::shared_ptr<SecretBox> secrets)
    : secrets_(secrets ? std::move(secrets) : std::make_shared<SecretBox>()) {
    // Qt keeps connections in one program-wide registry, where adding a name again replaces the
    // connection that had it. The counter gives each object its own name: velmora-settings-1,
    // velmora-settings-2.
    static std::atomic<int> counter{0};
    connectionName_ = QStringLiteral("velmora-settings-%1").arg(++counter);
}

SettingsDatabase::~SettingsDatabase() {
    Close();
}

QString SettingsDatabase::LivePath(const QString& programFolder) {
    return programFolder + QLatin1Char('/') + FileName();
}

QString SettingsDatabase::ShippedPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/Shipped/") + FileName();
}

bool SettingsDatabase::CreateFromShipped(const QString& programFolder) {
    return CreateFromShipped(ShippedPath(programFolder), LivePath(programFolder));
}

bool SettingsDatabase::CreateFromShipped(const QString& shippedFile, const QString& liveFile) {
    if (FileOps::ExistsAnyCase(liveFile)) return true;
    QDir().mkpath(QFileInfo(liveFile).absolutePath());
    const MoveResult result = FileOps::CopyNoReplace(shippedFile, liveFile);
    // The copy can lose to another program that makes the live file after the first check; a file
    // that is there by now serves as well.
    return result == MoveResult::Ok || FileOps::ExistsAnyCase(liveFile);
}

bool SettingsDatabase::Open(const QString& path) {
    Close();
    // SQLite would create a missing file as an empty database, so the path is tested first.
    if (!QFileInfo(path).isFile()) {
        lastError_ = QStringLiteral("no database file at %1").arg(path);
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs_));
        if (!db.open()) {
            lastError_ = db.lastError().text();
        } else {
            // A file that is not a database fails here rather than at first use.
            // Overwrite deleted content, so a password replaced by its protected
            // form leaves no clear copy in free space.
            QSqlQuery probe(db);
            if (probe.exec(QStringLiteral("PRAGMA secure_delete = ON")) &&
                probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                path_ = path;
                lastError_.clear();
                ++opening_;
                return true;
            }
            lastError_ = probe.lastError().text();
            db.close();
        }
    }
    // Reached on failure alone. The block above has ended, so db and probe are gone; Qt wants no
    // copies of a connection left when it is removed.
    QSqlDatabase::removeDatabase(connectionName_);
    return false;
}

std::optional<QString> SettingsDatabase::ChangeStamp() const {
    if (!IsOpen()) return std::nullopt;
    QSqlQuery query(Connection());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT total_changes(), data_version FROM pragma_data_version")) ||
        !query.next())
        return std::nullopt;
    // Both counters start anew with a connection, so the opening number goes in front: second
    // opening, 15 changed rows and data version 3 give "2 15 3".
    return QStringLiteral("%1 %2 %3")
        .arg(opening_)
        .arg(query.value(0).toLongLong())
        .arg(query.value(1).toLongLong());
}

bool SettingsDatabase::BeginTransaction() {
    if (inTransaction_ || !IsOpen()) return false;
    QSqlDatabase db = Connection();
    if (!db.transaction()) {
        lastError_ = db.lastError().text();
        return false;
    }
    inTransaction_ = true;
    return true;
}

bool SettingsDatabase::Commit() {
    if (!inTransaction_) return false;
    // Cleared before the attempt: a failed commit is rolled back below, so the transaction is over
    // either way and the views' writes go back to having their own.
    inTransaction_ = false;
    QSqlDatabase db = Connection();
    if (db.commit()) return true;
    lastError_ = db.lastError().text();
    db.rollback();
    return false;
}

// Views are not told: rows they re-read inside the transaction keep the values taken back until
// they are read again.
void SettingsDatabase::Rollback() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    Connection().rollback();
}

void SettingsDatabase::Close() {
    Rollback();
    if (!QSqlDatabase::contains(connectionName_)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    path_.clear();
}

bool SettingsDatabase::IsOpen() const {
    // The false stops Qt from opening a closed connection just because it was asked for.
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

QSqlDatabase SettingsDatabase::Connection() const {
    return QSqlDatabase::database(connectionName_, false);
}

QStringList SettingsDatabase::Columns(SettingsTable table) const {
    QStringList names;
    if (!IsOpen()) return names;
    QSqlQuery query(Connection());
    // The table name comes from TableName(), never from outside.
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(TableName(table)))) return names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

} // namespace velmora
