/*
 * Tests how the settings of a live database are carried into a newly delivered one. A test first
 * changes the two databases with SQL, then runs the migration, then reads the result back from the
 * delivered file; the live file serves only as a source. Both paths, `live` and `upgrade`, are
 * shared state from the fixture, so a test that loops over cases calls SetUp() at the head of each
 * pass, before it changes anything. Most tests go through Migrate(), which adds checks of its own
 * around the call. The first tests cover the general settings row, the middle ones unusable or
 * refusing databases, and the last ones the FTP, author, cross reference and filter tables.
 */
#include "bootstrap/common/settings_migration.h"

#include "migration_pair.h"

#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Sql;

// A live and a delivered database, both made from the shipped one; every
// test checks that the live file is left byte for byte as it was.
class SettingsMigration : public test::MigrationPair {
  protected:
    // Compares digests of the live file from before and after the call, so a test must finish its
    // changes to `live` first. It also checks that no working file stays behind in the Upgrade
    // folder, whether the migration succeeded or not. These are EXPECT checks, so the result still
    // reaches the caller when one fails.
    MigrationResult Migrate() {
        const QByteArray before = test::Digest(live);
        const MigrationResult result = MigrateSettingsDatabase(live, upgrade);
        EXPECT_EQ(test::Digest(live), before);
        EXPECT_FALSE(QFile::exists(drive.ProgramFolder() + "/Upgrade/.Velmora.mdb.migrating"));
        return result;
    }

    // The field name is put into the statement as text because SQL cannot bind a column name as a
    // parameter. Only the row with the lowest rowid is read.
    QVariant Upgraded(const QString& field) {
        return Sql(
            upgrade,
            QStringLiteral("SELECT %1 FROM GeneralSettings ORDER BY rowid LIMIT 1").arg(field));
    }
    // There is no WHERE, so the value goes into all rows the live table has at that moment. The
    // value itself is bound, so a null QVariant arrives as SQL NULL and quotes need no escaping.
    void SetLive(const QString& field, const QVariant& value) {
        Sql(live, QStringLiteral("UPDATE GeneralSettings SET %1 = ?").arg(field), {value});
    }
};

// Ties the migration's field list to the schema text. A field counts as found only when a line
// starts with two spaces, the name and then TEXT or INTEGER, so a change of indentation in
// schema.sql fails this test too.
TEST_F(SettingsMigration, TheFieldTableNamesOnlyFieldsOfTheSchema) {
    QFile schema(VELMORA_SOURCE_DIR "/assets/sql/schema.sql");
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(schema.readAll());
    const auto fields = GeneralSettingsMigrationFields();
    // The count catches a field dropped from the list, which the loop below cannot notice because
    // it only looks at the fields still there.
    EXPECT_EQ(fields.size(), 134);
    for (const MigrationField& f : fields)
        EXPECT_TRUE(text.contains(QRegularExpression("\\n  " + f.name + " (TEXT|INTEGER)")))
            << f.name.toStdString();
}

TEST_F(SettingsMigration, CarriesTheLiveValuesOver) {
    SetLive("Volume", "7");
    SetLive("EmailTo", "office@example.org");
    SetLive("UseTreadwire", 1);
    // A typed but null QVariant is stored as NULL. The check at the end shows that NULL is carried
    // as NULL and does not turn into an empty string.
    SetLive("SubjectHeading", QVariant(QMetaType(QMetaType::QString)));
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Upgraded("Volume").toString(), "7");
    EXPECT_EQ(Upgraded("EmailTo").toString(), "office@example.org");
    EXPECT_EQ(Upgraded("UseTreadwire").toInt(), 1);
    EXPECT_TRUE(Upgraded("SubjectHeading").isNull());
}

