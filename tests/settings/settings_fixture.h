#pragma once

#include "settings/settings_database.h"
#include "settings/settings_view.h"
#include "support/live_database.h"
#include "support/shipped_database.h"
#include "support/temp_drive.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// A program folder in a temporary drive with a live database made from the
// shipped one, a key file in a temporary configuration folder, and a second
// plain connection for looking at (and tampering with) the file directly.
class SettingsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        programFolder_ = drive_.ProgramFolder();
        liveDatabase_ = std::make_unique<LiveDatabase>(programFolder_);
        ASSERT_TRUE(liveDatabase_->MakeFile());
        live_ = liveDatabase_->Path();
        secrets_ = liveDatabase_->secrets;
        db_ = std::make_unique<SettingsDatabase>(secrets_);
        ASSERT_TRUE(db_->Open(live_)) << qPrintable(db_->LastError());
        static int counter = 0;
        rawName_ = QStringLiteral("raw-%1").arg(++counter);
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), rawName_);
        raw.setDatabaseName(live_);
        ASSERT_TRUE(raw.open());
    }

    void TearDown() override {
        db_.reset();
        {
            QSqlDatabase raw = QSqlDatabase::database(rawName_, false);
            raw.close();
        }
        QSqlDatabase::removeDatabase(rawName_);
        secrets_.reset();
        liveDatabase_.reset();
    }

    QString KeyFile() const { return liveDatabase_->KeyFile(); }

    // Runs a statement on the plain connection.
    void Exec(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(QSqlDatabase::database(rawName_));
        ASSERT_TRUE(q.prepare(sql)) << qPrintable(q.lastError().text());
        for (const QVariant& b : binds)
            q.addBindValue(b);
        ASSERT_TRUE(q.exec()) << qPrintable(q.lastError().text()) << " " << qPrintable(sql);
    }
    QVariant Scalar(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(QSqlDatabase::database(rawName_));
        q.prepare(sql);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        if (!q.exec() || !q.next()) return QVariant();
        return q.value(0);
    }
    // Every row of a table as text, in rowid order: a fingerprint to show
    // that nothing changed.
    QStringList Dump(const QString& table) {
        QStringList rows;
        QSqlQuery q(QSqlDatabase::database(rawName_));
        q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // The positions of a table's rows keyed by a name field, in view order.
    QStringList Order(SettingsTable table, const QString& keyField) {
        SettingsView view(*db_, table);
        view.Open();
        QStringList out;
        for (view.MoveFirst(); !view.Eof(); view.MoveNext())
            out << view.Text(keyField) + QLatin1Char('@') + view.Text(QStringLiteral("ForcedSort"));
        return out;
    }
    // Replaces the filters by the given (name, position) rows.
    void SetFilters(const QList<QPair<QString, QString>>& filters) {
        // The keep-one rule is lifted while the table is refilled.
        const QString rule = Scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                                   "'FilterDefinitionsKeepOne'"))
                                 .toString();
        ASSERT_FALSE(rule.isEmpty());
        Exec(QStringLiteral("DROP TRIGGER FilterDefinitionsKeepOne"));
        Exec(QStringLiteral("DELETE FROM FilterDefinitions"));
        for (const auto& f : filters)
            Exec(QStringLiteral(
                     "INSERT INTO FilterDefinitions (FilterName, ForcedSort) VALUES (?, ?)"),
                 {f.first, f.second});
        Exec(rule);
    }

    TempDrive drive_;
    std::unique_ptr<LiveDatabase> liveDatabase_;
    QString programFolder_;
    QString live_;
    std::shared_ptr<SecretBox> secrets_;
    std::unique_ptr<SettingsDatabase> db_;
    QString rawName_;
};

} // namespace velmora::test
