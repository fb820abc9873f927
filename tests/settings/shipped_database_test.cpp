// The shipped database as the build makes it, and the live file made from it.

#include "settings/general_settings.h"
#include "settings_fixture.h"

#include <QFile>
#include <QSet>

using namespace velmora;
using namespace velmora::test;

namespace {

// Pins down the contents of the shipped database and the rules for making a live file from it. The
// fixture has already created and opened such a live file, so the content tests simply walk its
// tables through views. The later tests call CreateFromShipped and Open on further paths in the
// temporary drive to cover an existing target, a missing source and an unreadable file.
class ShippedDatabase : public SettingsFixture {};

TEST_F(ShippedDatabase, HasTheTablesRowsAndFields) {
    struct Case {
        SettingsTable table;
        int rows;
        int fields;
    };
    // Each entry gives the table, its row count and its column count. A change to the shipped
    // schema or its rows has to be matched here.
    const Case cases[] = {
        {SettingsTable::GeneralSettings, 1, 135}, {SettingsTable::FilterDefinitions, 1, 18},
        {SettingsTable::WorkXRef, 100, 9},        {SettingsTable::FtpSettings, 25, 13},
        {SettingsTable::ImportAuthors, 26, 9},    {SettingsTable::RevisionInfo, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(TableName(c.table)));
        SettingsView view(*db_, c.table);
        ASSERT_TRUE(view.Open());
        EXPECT_EQ(view.RecordCount(), c.rows);
        EXPECT_EQ(view.Columns().size(), c.fields);
    }
}

TEST_F(ShippedDatabase, SettingsRowHasEveryFieldOfTheRecord) {
    const QStringList columns = db_->Columns(SettingsTable::GeneralSettings);
    const QStringList fields = GeneralSettings::FieldNames();
    // Compared as sets because the column order may differ from the order of the record's fields.
    // A name missing on either side fails the test.
    EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()),
              QSet<QString>(fields.begin(), fields.end()));
}

TEST_F(ShippedDatabase, ShippedSettingsNeedNoStartupCorrection) {
    GeneralSettings s;
    ASSERT_TRUE(s.Load(*db_));
    // The checks run on a copy, so every field can be compared with the value as loaded. Any
    // difference means that the shipped row would be altered at start-up or activation.
    GeneralSettings corrected = s;
    ASSERT_TRUE(corrected.ApplyStartupChecks(*db_));
    corrected.ApplyActivationChecks();
    for (const QString& f : GeneralSettings::FieldNames())
        EXPECT_EQ(s.Value(f), corrected.Value(f)) << qPrintable(f);
    EXPECT_EQ(s.AutoPreview, "5");
    EXPECT_EQ(s.WindIncrement, "3");
    EXPECT_EQ(s.WordProcessorPath, "Notepad.exe");
    EXPECT_EQ(s.SubjectHeading, "Reference");
    EXPECT_EQ(s.PlayerUser, "Saved");
    EXPECT_EQ(s.PriorityWidthQ, "0");
    EXPECT_TRUE(s.DateFormatFlag);
    EXPECT_EQ(s.FilterChoice, "All Work");
}

TEST_F(ShippedDatabase, CrossReferencesAreNumberedAndNamed) {
    SettingsView view(*db_, SettingsTable::WorkXRef);
    ASSERT_TRUE(view.Open());
    // Counts from 0, so the numbers run from "0" to "99" and n ends as the row count, 100.
    int n = 0;
    for (view.MoveFirst(); !view.Eof(); view.MoveNext(), ++n) {
        // Walked by number: "10" comes after "9", not after "1".
        EXPECT_EQ(view.Text("NumericSorter"), QString::number(n));
        for (const char* field :
             {"WorkXRef", "DeptXRef", "WorkXRefGeneralDefault", "DeptXRefGeneralDefault",
              "WorkXRefLegalDefault", "DeptXRefLegalDefault", "WorkXRefMedicalDefault",
              "DeptXRefMedicalDefault"}) {
            const QString name = view.Text(field);
            EXPECT_FALSE(name.isEmpty()) << field << " " << n;
            EXPECT_LE(name.size(), 30) << field << " " << n;
        }
    }
    EXPECT_EQ(n, 100);
    ASSERT_TRUE(view.FindFirst("NumericSorter", "1"));
    // Row 1 shows that the legal and medical defaults are separate sets of names; row 99 shows a
    // default that is merely its own number.
    EXPECT_NE(view.Text("WorkXRefLegalDefault"), view.Text("WorkXRefMedicalDefault"));
    ASSERT_TRUE(view.FindFirst("NumericSorter", "99"));
    EXPECT_EQ(view.Text("WorkXRefMedicalDefault"), "99");
}