// The old column DeleteCompletedFiles feeds DeleteCompletedFilesPool1 only when the live table
// lacks the newer column. With the old one alone its 7 arrives; with both, the newer 3 wins; with
// neither, the delivered 9 stays.
TEST_F(SettingsMigration, TheLegacyDeleteCompletedFilesField) {
    struct Case {
        bool hasLegacy;
        bool hasPool1;
        QString expected;
    };
    const Case cases[] = {{true, false, "7"}, {true, true, "3"}, {false, false, "9"}};
    for (const Case& c : cases) {
        // GoogleTest has already called SetUp() once for the test; calling it again gives this
        // case a fresh pair. Without it the column dropped in the first case would still be gone
        // when the second case sets it.
        SetUp();
        Sql(upgrade, "UPDATE GeneralSettings SET DeleteCompletedFilesPool1 = '9'");
        if (c.hasLegacy) {
            Sql(live, "ALTER TABLE GeneralSettings ADD COLUMN DeleteCompletedFiles TEXT");
            SetLive("DeleteCompletedFiles", "7");
        }
        if (c.hasPool1)
            SetLive("DeleteCompletedFilesPool1", "3");
        else
            Sql(live, "ALTER TABLE GeneralSettings DROP COLUMN DeleteCompletedFilesPool1");
        ASSERT_TRUE(Migrate().ok);
        EXPECT_EQ(Upgraded("DeleteCompletedFilesPool1").toString(), c.expected)
            << c.hasLegacy << c.hasPool1;
    }
}

// The comparison is case-sensitive: a path ending in wavImport becomes ImportQueue, while the same
// path with WavImport stays. Other folders and the empty string pass through unchanged.
TEST_F(SettingsMigration, TheOldImportFolderMovesOnlyWhenSpelledExactly) {
    const QString install = "c:\\Kelmor\\Velmora";
    const std::pair<QVariant, QVariant> cases[] = {
        {install + "\\Files\\wavImport", install + "\\Files\\ImportQueue"},
        {install + "\\Files\\WavImport", install + "\\Files\\WavImport"},
        {"d:\\Other", "d:\\Other"},
        {"", ""},
    };
    for (const auto& [value, expected] : cases) {
        SetUp();
        SetLive("WavQueuePath", value);
        ASSERT_TRUE(Migrate().ok);
        EXPECT_EQ(Upgraded("WavQueuePath"), expected) << value.toString().toStdString();
    }
}

// The limit works on the number at the start of the text: 61x and a 75 after a space both become
// 60, while abc has no such number and is kept as it is. NULL becomes 60, but an empty string
// stays empty.
TEST_F(SettingsMigration, TheAlertIntervalIsAtMostSixty) {
    const QVariant null(QMetaType(QMetaType::QString));
    const std::pair<QVariant, QString> cases[] = {
        {"90", "60"}, {"60", "60"}, {"abc", "abc"}, {"61x", "60"},
        {null, "60"}, {"5", "5"},   {"", ""},       {" 75", "60"},
    };
    for (const auto& [value, expected] : cases) {
        SetUp();
        SetLive("NewDictationAlertInterval", value);
        ASSERT_TRUE(Migrate().ok);
        EXPECT_EQ(Upgraded("NewDictationAlertInterval").toString(), expected)
            << value.toString().toStdString();
        // toString() gives an empty string for NULL as well, so the case with the empty value
        // needs this check to tell the two apart.
        EXPECT_FALSE(Upgraded("NewDictationAlertInterval").isNull());
    }
}

// These two fields end with fixed values whatever the live row says: N turns into Y and 1 into 0.
TEST_F(SettingsMigration, TheForcedModes) {
    SetLive("AutoImportMode", "N");
    SetLive("AutoRefreshMode", 1);
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Upgraded("AutoImportMode").toString(), "Y");
    EXPECT_EQ(Upgraded("AutoRefreshMode").toInt(), 0);
}

