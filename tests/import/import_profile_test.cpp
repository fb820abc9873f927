// The author profile: the change rules of the bound boxes and the choice of
// profile 1 on the shipped table.
#include "import/import_profile.h"

#include "import_fixture.h"
#include "settings/settings_view.h"

namespace velmora::test {
namespace {

TEST(ImportProfileRules, EachBoxNormalisesWhatItReceives) {
    using Rule = QString (*)(QStringView);
    const struct {
        const char* box;
        Rule rule;
        const char* in;
        const char* out;
    } cases[] = {
        {"AuthorID", NormaliseImportAuthorId, "", "1"},
        {"AuthorID", NormaliseImportAuthorId, "0", "1"},
        {"AuthorID", NormaliseImportAuthorId, "07", "7"},
        {"AuthorID", NormaliseImportAuthorId, "12b", "12"},
        {"AuthorID", NormaliseImportAuthorId, "4 5", "45"},
        {"AuthorID", NormaliseImportAuthorId, "4\t\n5", "45"},
        {"AuthorID", NormaliseImportAuthorId, "&H1F", "31"},
        {"AuthorID", NormaliseImportAuthorId, "&O17", "15"},
        {"AuthorID", NormaliseImportAuthorId, "1E3", "1000"},
        {"AuthorID", NormaliseImportAuthorId, "abc", "1"},
        {"Department", NormaliseImportDepartment, "", "1"},
        {"Department", NormaliseImportDepartment, "0", "1"},
        {"Department", NormaliseImportDepartment, "05", "5"},
        {"Worktype", NormaliseImportWorktype, "", "0"},
        {"Worktype", NormaliseImportWorktype, "0", "0"},
        {"Worktype", NormaliseImportWorktype, "7x", "7"},
        {"SystemID", NormaliseImportSystemId, "0012", "12"},
        {"AuthorLastName", NormaliseImportAuthorLastName, "Van Dyke", "Van"},
        {"AuthorLastName", NormaliseImportAuthorLastName, "Smith-Jones", "Smith"},
        {"AuthorLastName", NormaliseImportAuthorLastName, "O'Hara", "O"},
        {"AuthorLastName", NormaliseImportAuthorLastName, "Zo\u00eb", "Zo"},
        {"AuthorLastName", NormaliseImportAuthorLastName, "-Lee", ""},
        {"AuthorLastName", NormaliseImportAuthorLastName, "", ""},
        {"AuthorLastName", NormaliseImportAuthorLastName, "Author1", "Author1"},
        {"Subject", NormaliseImportSubject, "#a", "0"},
        {"Subject", NormaliseImportSubject, "abc-def", "abc"},
        {"Subject", NormaliseImportSubject, "", "0"},
        {"Subject", NormaliseImportSubject, "Ref", "Ref"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " \"" + c.in + "\"");
        const QString once = c.rule(QString::fromUtf8(c.in));
        EXPECT_EQ(once, QString::fromUtf8(c.out));
        // Every rule ends on a text it leaves as it is.
        EXPECT_EQ(c.rule(once), once);
    }
}

// Only the exact text "Y" ticks Priority; a tick that changes writes its
// letter back into the box.
TEST(ImportProfileRules, PriorityFollowsOnlyAnExactY) {
    const struct {
        bool tickedBefore;
        const char* priority;
        bool priorityImport;
        const char* box;
    } cases[] = {
        {false, "Y", true, "Y"},  {true, "Y", true, "Y"},  {false, "y", false, "y"},
        {false, "P", false, "P"}, {true, "P", false, "N"}, {true, "y", false, "N"},
        {false, "", false, ""},   {true, "N", false, "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.priority) + (c.tickedBefore ? " after a tick" : ""));
        ImportProfileBoxes boxes;
        boxes.chkImportPriority = c.tickedBefore;
        ImportProfileRow row;
        row.Priority = c.priority;
        boxes.Take(row);
        EXPECT_EQ(boxes.IsPriority(), c.priorityImport);
        EXPECT_EQ(boxes.chkImportPriority, c.priorityImport);
        EXPECT_EQ(boxes.txtImportPriority, c.box);
    }
}

class ImportProfileChoiceTest : public ImportTest {};

// The link flag "N" takes the table's first row whatever its number; "Y"
// the row numbered 1, or the first row when none is.
TEST_F(ImportProfileChoiceTest, LinkFlagChoosesTheRow) {
    SqlOnLive("UPDATE ImportAuthors SET AuthorLastName = 'Van Dyke', AuthorID = '07', "
              "Priority = 'Y' WHERE NumericSorter = 2");
    SettingsView view(live->database, SettingsTable::ImportAuthors);
    ASSERT_TRUE(ChooseImportProfile(view, "Y"));
    EXPECT_EQ(ImportProfileRow::Of(view).AuthorLastName, "Author1");

    // Profile 1 renumbered past the others: the first row is numbered 2.
    SqlOnLive("UPDATE ImportAuthors SET NumericSorter = 99 WHERE NumericSorter = 1");
    for (const char* flag : {"N", "", "y"}) {
        SCOPED_TRACE(flag);
        ASSERT_TRUE(ChooseImportProfile(view, flag));
        ImportProfileBoxes boxes;
        boxes.Take(ImportProfileRow::Of(view));
        EXPECT_EQ(boxes.txtImportAuthorCount, "2");
        EXPECT_EQ(boxes.txtImportAuthorLastName, "Van");
        EXPECT_EQ(boxes.txtImportAuthorID, "7");
        EXPECT_TRUE(boxes.IsPriority());
    }
    ASSERT_TRUE(ChooseImportProfile(view, "Y"));
    EXPECT_EQ(ImportProfileRow::Of(view).NumericSorter, "2");

    SqlOnLive("DELETE FROM ImportAuthors");
    EXPECT_FALSE(ChooseImportProfile(view, "N"));
    EXPECT_FALSE(view.HasRow());
}

// The load binds the profiles on the first row; Link is ticked only for "Y",
// and its Click then only gives the focus away.
TEST_F(ImportProfileChoiceTest, LoadTicksLinkOnlyForY) {
    EXPECT_EQ(panel().profile.txtImportAuthorLastName, "Author1");
    EXPECT_TRUE(panel().HasProfile());
    EXPECT_FALSE(panel().chkImportSynchronize);
    EXPECT_TRUE(surroundings.calls.isEmpty());

    settings().ImportWavSynchronizeFlag = "Y";
    import->LoadPanel();
    EXPECT_TRUE(panel().chkImportSynchronize);
    EXPECT_EQ(surroundings.calls, QStringList{"FocusBox"});
    EXPECT_EQ(panel().comboAuthorLastNameIndex, -1);
    EXPECT_EQ(panel().profile.txtImportAuthorCount, "1");
    EXPECT_EQ(settings().ImportWavSynchronizeFlag, "Y");
}

} // namespace
} // namespace velmora::test
