/*
 * Runs the filter store against a database opened for each fixture test, checking both what a call
 * returns and what the rows hold afterwards. The order of the filters is kept in ForcedSort,
 * numbers stored as text from 1001 up, and moving, adding and deleting all have to maintain it. A
 * fixture test starts from one row, "A" at 1001, and puts in others with plain SQL, so a fault in
 * Add cannot spoil the setup. Failures are made with triggers that refuse a chosen UPDATE; the
 * rows must then read as before the call.
 */
#include "filters/filter_definitions.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include "support/live_database.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

class FilterDefinitionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(live.Open());
        // The delete has to come before the rename: the rename has no WHERE, so it yields a single
        // "A" only once the row at 1001 is alone.
        Exec("DELETE FROM FilterDefinitions WHERE ForcedSort <> '1001'");
        Exec("UPDATE FilterDefinitions SET FilterName = 'A'");
    }
    void Exec(const QString& sql) {
        QSqlQuery q(live.database.Connection());
        // ASSERT leaves only this helper. The failure is recorded, but the calling test runs on.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    void AddRow(const QString& name, const QString& sort) {
        QSqlQuery q(live.database.Connection());
        q.prepare("INSERT INTO FilterDefinitions (FilterName, ForcedSort) VALUES (?, ?)");
        q.addBindValue(name);
        q.addBindValue(sort);
        ASSERT_TRUE(q.exec());
    }
    QString Sort(const QString& name) {
        const auto row = store.Find(name);
        // The placeholder keeps a missing row apart from a row whose number is empty.
        return row ? row->ForcedSort : QString("(none)");
    }

    // The order of these members matters: live needs the folder from drive, and store needs
    // live.database. They are destroyed in reverse.
    TempDrive drive;
    LiveDatabase live{drive.ProgramFolder()};
    FilterDefinitions store{live.database};
};

TEST_F(FilterDefinitionsTest, MovingDownSwapsWithTheNextInOneStep) {
    AddRow("B", "1002");
    EXPECT_EQ(store.Move("A", FilterMove::Down), FilterWrite::Done);
    EXPECT_EQ(Sort("B"), "1001");
    EXPECT_EQ(Sort("A"), "1002");
    EXPECT_EQ(store.Names(), QStringList({"B", "A"}));
}

TEST_F(FilterDefinitionsTest, TopAndBottomMovesWriteNothing) {
    AddRow("B", "1002");
    EXPECT_EQ(store.Move("A", FilterMove::Up), FilterWrite::AtEnd);
    EXPECT_EQ(store.Move("B", FilterMove::Down), FilterWrite::AtEnd);
    EXPECT_EQ(store.Names(), QStringList({"A", "B"}));
}

TEST_F(FilterDefinitionsTest, AFailedSwapLeavesNoRowAtTheParkingNumber) {
    AddRow("B", "1002");
    // The last step of the swap is refused by the database.
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON FilterDefinitions "
         "WHEN NEW.FilterName = 'A' AND NEW.ForcedSort = '1002' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // In SQLite, RAISE(ABORT) undoes only the refused statement. Earlier steps of the swap have
    // already run by then, so both old numbers return only if the whole move is rolled back.
    EXPECT_EQ(store.Move("A", FilterMove::Down), FilterWrite::Failed);
    EXPECT_EQ(Sort("A"), "1001");
    EXPECT_EQ(Sort("B"), "1002");
}

TEST_F(FilterDefinitionsTest, AGapInTheNumbersStopsTheMove) {
    AddRow("B", "1003");
    // From 1001 the move looks for 1002, which no row has. B still stands further down, so the
    // answer is Gap and not AtEnd.
    EXPECT_EQ(store.Move("A", FilterMove::Down), FilterWrite::Gap);
    EXPECT_EQ(Sort("A"), "1001");
    EXPECT_EQ(Sort("B"), "1003");
}

TEST_F(FilterDefinitionsTest, NamesAreMatchedLiterallyAndWithoutCase) {
    AddRow("'", "1002");
    // As part of the SQL text this name would change the condition; it has to reach the database
    // as a value.
    AddRow("' OR '1'='1", "1003");
    EXPECT_EQ(store.Find("'")->FilterName, "'");
    EXPECT_EQ(store.Find("' OR '1'='1")->FilterName, "' OR '1'='1");
    EXPECT_EQ(store.Find("a")->FilterName, "A");
    EXPECT_FALSE(store.Find("' OR 1=1 --"));
}