// When the live table has no such column, the field gets its preset first value, not the delivered
// one: Volume becomes 50000 although the delivered row was changed beforehand. AutoBackspace has
// no preset, so the delivered text remains.
TEST_F(SettingsMigration, AFieldTheLiveDatabaseLacksTakesTheValueWrittenFirst) {
    struct Case {
        QString field;
        QString expected;
    };
    const Case cases[] = {
        {"Ew2QueuePath", "c:\\Kelmor\\Velmora\\Files\\eW2Queue"},
        {"FaciaImagePointer", "1"},
        {"PriorityWidthQ", "375"},
        {"Volume", "50000"},
        {"AutoBackspace", "upgrade's own"},
    };
    for (const Case& c : cases) {
        SetUp();
        // The delivered row is given a text that differs from the presets, so the result shows
        // which of the two sources was used. The doubled quote is SQL's way of writing one quote
        // inside a string.
        Sql(upgrade,
            QStringLiteral("UPDATE GeneralSettings SET %1 = 'upgrade''s own'").arg(c.field));
        Sql(live, QStringLiteral("ALTER TABLE GeneralSettings DROP COLUMN %1").arg(c.field));
        ASSERT_TRUE(Migrate().ok);
        EXPECT_EQ(Upgraded(c.field).toString(), c.expected) << c.field.toStdString();
    }
    // The missing column is what brings in the preset, not a missing value: here the column exists
    // and holds an empty string, and that empty string is carried over.
    SetUp();
    SetLive("Ew2QueuePath", "");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Upgraded("Ew2QueuePath").toString(), "");
    EXPECT_FALSE(Upgraded("Ew2QueuePath").isNull());
}

// Covers two kinds of field that are left alone: one the live table does not have, and
// LengthNameWidthI, which both tables have but which is not carried, so the delivered 77 stays
// although the live row says 88.
TEST_F(SettingsMigration, AFieldOnlyTheUpgradeHasKeepsItsValue) {
    Sql(upgrade, "ALTER TABLE GeneralSettings ADD COLUMN BrandNewSetting TEXT DEFAULT 'new'");
    Sql(upgrade, "UPDATE GeneralSettings SET LengthNameWidthI = '77'");
    SetLive("LengthNameWidthI", "88");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Upgraded("BrandNewSetting").toString(), "new");
    EXPECT_EQ(Upgraded("LengthNameWidthI").toString(), "77");
}

TEST_F(SettingsMigration, OnlyTheFirstLiveRowCounts) {
    // Must come before the INSERT, since SetLive() would otherwise write 7 into the second row too
    // and the test could no longer tell the rows apart.
    SetLive("Volume", "7");
    Sql(live, "INSERT INTO GeneralSettings (Volume) VALUES ('3')");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Upgraded("Volume").toString(), "7");
}

// With no general settings row to update, the migration adds none and still succeeds. The changed
// cross reference shows that the work goes on to the other tables.
TEST_F(SettingsMigration, AnUpgradeTableWithoutRowsStillGetsTheOtherTables) {
    Sql(upgrade, "DELETE FROM GeneralSettings");
    Sql(live, "UPDATE WorkXRef SET WorkXRef = 'Letters' WHERE NumericSorter = '1'");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Sql(upgrade, "SELECT count(*) FROM GeneralSettings").toInt(), 0);
    EXPECT_EQ(Sql(upgrade, "SELECT WorkXRef FROM WorkXRef WHERE NumericSorter = '1'").toString(),
              "Letters");
}

