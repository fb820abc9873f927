#include "bootstrap/common/database_copy.h"

#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "startup/upgrade_check.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace velmora {

QString KeepUpgradeBackup(const QString& file, const QString& backupFolder,
                          const QDateTime& stamp) {
    QDir().mkpath(backupFolder);
    const QString name = UpgradeBackupName(QFileInfo(file).fileName(), stamp);
    for (int n = 0; n < 1000; ++n) {
        const QString backup =
            Paths::Join(backupFolder, n == 0 ? name : FileOps::NumberedName(name, n));
        const MoveResult r = FileOps::CopyNoReplace(file, backup);
        if (r == MoveResult::TargetExists) continue;
        if (r != MoveResult::Ok) return QString();
        return FileOps::SameContent(file, backup) ? backup : QString();
    }
    return QString();
}

bool CopySettingsDatabase(const QString& from, const QString& to, const QString& backupFolder,
                          const QDateTime& stamp) {
    if (!FileOps::IsFile(from)) return false;
    const QString staged =
        Paths::Join(QFileInfo(to).absolutePath(), QStringLiteral(".Velmora.mdb.copy"));
    QFile::remove(staged);
    bool copied = false;
    {
        const QString name = QStringLiteral("velmora-copy-") + QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(from);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(staged);
            copied = q.exec();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (!copied) {
        QFile::remove(staged);
        return false;
    }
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
