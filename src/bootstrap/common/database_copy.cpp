/*
 * Checks, backs up and copies SQLite settings files. Reads go through short-lived, read-only
 * connections under unique names, so they neither write to the source nor clash with another open
 * connection. A settings copy is first built as a staged file beside the target, then the old
 * target is backed up, and only then does the staged file take its place.
 */
#include "bootstrap/common/database_copy.h"

#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "settings/database_upkeep.h"
#include "settings/settings_database.h"
#include "startup/upgrade_check.h"
#include "startup/upgrade_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace velmora {

namespace {

QStringList TablesOf(const QString& path, bool* opened) {
    QStringList tables;
    const QString name = QStringLiteral("velmora-upgrade-") + QUuid::createUuid().toString();
    {
        // The inner scope ends the query and the handle before removeDatabase, which must not run
        // while either still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        *opened = db.open();
        if (*opened) {
            QSqlQuery q(db);
            // SQLite reads the file lazily, so open() can succeed on something that is no
            // database; the failing query reveals it and clears *opened.
            if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                while (q.next())
                    tables << q.value(0).toString();
            else
                *opened = false;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return tables;
}

} // namespace

QString SettingsDatabaseProblem(const QString& path) {
    if (!FileOps::IsFile(path)) return QStringLiteral("is missing");
    bool opened = false;
    const QStringList tables = TablesOf(path, &opened);
    if (!opened) return QStringLiteral("cannot be opened as a settings database");
    if (!DatabaseUpkeep::IsIntact(path)) return QStringLiteral("is damaged");
    for (SettingsTable t :
         {SettingsTable::GeneralSettings, SettingsTable::FilterDefinitions, SettingsTable::WorkXRef,
          SettingsTable::FtpSettings, SettingsTable::ImportAuthors, SettingsTable::RevisionInfo}) {
        // SQLite ignores case in table names, so the comparison does too.
        if (!tables.contains(TableName(t), Qt::CaseInsensitive))
            return QStringLiteral("has no table %1").arg(TableName(t));
    }
    return QString();
}

QString KeepUpgradeBackup(const QString& file, const QString& backupFolder,
                          const QDateTime& stamp) {
    return KeepVerifiedCopy(file, backupFolder,
                            UpgradeBackupName(QFileInfo(file).fileName(), stamp));
}

bool CopyThroughSqlite(const QString& from, const QString& to) {
    if (!FileOps::IsFile(from)) return false;
    // VACUUM INTO refuses a target that already has content, so an earlier file must go first.
    QFile::remove(to);
    bool copied = false;
    {
        const QString name = QStringLiteral("velmora-copy-") + QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(from);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(to);
            copied = q.exec();
        }
        db.close();
        // Lets go of the last handle, as q has already ended with its block; removeDatabase then
        // finds the connection unused.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (!copied) QFile::remove(to);
    return copied;
}

bool CopySettingsDatabase(const QString& from, const QString& to, const QString& backupFolder,
                          const QDateTime& stamp) {
    const QString staged =
        Paths::Join(QFileInfo(to).absolutePath(), QStringLiteral(".Velmora.mdb.copy"));
    if (!CopyThroughSqlite(from, staged)) return false;
    // With no file at the target there is nothing to keep; otherwise an empty backup path stops
    // the copy before the target is touched.
    if (FileOps::ExistsAnyCase(to) && KeepUpgradeBackup(to, backupFolder, stamp).isEmpty()) {
        QFile::remove(staged);
        return false;
    }
    if (FileOps::MoveReplacing(staged, to) != MoveResult::Ok) {
        QFile::remove(staged);
        return false;
    }
    return true;
}

} // namespace velmora