// Live settings missing, or without their settings table: nothing there to
// carry, so the delivered row takes the values written first (a field with
// none keeps the delivered value) and the other live tables are carried.
// Live settings that cannot be read are refused, the delivery left as it
// arrived: their values would be lost unseen.
TEST_F(SettingsMigration, LiveSettingsWithNothingToCarryGiveTheValuesWrittenFirst) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        bool carried; // the live cross references reach the delivery
        QString refused;
    };
    const Case cases[] = {
        {"missing", [&] { QFile::remove(live); }, false, QString()},
        {"no settings table", [&] { Sql(live, "DROP TABLE GeneralSettings"); }, true, QString()},
        {"an empty file", [&] { test::WriteOldFile(live, ""); }, false, QString()},
        {"text", [&] { test::WriteOldFile(live, "not a database, but the settings of somebody"); },
         false, "the live settings database cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Marks the live cross references before the file is spoiled. Whether this word turns up
        // in the delivery later tells if the other live tables were read.
        Sql(live, "UPDATE WorkXRef SET WorkXRef = 'Letters' WHERE NumericSorter = '1'");
        // Each of these values differs from what is expected afterwards, except AutoBackspace,
        // which has no first value and has to survive. The interval shows that the preset replaces
        // the delivered value and is not just the limit at work: 90 becomes 30, not 60.
        Sql(upgrade, "UPDATE GeneralSettings SET Volume = '7', AutoImportMode = 'N', "
                     "Ew2QueuePath = 'x', NewDictationAlertInterval = '90', "
                     "AutoBackspace = 'upgrade''s own'");
        c.spoil();
        // Taken after the spoiling, because one case removes the file. The migration must not
        // create a live database that was not there, which opening an SQLite file for writing can
        // do.
        const bool existed = QFile::exists(live);
        const QByteArray liveBefore = existed ? test::Digest(live) : QByteArray();
        const QByteArray before = test::Digest(upgrade);
        // Called directly and not through Migrate(), since the live file may be absent and its
        // digest is then not to be taken. The checks Migrate() would make are repeated here.
        const MigrationResult result = MigrateSettingsDatabase(live, upgrade);
        EXPECT_EQ(QFile::exists(live), existed);
        if (existed) EXPECT_EQ(test::Digest(live), liveBefore);
        // The refused case ends here: the delivered file must match its digest from before the
        // call, so none of the values expected below apply to it.
        if (!c.refused.isEmpty()) {
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.error.startsWith(c.refused)) << result.error.toStdString();
            EXPECT_EQ(test::Digest(upgrade), before);
            continue;
        }
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(Upgraded("Volume").toString(), "50000");
        EXPECT_EQ(Upgraded("AutoImportMode").toString(), "Y");
        EXPECT_EQ(Upgraded("Ew2QueuePath").toString(), "c:\\Kelmor\\Velmora\\Files\\eW2Queue");
        EXPECT_EQ(Upgraded("NewDictationAlertInterval").toString(), "30");
        EXPECT_EQ(Upgraded("AutoBackspace").toString(), "upgrade's own");
        EXPECT_EQ(
            Sql(upgrade, "SELECT WorkXRef FROM WorkXRef WHERE NumericSorter = '1'").toString() ==
                "Letters",
            c.carried);
        EXPECT_FALSE(QFile::exists(drive.ProgramFolder() + "/Upgrade/.Velmora.mdb.migrating"));
    }
}

// A failure that is not a refused value (here a trigger of the delivered
// database that cannot run at all) ends the work.
TEST_F(SettingsMigration, AFailureHalfWayRollsEverythingBack) {
    SetLive("Volume", "7");
    // SQLite accepts a trigger that names a table which does not exist and reports the error only
    // when the trigger fires. The first update of WorkXRef therefore fails, and the message
    // contains the table name the test looks for.
    Sql(upgrade, "CREATE TRIGGER Refuse BEFORE UPDATE ON WorkXRef "
                 "BEGIN INSERT INTO refused VALUES (1); END");
    const QByteArray before = test::Digest(upgrade);
    const MigrationResult result = Migrate();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("refused")) << result.error.toStdString();
    // An equal digest means that nothing written before the failure was kept, the changed Volume
    // included.
    EXPECT_EQ(test::Digest(upgrade), before);
}