TEST_F(ShippedDatabase, FtpProfilesAreUnusedAndInDefaultOrder) {
    SettingsView view(*db_, SettingsTable::FtpSettings);
    ASSERT_TRUE(view.Open());
    int n = 1;
    for (view.MoveFirst(); !view.Eof(); view.MoveNext(), ++n) {
        EXPECT_EQ(view.Field("NumericSort").toInt(), n);
        EXPECT_EQ(view.Text("NumericSortImage"), QString::number(n));
        // Positions run from 10 for profile 1 to 34 for profile 25. All have two digits, so
        // sorting them as text or as numbers gives the same order.
        EXPECT_EQ(view.Text("ForcedSort"), QString::number(n + 9));
        EXPECT_TRUE(IsUnusedFtpProfileName(view.Text("FtpServerName")));
        EXPECT_TRUE(view.Text("FtpServerPassword").isEmpty());
    }
}

TEST_F(ShippedDatabase, ImportAuthorsAndRevision) {
    SettingsView authors(*db_, SettingsTable::ImportAuthors);
    ASSERT_TRUE(authors.Open());
    int k = 1;
    for (authors.MoveFirst(); !authors.Eof(); authors.MoveNext(), ++k)
        EXPECT_EQ(authors.Field("NumericSorter").toInt(), k);
    SettingsView revision(*db_, SettingsTable::RevisionInfo);
    ASSERT_TRUE(revision.Open());
    EXPECT_FALSE(revision.Text("Revision").isEmpty());
}

TEST_F(ShippedDatabase, CreatingTheLiveFileNeverReplacesOne) {
    // A live database is there: it stays as it was.
    Exec("UPDATE GeneralSettings SET PlayerUser = 'Kept'");
    EXPECT_TRUE(SettingsDatabase::CreateFromShipped(ShippedDatabaseFile(), live_));
    EXPECT_EQ(Scalar("SELECT PlayerUser FROM GeneralSettings").toString(), "Kept");

    // A name differing only in case counts as the live file.
    const QString other = drive_.Path("Other");
    WriteOldFile(other + "/velmora.mdb", "not replaced");
    // An existing file counts as success, so true does not mean that a copy was made. Even content
    // that is no database is left alone.
    EXPECT_TRUE(SettingsDatabase::CreateFromShipped(ShippedDatabaseFile(), other + "/Velmora.mdb"));
    EXPECT_EQ(ReadAll(other + "/velmora.mdb"), "not replaced");
    // No second file may appear beside the lower-case one; the check relies on a file system that
    // tells letter case apart.
    EXPECT_FALSE(QFile::exists(other + "/Velmora.mdb"));

    // No shipped file: nothing is made.
    EXPECT_FALSE(
        SettingsDatabase::CreateFromShipped(drive_.Path("none.mdb"), drive_.Path("x/Velmora.mdb")));
    EXPECT_FALSE(QFile::exists(drive_.Path("x/Velmora.mdb")));
}

TEST_F(ShippedDatabase, CreatesTheLiveFileFromTheProgramFolderCopy) {
    const QString folder = drive_.Path("Install");
    // The one-argument form is given only the folder, so the shipped copy must lie where
    // ShippedPath expects it. The live file then appears as Velmora.mdb in that same folder.
    WriteOldFile(SettingsDatabase::ShippedPath(folder), ReadAll(ShippedDatabaseFile()));
    ASSERT_TRUE(SettingsDatabase::CreateFromShipped(folder));
    SettingsDatabase db(secrets_);
    ASSERT_TRUE(db.Open(folder + "/Velmora.mdb"));
    GeneralSettings s;
    EXPECT_TRUE(s.Load(db));
}

TEST_F(ShippedDatabase, OpenRefusesAMissingOrBrokenFile) {
    SettingsDatabase db(secrets_);
    EXPECT_FALSE(db.Open(drive_.Path("missing.mdb")));
    // SQLite by default creates a file that is missing when it is opened, so a failed Open must
    // also be shown to have left nothing behind.
    EXPECT_FALSE(QFile::exists(drive_.Path("missing.mdb")));
    // 4096 bytes of 'j' have the size of a database page but not the header SQLite requires, so
    // the file exists and still must be refused.
    WriteOldFile(drive_.Path("junk.mdb"), QByteArray(4096, 'j'));
    EXPECT_FALSE(db.Open(drive_.Path("junk.mdb")));
    EXPECT_FALSE(db.IsOpen());
}

} // namespace
