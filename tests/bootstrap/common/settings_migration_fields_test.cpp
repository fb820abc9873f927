// Every setting the migration carries, one column at a time: each live value is
// set to something that neither the delivered database nor the migration's own
// defaults hold, the settings are migrated, and every column of the delivered
// database is read back. A setting that is dropped, or written from the wrong
// place, shows as the one column that differs.
#include "bootstrap/common/settings_migration.h"

#include "migration_pair.h"

#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Sql;

struct Column {
    QString name;
    bool integer = false;
};

QVector<Column> ColumnsOf(const QString& path, const QString& table) {
    QVector<Column> columns;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (q.next())
            columns.append({q.value(1).toString(), q.value(2).toString() == "INTEGER"});
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return columns;
}

// Every row of a table, in the order given, as records.
QVector<QSqlRecord> Rows(const QString& path, const QString& table, const QString& order) {
    QVector<QSqlRecord> rows;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order)));
        while (q.next())
            rows.append(q.record());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

std::string Text(const QVariant& v) {
    return v.isNull() ? "<null>" : v.toString().toStdString();
}

class MigrationFields : public test::MigrationPair {
  protected:
    void Migrate() {
        const MigrationResult result = MigrateSettingsDatabase(live, upgrade);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.skipped.isEmpty()) << result.skipped.join('\n').toStdString();
    }
    // Sets one column of every row of a live table; `value` may use the
    // row's own columns (an SQL expression).
    void SetLive(const QString& table, const QString& column, const QString& expression) {
        Sql(live, QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, column, expression));
    }
};

TEST_F(MigrationFields, EveryGeneralSetting) {
    // What the migration writes otherwise than the live value; every other
    // column of the table is copied from the live row.
    const QHash<QString, QString> otherwise = {
        {"AutoImportMode", "Y"},             // turned on at every upgrade
        {"AutoRefreshMode", "0"},            // turned off at every upgrade
        {"LengthNameWidthI", "delivered"},   // not carried: the delivered value stays
        {"NewDictationAlertInterval", "60"}, // 90 is above the limit
    };
    const QVector<Column> columns = ColumnsOf(live, "GeneralSettings");
    ASSERT_GT(columns.size(), 130);
    QHash<QString, QString> liveValue;
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        // Distinct per column, and unlike any shipped value or default.
        liveValue[c.name] = c.integer ? QString::number(100 + i) : "live " + c.name;
        sets << c.name + " = ?";
        values << (c.integer ? QVariant(100 + i) : QVariant(liveValue[c.name]));
    }
    Sql(live, "UPDATE GeneralSettings SET " + sets.join(", "), values);
    SetLive("GeneralSettings", "NewDictationAlertInterval", "'90'");
    Sql(upgrade, "UPDATE GeneralSettings SET LengthNameWidthI = 'delivered'");

    Migrate();

    const QSqlRecord row = Rows(upgrade, "GeneralSettings", "rowid").value(0);
    ASSERT_EQ(row.count(), columns.size());
    for (const Column& c : columns)
        EXPECT_EQ(Text(row.value(c.name)), otherwise.value(c.name, liveValue[c.name]).toStdString())
            << c.name.toStdString();
}

TEST_F(MigrationFields, EveryAuthorProfileField) {
    const QVector<Column> columns = ColumnsOf(live, "ImportAuthors");
    for (const Column& c : columns)
        if (c.name != "NumericSorter")
            SetLive("ImportAuthors", c.name, "'" + c.name + "' || NumericSorter");

    Migrate();

    const QVector<QSqlRecord> rows = Rows(upgrade, "ImportAuthors", "NumericSorter");
    ASSERT_EQ(rows.size(), 26);
    for (int n = 1; n <= rows.size(); ++n)
        for (const Column& c : columns) {
            const std::string expected =
                (c.name == "NumericSorter" ? QString::number(n) : c.name + QString::number(n))
                    .toStdString();
            EXPECT_EQ(Text(rows[n - 1].value(c.name)), expected)
                << c.name.toStdString() << " of profile " << n;
        }
}