// A value the delivered database refuses costs that value only: the field
// keeps what the delivered database holds (for a general setting, the value
// written first), everything else is carried over, and the value is listed.
TEST_F(SettingsMigration, OneRefusedValueCostsThatValueOnly) {
    struct Case {
        const char* what;
        std::function<void()> make;
        QString check;    // a query on the delivered database after the migration
        QString expected; // its answer
        QString listed;   // the start of the one sentence that lists the value
    };
    // An older live layout, without the rules of today's filter table.
    const auto looseFilters = [this] {
        Sql(live, "DROP TRIGGER FilterDefinitionsKeepOne");
        Sql(live, "ALTER TABLE FilterDefinitions RENAME TO OldFilters");
        // The columns carry no constraints, so a NULL priority or name can be stored here and
        // first meets resistance in the delivered table.
        Sql(live, "CREATE TABLE FilterDefinitions (ForcedSort TEXT, FilterName TEXT, Priority "
                  "INTEGER, SavedOnly INTEGER, ExcAsgAny INTEGER, Author TEXT, AuthorID TEXT, "
                  "Work TEXT, Department TEXT, Subject TEXT, Saved TEXT, Secretary TEXT, "
                  "FilterPoolPathChoice TEXT, RecordedFrom TEXT, RecordedTo TEXT, SystemID TEXT, "
                  "FilterPoolEqChoice TEXT, Length TEXT)");
        // The INSERT names no target columns, so the SELECT list has to keep the same order as the
        // CREATE TABLE above.
        Sql(live, "INSERT INTO FilterDefinitions SELECT ForcedSort, FilterName, Priority, "
                  "SavedOnly, ExcAsgAny, Author, AuthorID, Work, Department, Subject, Saved, "
                  "Secretary, FilterPoolPathChoice, RecordedFrom, RecordedTo, SystemID, "
                  "FilterPoolEqChoice, Length FROM OldFilters");
        Sql(live, "DROP TABLE OldFilters");
    };
    // What is lost depends on the value. A filter without priority still arrives, with 0 in its
    // place: Smith/011 reads as priority 0, then 1 and 1 for the two flags. A filter without a
    // name is dropped as a whole, while the next one, 1003, still arrives.
    const Case cases[] = {
        {"a filter with no priority",
         [&] {
             looseFilters();
             Sql(live, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Priority, "
                       "SavedOnly, ExcAsgAny, Author, RecordedFrom) VALUES "
                       "('1002', 'Smith', NULL, 1, 1, 'Smith', '01/02/2024')");
         },
         "SELECT FilterName || '/' || Priority || SavedOnly || ExcAsgAny || '/' || Author || '/' "
         "|| RecordedFrom FROM FilterDefinitions WHERE ForcedSort = '1002'",
         "Smith/011/Smith/01/02/2024", "Priority of the work filter \"Smith\""},
        {"a filter with no name",
         [&] {
             looseFilters();
             Sql(live, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Priority, "
                       "SavedOnly, ExcAsgAny) VALUES ('1002', NULL, 0, 0, 0), "
                       "('1003', 'Jones', 0, 0, 0)");
         },
         "SELECT group_concat(ForcedSort || FilterName, ',') FROM "
         "(SELECT * FROM FilterDefinitions ORDER BY rowid)",
         "1001All Work,1003Jones", "the work filter \"\" was not carried over"},
        {"a general setting",
         [&] {
             SetLive("Volume", "7");
             SetLive("Speed", "3");
             // The trigger refuses only the value 7, so the fallback to 50000 can still be
             // written. Speed shows that the neighbouring field of the same row is not affected.
             Sql(upgrade, "CREATE TRIGGER Refuse BEFORE UPDATE OF Volume ON GeneralSettings "
                          "WHEN NEW.Volume = '7' BEGIN SELECT RAISE(ABORT, 'refused'); END");
         },
         "SELECT Volume || '/' || Speed FROM GeneralSettings", "50000/3",
         "Volume of the general settings"},
        {"an author profile field",
         [&] {
             Sql(live, "UPDATE ImportAuthors SET AuthorLastName = 'Live', Secretary = 'Ann' "
                       "WHERE NumericSorter = 2");
             // Only Ann is refused. The last name of the same profile goes over, and Secretary
             // keeps the delivered 0.
             Sql(upgrade, "CREATE TRIGGER Refuse BEFORE UPDATE OF Secretary ON ImportAuthors "
                          "WHEN NEW.Secretary = 'Ann' BEGIN SELECT RAISE(ABORT, 'refused'); END");
         },
         "SELECT AuthorLastName || '/' || Secretary FROM ImportAuthors WHERE NumericSorter = 2",
         "Live/0", "Secretary of author profile 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // A value unrelated to the refused one, set in all cases and checked at the end to show
        // that the rest was carried.
        SetLive("EmailTo", "office@example.org");
        c.make();
        const MigrationResult result = Migrate();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(Sql(upgrade, c.check).toString(), c.expected);
        // Exactly one entry is required, so a refused value may not be listed twice nor bring
        // further entries with it. This is an ASSERT because the next line reads the first entry.
        ASSERT_EQ(result.skipped.size(), 1) << result.skipped.join('\n').toStdString();
        EXPECT_TRUE(result.skipped[0].startsWith(c.listed)) << result.skipped[0].toStdString();
        // The rest went over.
        EXPECT_EQ(Upgraded("EmailTo").toString(), "office@example.org");
    }
}

// A delivered file that is not a readable settings database cannot take the
// settings: refused, and left as it arrived.
TEST_F(SettingsMigration, AnUnreadableDeliveredDatabaseIsRefused) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString told;
    };
    // An empty file counts as a valid database without tables in SQLite, so it is refused for a
    // missing table and not for being unreadable. The damaged file has an empty `told`, which any
    // message contains; for that case only the common start of the message is checked.
    const Case cases[] = {
        {"text", [&] { test::WriteOldFile(upgrade, "not a database"); },
         "cannot be opened as a settings database"},
        {"an empty file", [&] { test::WriteOldFile(upgrade, ""); }, "has no table"},
        {"damaged pages",
         [&] {
             // The first 4096 bytes stay intact, so the file still begins like a database and the
             // damage lies further in. The QFile closes when the lambda ends, before the digest is
             // taken. A failing ASSERT in here leaves only the lambda, not the test.
             QFile f(upgrade);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(4096);
             f.write(QByteArray(f.size() - 4096, '\xA5'));
         },
         ""},
        {"a table missing", [&] { Sql(upgrade, "DROP TABLE WorkXRef"); }, "has no table WorkXRef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.spoil();
        const QByteArray before = test::Digest(upgrade);
        const MigrationResult result = Migrate();
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.startsWith("the delivered settings database "))
            << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(c.told)) << result.error.toStdString();
        EXPECT_EQ(test::Digest(upgrade), before);
    }
}