TEST(FilterNameFromInput, KeepsThirtyAllowedCharacters) {
    // A refused character becomes one dash, so the length stays the same, while spaces and the
    // colon are kept. The long case has 40 characters: 26 letters and the digits 0 to 3 make the
    // 30 that remain.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Dr. O'Brien", "Dr- O-Brien"},
        {"Night Shift: 2", "Night Shift: 2"},
        {"   ", "   "},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz0123"},
        {"Café", "Caf-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterNameFromInput(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored))
            << c.typed;
}

TEST_F(FilterDefinitionsTest, AddRefusesACaseVariantAndNumbersAfterTheHighest) {
    AddRow("B", "1002");
    AddRow("C", "1003");
    EXPECT_EQ(store.Add("b", {}), FilterWrite::Duplicate);
    Exec("DELETE FROM FilterDefinitions WHERE FilterName = 'B'"); // 1001, 1003 left
    // Two rows are left, but the new number comes from the highest, 1003 + 1 = 1004. Counting rows
    // would give 1003, which C already has.
    EXPECT_EQ(store.Add("D", {}), FilterWrite::Done);
    EXPECT_EQ(Sort("D"), "1004");
    EXPECT_EQ(store.Names().last(), "D");
}

TEST_F(FilterDefinitionsTest, DeletingTheMiddleRenumbersTheRestInOrder) {
    AddRow("B", "1002");
    AddRow("C", "1003");
    // C moves from 1003 to 1002 to close the hole, since a gap would stop later moves.
    EXPECT_EQ(store.Delete("B"), FilterWrite::Done);
    EXPECT_EQ(store.Names(), QStringList({"A", "C"}));
    EXPECT_EQ(Sort("A"), "1001");
    EXPECT_EQ(Sort("C"), "1002");
}

TEST_F(FilterDefinitionsTest, DeleteRefusesTheLastAndAMissingRow) {
    EXPECT_EQ(store.Delete("A"), FilterWrite::LastOne);
    // Only one row exists here too, yet a name that is not there is reported as NotFound, not
    // LastOne.
    EXPECT_EQ(store.Delete("Z"), FilterWrite::NotFound);
    EXPECT_TRUE(store.Find("A"));
}

TEST_F(FilterDefinitionsTest, AFailedRenumberingKeepsTheDeletedRow) {
    AddRow("B", "1002");
    AddRow("C", "1003");
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON FilterDefinitions "
         "WHEN NEW.ForcedSort = '1002' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger hits C on its way from 1003 to 1002, when B is to be gone already. Delete and
    // renumbering must therefore stand or fall together.
    EXPECT_EQ(store.Delete("B"), FilterWrite::Failed);
    EXPECT_EQ(store.Names(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(Sort("C"), "1003");
}

TEST_F(FilterDefinitionsTest, SaveWritesExactlyTheCriteriaFields) {
    // This column is not among the criteria, so it shows whether Save leaves the rest of the row
    // alone.
    Exec("UPDATE FilterDefinitions SET FilterPoolEqChoice = 'eq'");
    FilterCriteriaFields fields;
    fields.criteria.txtInQueueFilterAuthor = "Smith";
    fields.criteria.txtInQueueFilterLength = "5";
    fields.criteria.chkInQueueFilterSavedOnly = true;
    fields.sourcePosition = 2;
    EXPECT_EQ(store.Save("a", fields), FilterWrite::Done);
    const auto row = store.Find("A");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->FilterName, "A");
    EXPECT_EQ(row->ForcedSort, "1001");
    EXPECT_EQ(row->FilterPoolEqChoice, "eq");
    EXPECT_EQ(row->Author, "Smith");
    EXPECT_EQ(row->Length, "5");
    EXPECT_EQ(row->Secretary, "");
    EXPECT_TRUE(row->SavedOnly);
    EXPECT_FALSE(row->Priority);
    // The combo position is stored as text, 2 as "2".
    EXPECT_EQ(row->FilterPoolPathChoice, "2");
    // An UPDATE that matches no row is no SQL error, so Save has to notice this case itself.
    EXPECT_EQ(store.Save("Z", fields), FilterWrite::NotFound);
}

TEST_F(FilterDefinitionsTest, AFailedSaveReportsItAndStoresNothing) {
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON FilterDefinitions "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    FilterCriteriaFields fields;
    fields.criteria.txtInQueueFilterAuthor = "Smith";
    EXPECT_EQ(store.Save("A", fields), FilterWrite::Failed);
    EXPECT_EQ(store.Find("A")->Author, "");
}

} // namespace
} // namespace velmora::test
