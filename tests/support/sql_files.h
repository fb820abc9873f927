#pragma once

#include "support/shipped_database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

namespace velmora::test {

// Runs one statement on a database file through a connection of its own.
inline QVariant Sql(const QString& path, const QString& sql, const QVariantList& binds = {}) {
    const QString name = QUuid::createUuid().toString();
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << path.toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << q.lastError().text().toStdString();
        for (const QVariant& v : binds)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << q.lastError().text().toStdString();
        if (q.next()) result = q.value(0);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Every value of the first column a query gives, through a read-only
// connection of its own (a check that must not change the file).
inline QVariantList SqlColumn(const QString& path, const QString& sql) {
    const QString name = QUuid::createUuid().toString();
    QVariantList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << path.toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
        while (q.next())
            values << q.value(0);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// A copy of the shipped settings database at the path.
inline void MakeSettingsFile(const QString& path) {
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(ShippedDatabaseFile(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

inline QByteArray Digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every row of every settings table as text, to compare two databases.
inline QString Dump(const QString& path) {
    QString out;
    for (const char* table :
         {"GeneralSettings", "ImportAuthors", "FtpSettings", "WorkXRef", "FilterDefinitions"}) {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    out += q.value(i).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    return out;
}

} // namespace velmora::test