// --- The other four tables ---------------------------------------------------

QString FtpName(const QString& path, int order) {
    // ForcedSort holds its number as text, hence the conversion before binding.
    return Sql(path, "SELECT FtpServerName FROM FtpSettings WHERE ForcedSort = ?",
               {QString::number(order)})
        .toString();
}

// A name starting with exactly Ftp, in this spelling, is emptied: Ftp7 and Ftp itself. FTP Smith
// and ftp1 differ in case and are kept, as is Fp, which is too short to match.
TEST_F(SettingsMigration, FtpNamesBeginningWithFtpArriveEmpty) {
    const std::pair<QString, QString> cases[] = {
        {"Ftp7", ""}, {"Ftp", ""}, {"FTP Smith", "FTP Smith"}, {"ftp1", "ftp1"},
        {"Fp", "Fp"}, {"", ""},    {"Office", "Office"},
    };
    int order = 10;
    for (const auto& [name, expected] : cases)
        Sql(live, "UPDATE FtpSettings SET FtpServerName = ? WHERE ForcedSort = ?",
            {name, QString::number(order++)});
    ASSERT_TRUE(Migrate().ok);
    // The seven names were given to the profiles with order values 10 to 16, so counting starts at
    // 10 again to meet them in the same sequence.
    order = 10;
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(FtpName(upgrade, order++), expected) << name.toStdString();
}

