#include "startup/settings_carry_back.h"

#include "support/sql_files.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Sql;
using test::SqlColumn;

// Three settings files as an undone upgrade meets them: the office's own
// (restored), the upgrade's as it put them in place (placed, where the
// migration turned the automatic import on), and the same once they were
// written to during the trial (now).
class SettingsCarryBack : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile::remove(placed);
        test::MakeSettingsFile(restored);
        Sql(restored, "UPDATE GeneralSettings SET AutoImportMode = 'N', Volume = '4'");
        Sql(restored, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Author) "
                      "VALUES ('1002', 'Smith letters', 'Smith')");
        ASSERT_TRUE(QFile::copy(restored, placed));
        Sql(placed, "UPDATE GeneralSettings SET AutoImportMode = 'Y'");
        Sql(placed, "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
    }
    // `now` as `placed` with the trial's writes made to it.
    void Write(const std::function<void(const QString&)>& writes) {
        QFile::remove(now);
        ASSERT_TRUE(QFile::copy(placed, now));
        QFile::setPermissions(now, QFile::ReadOwner | QFile::WriteOwner);
        writes(now);
    }
    QVariantList Column(const char* sql) const { return SqlColumn(restored, sql); }

    QTemporaryDir dir;
    QString restored = dir.path() + "/restored.mdb";
    QString placed = dir.path() + "/placed.mdb";
    QString now = dir.path() + "/now.mdb";
};

// Each kind of change written during the trial reaches the restored
// settings, and only it: what the upgrade itself changed (the migration's
// automatic import, the new revision) stays as the office had it.
TEST_F(SettingsCarryBack, EachChangeWrittenSinceReachesTheRestoredSettings) {
    Write([](const QString& f) {
        Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES ('5001', 'Added 1')");
        Sql(f, "UPDATE FilterDefinitions SET Author = 'Jones' WHERE FilterName = 'Smith letters'");
        Sql(f, "DELETE FROM FilterDefinitions WHERE FilterName = 'All Work'");
        Sql(f, "UPDATE GeneralSettings SET Volume = '7'");
    });
    const CarriedBack carried = CarryBackSettings(placed, now, restored);
    EXPECT_TRUE(carried.problem.isEmpty()) << carried.problem.toStdString();
    EXPECT_TRUE(carried.notCarried.isEmpty()) << carried.notCarried.join('\n').toStdString();
    EXPECT_EQ(carried.changes, 4);
    EXPECT_EQ(Column("SELECT FilterName FROM FilterDefinitions ORDER BY ForcedSort"),
              (QVariantList{"Smith letters", "Added 1"}));
    EXPECT_EQ(Column("SELECT Author FROM FilterDefinitions WHERE ForcedSort = '1002'"),
              QVariantList{"Jones"});
    EXPECT_EQ(Column("SELECT Volume || AutoImportMode FROM GeneralSettings"), QVariantList{"7N"});
    EXPECT_NE(Column("SELECT Revision FROM RevisionInfo"), QVariantList{"Revision: 5.0"});
}

// What does not fit the settings the office had is not made, and each such
// change is named; the rest is carried all the same.
TEST_F(SettingsCarryBack, WhatDoesNotFitIsNamedAndTheRestCarried) {
    struct Case {
        const char* name;
        std::function<void(const QString& placedOrNow)> layout; // both upgrade files
        std::function<void(const QString& now)> writes;
        const char* named; // how the change that does not fit is named
    };
    const Case cases[] = {
        {"a table the office's settings lack",
         [](const QString& f) { Sql(f, "CREATE TABLE Commits (n INTEGER)"); },
         [](const QString& f) { Sql(f, "INSERT INTO Commits VALUES (12)"); },
         "Commits: a row added (n 12)"},
        {"a field the office's settings lack",
         [](const QString& f) { Sql(f, "ALTER TABLE FilterDefinitions ADD COLUMN Colour TEXT"); },
         [](const QString& f) {
             Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Colour) "
                    "VALUES ('5002', 'Blue', 'blue')");
         },
         "FilterDefinitions: a row added (ForcedSort '5002', FilterName 'Blue')"},
        // The table keeps one filter: the last removal waits for the row
        // added.
        {"every row replaced by another", [](const QString&) {},
         [](const QString& f) {
             Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName) "
                    "VALUES ('1003', 'Other')");
             Sql(f, "DELETE FROM FilterDefinitions WHERE ForcedSort = '1002'");
             Sql(f, "DELETE FROM FilterDefinitions WHERE FilterName = 'All Work'");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.layout(placed);
        Write([&](const QString& f) {
            c.writes(f);
            Sql(f, "UPDATE GeneralSettings SET Volume = '9'");
        });
        if (!c.named) {
            // All carried, whatever order the table's rules need.
            const CarriedBack carried = CarryBackSettings(placed, now, restored);
            EXPECT_TRUE(carried.notCarried.isEmpty())
                << carried.notCarried.join('\n').toStdString();
            EXPECT_EQ(Column("SELECT FilterName FROM FilterDefinitions"), QVariantList{"Other"});
            EXPECT_EQ(carried.changes, 4);
        } else {
            const CarriedBack carried = CarryBackSettings(placed, now, restored);
            EXPECT_TRUE(carried.problem.isEmpty()) << carried.problem.toStdString();
            EXPECT_EQ(carried.notCarried.join('\n').toStdString(), c.named);
        }
        EXPECT_EQ(Column("SELECT Volume FROM GeneralSettings"), QVariantList{"9"});
    }
}