TEST_F(MigrationFields, EveryFtpFolderField) {
    // The three check boxes: ticked in the live profile gives yes, whatever
    // number stands for it; unticked gives no.
    struct Case {
        const char* name;
        int live;
        int delivered;
        int expected;
    };
    const Case cases[] = {{"ticked", 1, 0, 1}, {"ticked as 5", 5, 0, 1}, {"unticked", 0, 1, 0}};
    const QStringList checks = {"FtpDeleteFileCheck", "FtpAutoListDownloadCheck",
                                "FtpPassiveModeCheck"};
    // The upgrade rows keep their keys and order values.
    const QStringList kept = {"NumericSort", "NumericSortImage", "ForcedSort"};
    for (const Case& k : cases) {
        SetUp();
        const QVector<Column> columns = ColumnsOf(live, "FtpSettings");
        for (const Column& c : columns) {
            if (checks.contains(c.name)) {
                SetLive("FtpSettings", c.name, QString::number(k.live));
                Sql(upgrade,
                    QStringLiteral("UPDATE FtpSettings SET %1 = %2").arg(c.name).arg(k.delivered));
            } else if (c.name == "NumericSortImage") {
                SetLive("FtpSettings", c.name, "'live ' || NumericSort");
            } else if (!kept.contains(c.name)) {
                SetLive("FtpSettings", c.name, "'live " + c.name + " ' || ForcedSort");
            }
        }

        const QVector<QSqlRecord> before = Rows(upgrade, "FtpSettings", "NumericSort");

        Migrate();

        const QVector<QSqlRecord> rows = Rows(upgrade, "FtpSettings", "NumericSort");
        ASSERT_EQ(rows.size(), 25);
        for (int i = 0; i < rows.size(); ++i)
            for (const Column& c : columns) {
                const QString order = before[i].value("ForcedSort").toString();
                std::string expected = ("live " + c.name + " " + order).toStdString();
                if (checks.contains(c.name)) expected = std::to_string(k.expected);
                if (kept.contains(c.name)) expected = Text(before[i].value(c.name));
                EXPECT_EQ(Text(rows[i].value(c.name)), expected)
                    << k.name << ": " << c.name.toStdString() << " of folder "
                    << order.toStdString();
            }
    }
}

TEST_F(MigrationFields, EveryCrossReferenceField) {
    const QStringList carried = {"WorkXRef", "DeptXRef"};
    const QVector<Column> columns = ColumnsOf(live, "WorkXRef");
    for (const Column& c : columns)
        if (c.name != "NumericSorter")
            SetLive("WorkXRef", c.name, "'live " + c.name + "' || NumericSorter");
    Sql(upgrade, "UPDATE WorkXRef SET WorkXRefLegalDefault = 'delivered preset'");
    const QVector<QSqlRecord> before = Rows(upgrade, "WorkXRef", "CAST(NumericSorter AS INTEGER)");

    Migrate();

    const QVector<QSqlRecord> rows = Rows(upgrade, "WorkXRef", "CAST(NumericSorter AS INTEGER)");
    ASSERT_EQ(rows.size(), 100);
    for (int i = 0; i < rows.size(); ++i)
        for (const Column& c : columns) {
            const std::string expected = carried.contains(c.name)
                                             ? ("live " + c.name + QString::number(i)).toStdString()
                                             : Text(before[i].value(c.name));
            EXPECT_EQ(Text(rows[i].value(c.name)), expected)
                << c.name.toStdString() << " of number " << i;
        }
}

TEST_F(MigrationFields, EveryWorkFilterField) {
    const QVector<Column> columns = ColumnsOf(live, "FilterDefinitions");
    ASSERT_EQ(columns.size(), 18);
    // Two live filters, every field of both unlike the table's defaults.
    Sql(live, "INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES ('1002', 'Second')");
    for (const Column& c : columns)
        if (c.name != "ForcedSort")
            SetLive("FilterDefinitions", c.name,
                    c.integer ? "1 + CAST(ForcedSort AS INTEGER) - 1001"
                              : "'" + c.name + " ' || ForcedSort");
    Sql(upgrade, "UPDATE FilterDefinitions SET FilterName = 'Delivered'");

    Migrate();

    const QVector<QSqlRecord> expected = Rows(live, "FilterDefinitions", "rowid");
    const QVector<QSqlRecord> rows = Rows(upgrade, "FilterDefinitions", "rowid");
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < rows.size(); ++i)
        for (const Column& c : columns)
            EXPECT_EQ(Text(rows[i].value(c.name)), Text(expected[i].value(c.name)))
                << c.name.toStdString() << " of filter " << i + 1;
}

} // namespace
} // namespace velmora