TEST_F(SettingsMigration, FtpProfilesAreMatchedByTheirOrderValue) {
    // The live profiles 1 and 2 have swapped places; the upgrade rows keep
    // their keys and order values.
    Sql(live, "UPDATE FtpSettings SET ForcedSort = '99' WHERE NumericSort = 1");
    // Profile 1 was parked on 99 above, so the two never hold the same order value during the
    // swap. Afterwards profile 2 holds 10 and profile 1 holds 11.
    Sql(live, "UPDATE FtpSettings SET ForcedSort = '10', FtpServerName = 'Second', "
              "FtpServerPassword = 'enc1:secret', FtpPassiveModeCheck = 0 WHERE NumericSort = 2");
    Sql(live, "UPDATE FtpSettings SET ForcedSort = '11', FtpServerName = 'First' "
              "WHERE NumericSort = 1");
    // Joins the three key columns of all rows into one string, so a single comparison shows that
    // no key changed and no row was added, removed or moved.
    const QString keys = "SELECT group_concat(NumericSort || '/' || NumericSortImage || '/' || "
                         "ForcedSort, ',') FROM (SELECT * FROM FtpSettings ORDER BY rowid)";
    const QString keysBefore = Sql(upgrade, keys).toString();
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Sql(upgrade, keys).toString(), keysBefore);
    EXPECT_EQ(FtpName(upgrade, 10), "Second");
    EXPECT_EQ(FtpName(upgrade, 11), "First");
    EXPECT_EQ(Sql(upgrade, "SELECT FtpServerPassword FROM FtpSettings WHERE ForcedSort = '10'"),
              QVariant("enc1:secret"));
    // The 0 was set on live profile 2, so finding it at order value 10 shows that the row was
    // matched by ForcedSort and not by NumericSort.
    EXPECT_EQ(
        Sql(upgrade, "SELECT FtpPassiveModeCheck FROM FtpSettings WHERE ForcedSort = '10'").toInt(),
        0);
    EXPECT_EQ(
        Sql(upgrade, "SELECT FtpPassiveModeCheck FROM FtpSettings WHERE ForcedSort = '11'").toInt(),
        1);
}

// Order value 20 has no live partner, so that delivered row keeps its name and its empty password.
// The live row now at 99 finds no delivered row and is left out. Profile 19 is the counter-check
// that matching still works beside it.
TEST_F(SettingsMigration, AnOrderValueNoLiveProfileHoldsLeavesTheUpgradeRowAlone) {
    Sql(live, "UPDATE FtpSettings SET ForcedSort = '99', FtpServerName = 'Orphan', "
              "FtpServerPassword = 'enc1:orphan' WHERE ForcedSort = '20'");
    Sql(live, "UPDATE FtpSettings SET FtpServerName = 'Before', FtpServerPassword = 'enc1:x' "
              "WHERE ForcedSort = '19'");
    Sql(upgrade, "UPDATE FtpSettings SET FtpServerName = 'Shipped', FtpServerPassword = '' "
                 "WHERE ForcedSort = '20'");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(FtpName(upgrade, 20), "Shipped");
    EXPECT_EQ(Sql(upgrade, "SELECT FtpServerPassword FROM FtpSettings WHERE ForcedSort = '20'")
                  .toString(),
              "");
    EXPECT_EQ(FtpName(upgrade, 19), "Before");
    EXPECT_EQ(
        Sql(upgrade, "SELECT count(*) FROM FtpSettings WHERE FtpServerName = 'Orphan'").toInt(), 0);
}

TEST_F(SettingsMigration, AnUpgradeFtpTableOfFewerRows) {
    // The cast makes this a comparison of numbers, not of text. The rows with order values 10 to
    // 20 remain, which gives the 11 counted below; the live profiles above 20 are not added.
    Sql(upgrade, "DELETE FROM FtpSettings WHERE CAST(ForcedSort AS INTEGER) > 20");
    Sql(live, "UPDATE FtpSettings SET FtpServerName = 'Name ' || ForcedSort");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Sql(upgrade, "SELECT count(*) FROM FtpSettings").toInt(), 11);
    EXPECT_EQ(FtpName(upgrade, 20), "Name 20");
}