// A row changed since that the office's settings cannot take as it is now
// (a field they lack holds something of the user's, the row is not in them,
// or a rule of the table refuses the change) keeps its old values there,
// none of its fields carried alone, and is named; the rest is carried.
TEST_F(SettingsCarryBack, AChangedRowThatDoesNotFitIsNamedAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const QString& placed)> layout;
        const char* change; // run on `now`
        const char* named;
    };
    const Case cases[] = {
        {"a field they lack, changed beside one they have",
         [](const QString& f) { Sql(f, "ALTER TABLE FilterDefinitions ADD COLUMN Colour TEXT"); },
         "UPDATE FilterDefinitions SET Colour = 'blue', Author = 'Jones' "
         "WHERE ForcedSort = '1002'",
         "FilterDefinitions: a row changed (ForcedSort '1002', FilterName 'Smith letters')"},
        // The upgrade's migration added the row.
        {"a row they lack",
         [](const QString& f) {
             Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Author) "
                    "VALUES ('1003', 'Migrated', 'Smith')");
         },
         "UPDATE FilterDefinitions SET Author = 'Jones' WHERE ForcedSort = '1003'",
         "FilterDefinitions: a row changed (ForcedSort '1003', FilterName 'Migrated')"},
        // The upgrade's migration removed a filter the office has, whose
        // name the change takes: unique in the office's table.
        {"a rule of the table refusing it",
         [](const QString& f) {
             Sql(f, "DELETE FROM FilterDefinitions WHERE ForcedSort = '1004'");
         },
         "UPDATE FilterDefinitions SET FilterName = 'Old letters', Author = 'Jones' "
         "WHERE ForcedSort = '1002'",
         "FilterDefinitions: a row changed (ForcedSort '1002', FilterName 'Old letters')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const QString& f : {restored, placed})
            Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName) "
                   "VALUES ('1004', 'Old letters')");
        c.layout(placed);
        Write([&](const QString& f) {
            Sql(f, c.change);
            Sql(f, "UPDATE GeneralSettings SET Volume = '9'");
        });
        const QString before = test::Dump(restored);
        const CarriedBack carried = CarryBackSettings(placed, now, restored);
        EXPECT_TRUE(carried.problem.isEmpty()) << carried.problem.toStdString();
        EXPECT_EQ(carried.notCarried.join('\n').toStdString(), c.named);
        EXPECT_EQ(carried.changes, 1);
        EXPECT_EQ(Column("SELECT Volume FROM GeneralSettings"), QVariantList{"9"});
        Sql(restored, "UPDATE GeneralSettings SET Volume = '4'");
        EXPECT_EQ(test::Dump(restored).toStdString(), before.toStdString());
    }
}

// The upgrade's settings add fields with defaults the office's settings
// lack: a row another program added or changed without writing them holds
// only what the columns give every row, which is not the user's data, and
// is carried; a row that holds something else there is named, and only it.
TEST_F(SettingsCarryBack, AFieldHoldingOnlyItsDefaultIsNotTheUsers) {
    Sql(placed, "ALTER TABLE FilterDefinitions ADD COLUMN Shared TEXT NOT NULL DEFAULT 'N'");
    Sql(placed, "ALTER TABLE FilterDefinitions ADD COLUMN Uses INTEGER DEFAULT '0'");
    Sql(placed, "ALTER TABLE FilterDefinitions ADD COLUMN Note TEXT");
    Write([](const QString& f) {
        for (int n = 1; n <= 3; ++n)
            Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName) VALUES (?, ?)",
                {QString::number(5000 + n), QStringLiteral("Added %1").arg(n)});
        Sql(f, "UPDATE FilterDefinitions SET Author = 'Jones' WHERE ForcedSort = '1002'");
        Sql(f, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Shared) "
               "VALUES ('5009', 'Shared one', 'Y')");
        Sql(f, "UPDATE FilterDefinitions SET Uses = 3 WHERE FilterName = 'All Work'");
    });
    const CarriedBack carried = CarryBackSettings(placed, now, restored);
    EXPECT_TRUE(carried.problem.isEmpty()) << carried.problem.toStdString();
    EXPECT_EQ(carried.notCarried.join('\n').toStdString(),
              "FilterDefinitions: a row changed (ForcedSort '1001', FilterName 'All Work')\n"
              "FilterDefinitions: a row added (ForcedSort '5009', FilterName 'Shared one')");
    EXPECT_EQ(carried.changes, 4);
    EXPECT_EQ(Column("SELECT FilterName FROM FilterDefinitions WHERE ForcedSort > '5000' "
                     "ORDER BY ForcedSort"),
              (QVariantList{"Added 1", "Added 2", "Added 3"}));
    EXPECT_EQ(Column("SELECT Author FROM FilterDefinitions WHERE ForcedSort = '1002'"),
              QVariantList{"Jones"});
}

// Nothing written since: nothing carried, nothing to name, the restored
// settings unchanged.
TEST_F(SettingsCarryBack, NothingWrittenSinceChangesNothing) {
    Write([](const QString&) {});
    const QByteArray before = test::Digest(restored);
    const CarriedBack carried = CarryBackSettings(placed, now, restored);
    EXPECT_EQ(carried.changes, 0);
    EXPECT_TRUE(carried.notCarried.isEmpty());
    EXPECT_TRUE(carried.problem.isEmpty());
    EXPECT_EQ(test::Digest(restored), before);
}

} // namespace
} // namespace velmora
