// Views: walking, look-ups, one-row writes and their failures.

#include "settings/general_settings.h"
#include "settings_fixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Exercises SettingsView as a cursor over one table: open, move or find, then Edit or AddNew,
// SetField and Update, or Delete. Field changes are collected until Update, which stores them
// together or reports failure and leaves the row as it was. Results are checked twice where it
// matters, once through the view and once through the fixture's plain connection, because a view
// keeps showing the rows it has read until it is requeried.
class SettingsViewTest : public SettingsFixture {
  protected:
    // On success the view is left standing on the new row. A failed ASSERT returns only from this
    // helper, so the calling test goes on with the failure recorded.
    void AddFilter(SettingsView& view, const QString& name, const QString& position) {
        view.AddNew();
        view.SetField("FilterName", name);
        view.SetField("ForcedSort", position);
        ASSERT_TRUE(view.Update()) << qPrintable(view.LastError());
    }
};

TEST_F(SettingsViewTest, WalksRowsInOrder) {
    SetFilters({{"Zeta", "1003"}, {"Alpha", "1001"}, {"Mid", "1002"}});
    SettingsView view(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(view.Open());
    EXPECT_EQ(view.RecordCount(), 3);
    EXPECT_EQ(view.Text("FilterName"), "Alpha");
    view.MoveNext();
    EXPECT_EQ(view.Text("FilterName"), "Mid");
    // The first step reaches Zeta, the last row, and the second goes past it. From there a field
    // has no valid value, and one step back lands on Zeta again instead of skipping it.
    view.MoveNext();
    view.MoveNext();
    EXPECT_TRUE(view.Eof());
    EXPECT_FALSE(view.Field("FilterName").isValid());
    view.MovePrevious();
    EXPECT_EQ(view.Text("FilterName"), "Zeta");
    view.MoveFirst();
    view.MovePrevious();
    EXPECT_TRUE(view.Bof());
    EXPECT_FALSE(view.HasRow());
}

TEST_F(SettingsViewTest, FindsWithoutLetterCase) {
    struct Case {
        SettingsTable table;
        const char* field;
        QVariant value;
        const char* checkField;
        QVariant expected;
    };
    // Numeric keys are looked up as text here. Profile 12 is expected at position 21 because the
    // default position is the profile number plus 9.
    const Case cases[] = {
        {SettingsTable::FilterDefinitions, "FilterName", "all WORK", "ForcedSort", "1001"},
        {SettingsTable::FilterDefinitions, "ForcedSort", "1001", "FilterName", "All Work"},
        {SettingsTable::FtpSettings, "FtpServerName", "ftp folder 7", "NumericSortImage", "7"},
        {SettingsTable::FtpSettings, "NumericSortImage", "12", "ForcedSort", "21"},
        {SettingsTable::WorkXRef, "NumericSorter", "42", "NumericSorter", "42"},
        {SettingsTable::WorkXRef, "WorkXRef", "MEMO", "NumericSorter", "2"},
        {SettingsTable::ImportAuthors, "NumericSorter", "3", "AuthorLastName", "Author3"},
        {SettingsTable::ImportAuthors, "AuthorLastName", "author12", "NumericSorter", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        SettingsView view(*db_, c.table);
        ASSERT_TRUE(view.Open());
        EXPECT_TRUE(view.FindFirst(c.field, c.value));
        EXPECT_FALSE(view.NoMatch());
        // Both sides are compared as text, so the number 12 and the string "12" count as equal
        // whichever type the column returns.
        EXPECT_EQ(view.Field(c.checkField).toString(), c.expected.toString());
    }
}

TEST_F(SettingsViewTest, HostileLookUpValuesMatchNothingAndChangeNothing) {
    const QStringList before = Dump("FilterDefinitions") + Dump("FtpSettings");
    // The last two values are for pattern matching: under LIKE, "%" would match any name and "All
    // Wor_" would match "All Work". A look-up must compare the whole text literally, apart from
    // letter case.
    const QString values[] = {
        "x' OR '1'='1",
        "All Work' --",
        "'; DROP TABLE FilterDefinitions; --",
        "\"; DELETE FROM FtpSettings; --",
        "%",
        "All Wor_",
    };
    for (const QString& value : values) {
        SCOPED_TRACE(qPrintable(value));
        SettingsView filters(*db_, SettingsTable::FilterDefinitions);
        ASSERT_TRUE(filters.Open());
        EXPECT_FALSE(filters.FindFirst("FilterName", value));
        EXPECT_TRUE(filters.NoMatch());
        EXPECT_EQ(filters.Text("FilterName"), "All Work"); // still on the first row
        SettingsView ftp(*db_, SettingsTable::FtpSettings);
        ASSERT_TRUE(ftp.Open());
        EXPECT_FALSE(ftp.FindFirst("FtpServerName", value));
    }
    EXPECT_EQ(Dump("FilterDefinitions") + Dump("FtpSettings"), before);
}

TEST_F(SettingsViewTest, HostileTextIsStoredAsText) {
    const QString hostile = "Robert'); DROP TABLE WorkXRef; --";
    SettingsView view(*db_, SettingsTable::WorkXRef);
    ASSERT_TRUE(view.Open());
    ASSERT_TRUE(view.FindFirst("NumericSorter", "5"));
    view.Edit();
    view.SetField("WorkXRef", hostile);
    ASSERT_TRUE(view.Update());
    // All 100 rows are still there, so the quote and the DROP inside the value were not run as
    // SQL.
    EXPECT_EQ(Scalar("SELECT count(*) FROM WorkXRef").toInt(), 100);
    EXPECT_EQ(Scalar("SELECT WorkXRef FROM WorkXRef WHERE NumericSorter = '5'").toString(),
              hostile);
    // Rereading the table makes the following look-up work on the stored text rather than on the
    // edited row in memory.
    ASSERT_TRUE(view.Requery());
    EXPECT_TRUE(view.FindFirst("WorkXRef", hostile));
}

TEST_F(SettingsViewTest, FilterNameDifferingOnlyInCaseIsRefused) {
    SettingsView view(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(view.Open());
    const QStringList before = Dump("FilterDefinitions");
    view.AddNew();
    view.SetField("FilterName", "ALL WORK");
    // Position 1002 is free, which leaves the name as the only reason for the refusal.
    view.SetField("ForcedSort", "1002");
    EXPECT_FALSE(view.Update());
    EXPECT_FALSE(view.LastError().isEmpty());
    EXPECT_EQ(Dump("FilterDefinitions"), before);
}

TEST_F(SettingsViewTest, FailedWriteLeavesTheRowAsItWas) {
    SettingsView view(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(view.Open());
    AddFilter(view, "Second", "1002");
    ASSERT_TRUE(view.FindFirst("FilterName", "Second"));
    // The new name is fine, the position is taken: neither is stored.
    view.Edit();
    view.SetField("FilterName", "Renamed");
    view.SetField("ForcedSort", "1001");
    EXPECT_FALSE(view.Update());
    // The view must also drop the rejected values, or it would show a name and position that the
    // table does not hold.
    EXPECT_EQ(view.Text("FilterName"), "Second");
    EXPECT_EQ(view.Text("ForcedSort"), "1002");
    EXPECT_EQ(Scalar("SELECT count(*) FROM FilterDefinitions WHERE FilterName = 'Second' "
                     "AND ForcedSort = '1002'")
                  .toInt(),
              1);
    // The engine is left usable: the next write goes through.
    view.Edit();
    view.SetField("FilterName", "Renamed");
    EXPECT_TRUE(view.Update());
    EXPECT_EQ(view.Text("FilterName"), "Renamed");
}

TEST_F(SettingsViewTest, WriteRefusedByTheStoreIsReported) {
    // The trigger is created on the plain connection but belongs to the database file, so it also
    // applies to updates made by the view's connection.
    Exec("CREATE TRIGGER Refuse BEFORE UPDATE ON WorkXRef BEGIN SELECT RAISE(ABORT, 'refused'); "
         "END");
    const QStringList before = Dump("WorkXRef");
    SettingsView view(*db_, SettingsTable::WorkXRef);
    ASSERT_TRUE(view.Open());
    view.Edit();
    view.SetField("WorkXRef", "Changed");
    EXPECT_FALSE(view.Update());
    // "0" is the first row's stored name; the view has returned to it after the refused update.
    EXPECT_EQ(view.Text("WorkXRef"), "0");
    EXPECT_EQ(Dump("WorkXRef"), before);
}

TEST_F(SettingsViewTest, UnknownFieldAndMissingRowAreFailures) {
    SettingsView view(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(view.Open());
    view.Edit();
    view.SetField("NoSuchField", "x");
    EXPECT_FALSE(view.Update());
    EXPECT_FALSE(view.FindFirst("NoSuchField", "x"));

    // Opened before the deletion below, so it keeps its own copy of the "All Work" row.
    SettingsView other(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(other.Open());
    // A second filter is needed first, because the table refuses to lose its last one.
    AddFilter(view, "Second", "1002");
    ASSERT_TRUE(view.FindFirst("FilterName", "All Work"));
    ASSERT_TRUE(view.Delete());
    // The other view still shows the deleted row; writing it fails.
    other.Edit();
    other.SetField("Author", "Smith");
    EXPECT_FALSE(other.Update());

    // The deletion left the view on "Second", now the only row, so one step forward is already
    // past the end.
    view.MoveNext();
    view.Edit();
    view.SetField("Author", "x");
    EXPECT_FALSE(view.Update()); // past the last row
}

TEST_F(SettingsViewTest, TheLastFilterCannotBeDeleted) {
    SettingsView view(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(view.Open());
    EXPECT_FALSE(view.Delete());
    EXPECT_EQ(Scalar("SELECT count(*) FROM FilterDefinitions").toInt(), 1);
    EXPECT_TRUE(view.HasRow());
}

TEST_F(SettingsViewTest, AddStandsOnTheNewRowAndDeleteOnTheNext) {
    SetFilters({{"One", "1001"}, {"Two", "1002"}, {"Three", "1003"}});
    SettingsView view(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(view.Open());
    // Three rows give 3 + 1001 = 1004, the position after the last one.
    AddFilter(view, "Four", QString::number(view.RecordCount() + 1001));
    EXPECT_EQ(view.Text("FilterName"), "Four");
    EXPECT_EQ(view.Text("ForcedSort"), "1004");
    // Priority was never set for the new row and has to read as false.
    EXPECT_FALSE(view.Field("Priority").toBool());
    ASSERT_TRUE(view.FindFirst("FilterName", "Two"));
    ASSERT_TRUE(view.Delete());
    // Deleting "Two" moves the view to the row that followed it, not back to the first. The count
    // is 3 again: three rows, one added, one removed.
    EXPECT_EQ(view.Text("FilterName"), "Three");
    EXPECT_EQ(view.RecordCount(), 3);
}

TEST_F(SettingsViewTest, ViewsOfOneTableAreIndependent) {
    SettingsView a(*db_, SettingsTable::FtpSettings);
    SettingsView b(*db_, SettingsTable::FtpSettings);
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    a.Edit();
    a.SetField("FtpServerName", "Office");
    ASSERT_TRUE(a.Update());
    // The change made through a does not reach b, whose rows were read when it was opened. This
    // stale name is what makes the next write a real test.
    EXPECT_EQ(b.Text("FtpServerName"), "Ftp Folder 1");
    // b writes another field of the same row: a's name is not put back.
    b.Edit();
    b.SetField("FtpServerDir", "/in");
    ASSERT_TRUE(b.Update());
    EXPECT_EQ(Scalar("SELECT FtpServerName FROM FtpSettings WHERE NumericSort = 1").toString(),
              "Office");
    ASSERT_TRUE(b.Requery());
    EXPECT_EQ(b.Text("FtpServerName"), "Office");
}

TEST_F(SettingsViewTest, YesNoFieldsRoundTrip) {
    SettingsView view(*db_, SettingsTable::FtpSettings);
    ASSERT_TRUE(view.Open());
    view.Edit();
    view.SetField("FtpAutoListDownloadCheck", true);
    view.SetField("FtpPassiveModeCheck", false);
    ASSERT_TRUE(view.Update());
    EXPECT_TRUE(view.Field("FtpAutoListDownloadCheck").toBool());
    EXPECT_FALSE(view.Field("FtpPassiveModeCheck").toBool());
    // A yes/no field can be searched with a bool, so the value bound for the look-up has to match
    // the form in which Update stores it.
    EXPECT_TRUE(view.FindFirst("FtpAutoListDownloadCheck", true));
}

TEST_F(SettingsViewTest, ClosedDatabaseFailsWrites) {
    SettingsView view(*db_, SettingsTable::WorkXRef);
    ASSERT_TRUE(view.Open());
    // Closes the database under an open view. Both calls must fail cleanly, and after the failed
    // Requery the view holds no rows instead of keeping the old ones.
    db_->Close();
    view.Edit();
    view.SetField("WorkXRef", "x");
    EXPECT_FALSE(view.Update());
    EXPECT_FALSE(view.Requery());
    EXPECT_EQ(view.RecordCount(), 0);
}

TEST(FtpProfileNames, UnusedOnlyWithExactlyFtp) {
    const struct {
        const char* name;
        // The prefix "Ftp" decides, with letter case and without needing a space after it:
        // "FtpArchive" counts as unused, while "ftp archive" and "FTP Archive" count as names in
        // use. An empty name is not unused.
        bool unused;
    } cases[] = {{"Ftp Folder 1", true}, {"FtpArchive", true}, {"ftp archive", false},
                 {"FTP Archive", false}, {"Office", false},    {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsUnusedFtpProfileName(c.name), c.unused) << c.name;
}

} // namespace