TEST_F(SettingsMigration, AuthorProfilesGoOverByPosition) {
    // Fewer live rows: the others stay as delivered.
    Sql(live, "DELETE FROM ImportAuthors WHERE NumericSorter > 3");
    Sql(live, "UPDATE ImportAuthors SET AuthorLastName = 'Live' || NumericSorter");
    // Both sides get names that tell their origin and position, so the results show where a row
    // came from: 3 must be Live3, and 4, which no longer exists in the live table, Delivered4.
    Sql(upgrade, "UPDATE ImportAuthors SET AuthorLastName = 'Delivered' || NumericSorter");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Sql(upgrade, "SELECT count(*) FROM ImportAuthors").toInt(), 26);
    EXPECT_EQ(
        Sql(upgrade, "SELECT AuthorLastName FROM ImportAuthors WHERE NumericSorter = 3").toString(),
        "Live3");
    EXPECT_EQ(
        Sql(upgrade, "SELECT AuthorLastName FROM ImportAuthors WHERE NumericSorter = 4").toString(),
        "Delivered4");

    // More live rows: the surplus is not carried, no row is added.
    SetUp();
    Sql(upgrade, "DELETE FROM ImportAuthors WHERE NumericSorter > 2");
    Sql(live, "UPDATE ImportAuthors SET AuthorLastName = 'Live' || NumericSorter");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Sql(upgrade, "SELECT count(*) FROM ImportAuthors").toInt(), 2);
    EXPECT_EQ(Sql(upgrade, "SELECT group_concat(NumericSorter || AuthorLastName, ',') FROM "
                           "(SELECT * FROM ImportAuthors ORDER BY NumericSorter)")
                  .toString(),
              "1Live1,2Live2");
}

TEST_F(SettingsMigration, CrossReferencesKeepTheDeliveredPresets) {
    // WorkXRef and DeptXRef come from the live table, while WorkXRefLegalDefault stays as
    // delivered. Values built from the row's own number would expose a row that received its
    // neighbour's texts.
    Sql(live, "UPDATE WorkXRef SET WorkXRef = 'W' || NumericSorter, DeptXRef = 'D' || "
              "NumericSorter, WorkXRefLegalDefault = 'live preset'");
    Sql(upgrade, "UPDATE WorkXRef SET WorkXRefLegalDefault = 'new preset'");
    ASSERT_TRUE(Migrate().ok);
    // Counts the rows in which all three columns are right at once, so one wrong value in any of
    // the 100 rows lowers the number.
    EXPECT_EQ(Sql(upgrade, "SELECT count(*) FROM WorkXRef WHERE WorkXRef = 'W' || NumericSorter "
                           "AND DeptXRef = 'D' || NumericSorter AND WorkXRefLegalDefault = "
                           "'new preset'")
                  .toInt(),
              100);
}

// The filters are replaced as a whole and not merged: the renamed delivered filter disappears, and
// the two live ones arrive in their order.
TEST_F(SettingsMigration, TheLiveFiltersReplaceTheDeliveredOnes) {
    Sql(live, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Author) "
              "VALUES ('1002', 'Smith only', 'Smith')");
    Sql(upgrade, "UPDATE FilterDefinitions SET FilterName = 'New default'");
    ASSERT_TRUE(Migrate().ok);
    EXPECT_EQ(Sql(upgrade, "SELECT group_concat(ForcedSort || FilterName, ',') FROM "
                           "(SELECT * FROM FilterDefinitions ORDER BY rowid)")
                  .toString(),
              "1001All Work,1002Smith only");
    EXPECT_EQ(
        Sql(upgrade, "SELECT Author FROM FilterDefinitions WHERE ForcedSort = '1002'").toString(),
        "Smith");
    // The rule that the table never becomes empty is back in place.
    EXPECT_EQ(Sql(upgrade, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                           "name = 'FilterDefinitionsKeepOne'")
                  .toInt(),
              1);
}

TEST_F(SettingsMigration, EmptyLiveFiltersLeaveTheDeliveredOnes) {
    // The trigger keeps the last filter from being deleted, so it has to go before the live table
    // can be emptied.
    Sql(live, "DROP TRIGGER FilterDefinitionsKeepOne");
    Sql(live, "DELETE FROM FilterDefinitions");
    Sql(upgrade, "UPDATE FilterDefinitions SET FilterName = 'New default'");
    ASSERT_TRUE(Migrate().ok);
    // Without live filters nothing is replaced, as the delivered table would otherwise end up
    // empty.
    EXPECT_EQ(Sql(upgrade, "SELECT group_concat(FilterName) FROM FilterDefinitions").toString(),
              "New default");
}

} // namespace
} // namespace velmora
