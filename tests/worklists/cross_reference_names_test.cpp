#include "worklists/cross_reference_names.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include "support/live_database.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

TEST(CrossReferenceNames, NamesNumbersAndMissingRows) {
    TempDrive drive;
    LiveDatabase live(drive.ProgramFolder());
    ASSERT_TRUE(live.Open());
    QSqlQuery edit(live.database.Connection());
    ASSERT_TRUE(edit.exec("UPDATE WorkXRef SET WorkXRef = NULL, DeptXRef = '' "
                          "WHERE NumericSorter = '2'"));

    CrossReferenceNames names(live.database);
    EXPECT_EQ(names.WorkName(1), "Letter");
    EXPECT_EQ(names.DeptName(1), "Administration");
    EXPECT_EQ(names.WorkName(2), "2"); // no name: the number
    EXPECT_EQ(names.DeptName(2), "");  // an empty name stays empty
    EXPECT_EQ(names.WorkName(150), "150");
    EXPECT_EQ(names.DeptName(150), "150");

    // A name changed since shows at the next check.
    ASSERT_TRUE(edit.exec("UPDATE WorkXRef SET WorkXRef = 'Memo, urgent' "
                          "WHERE NumericSorter = '1'"));
    names.Recheck();
    EXPECT_EQ(names.WorkName(1), "Memo, urgent");
}

TEST(CrossReferenceNames, ClosedDatabaseGivesTheNumbers) {
    SettingsDatabase closed;
    CrossReferenceNames names(closed);
    EXPECT_EQ(names.WorkName(4), "4");
    EXPECT_EQ(names.DeptName(0), "0");
}

// The table's rows in number order, whatever their stored order; a missing
// row reads as its number.
TEST(WorkXRef, HundredRowsInNumberOrderAndMissingRowsAsNumbers) {
    TempDrive drive;
    LiveDatabase live(drive.ProgramFolder());
    ASSERT_TRUE(live.Open());
    QSqlQuery edit(live.database.Connection());
    // Row 10 stored last: a text order would put it before 2.
    ASSERT_TRUE(edit.exec("UPDATE WorkXRef SET WorkXRef = 'Ten' WHERE NumericSorter = '10'"));
    ASSERT_TRUE(
        edit.exec("CREATE TABLE keep AS SELECT * FROM WorkXRef WHERE NumericSorter = '10'"));
    ASSERT_TRUE(edit.exec("DELETE FROM WorkXRef WHERE NumericSorter = '10'"));
    ASSERT_TRUE(edit.exec("INSERT INTO WorkXRef SELECT * FROM keep"));
    ASSERT_TRUE(edit.exec("DELETE FROM WorkXRef WHERE CAST(NumericSorter AS INTEGER) >= 60"));

    const QList<CrossReferenceRow> rows = WorkXRef(live.database).Rows();
    ASSERT_EQ(rows.size(), 100);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(rows[k].number, QString::number(k));
    EXPECT_EQ(rows[1].work, "Letter");
    EXPECT_EQ(rows[10].work, "Ten");
    EXPECT_TRUE(rows[59].stored);
    EXPECT_EQ(rows[60], (CrossReferenceRow{"60", "60", "60", false}));
    EXPECT_EQ(rows[99], (CrossReferenceRow{"99", "99", "99", false}));

    // Writing a missing row writes nothing and adds no row.
    WorkXRef table(live.database);
    EXPECT_EQ(table.WriteName(70, CrossReferenceColumn::Work, "Lost"), CrossReferenceWrite::NoRow);
    EXPECT_EQ(table.Row(70).work, "70");
    ASSERT_TRUE(edit.exec("SELECT COUNT(*) FROM WorkXRef") && edit.next());
    EXPECT_EQ(edit.value(0).toInt(), 60);

    ASSERT_TRUE(edit.exec("DELETE FROM WorkXRef"));
    EXPECT_EQ(NamesOf(table.Rows(), CrossReferenceColumn::Dept).at(42), "42");
}

// A name is found as it stands first, letter case aside only where no row
// bears it so: every number is reached by its own name, also one whose name
// differs from a lower number's only in letter case.
TEST(WorkXRef, ANameIsFoundAsItStandsBeforeLetterCaseAside) {
    QList<CrossReferenceRow> rows;
    for (int k = 0; k < 10; ++k)
        rows << CrossReferenceRow{QString::number(k), QString::number(k), QString::number(k), true};
    rows[3].work = "letters";
    rows[7].work = "Letters";
    rows[5].work = "Letters";
    rows[4].dept = "same";
    rows[8].dept = "SAME";
    rows[6].work = "Doctor's Notes";
    const struct {
        CrossReferenceColumn column;
        const char* name;
        std::optional<int> number;
    } cases[] = {
        {CrossReferenceColumn::Work, "letters", 3},
        {CrossReferenceColumn::Work, "Letters", 5}, // the lowest bearing it as it stands
        {CrossReferenceColumn::Dept, "same", 4},
        {CrossReferenceColumn::Dept, "SAME", 8},
        {CrossReferenceColumn::Work, "LETTERS", 3}, // no row bears it so: case aside
        {CrossReferenceColumn::Dept, "Same", 4},
        {CrossReferenceColumn::Work, "doctor's notes", 6},
        {CrossReferenceColumn::Work, "Letter", std::nullopt},
        {CrossReferenceColumn::Dept, "letters", std::nullopt}, // the other column's name
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstNumberNamed(rows, c.column, QString::fromLatin1(c.name)), c.number)
            << c.name;
}

TEST(WorkXRef, WriteAndClearTouchOnlyTheirColumn) {
    TempDrive drive;
    LiveDatabase live(drive.ProgramFolder());
    ASSERT_TRUE(live.Open());
    WorkXRef table(live.database);
    const QList<CrossReferenceRow> before = table.Rows();
    EXPECT_EQ(table.WriteName(12, CrossReferenceColumn::Work, "Doctor's Notes"),
              CrossReferenceWrite::Written);
    EXPECT_EQ(table.Row(12).work, "Doctor's Notes");
    EXPECT_EQ(table.Row(12).dept, before[12].dept);
    EXPECT_EQ(FirstNumberNamed(table.Rows(), CrossReferenceColumn::Work, "Doctor's Notes"), 12);
    EXPECT_EQ(FirstNumberNamed(table.Rows(), CrossReferenceColumn::Work, "doctor's notes"),
              12); // no row bears it so: letter case aside, as the store compares
    EXPECT_EQ(FirstNumberNamed(table.Rows(), CrossReferenceColumn::Work, "Doctor"), std::nullopt);
    EXPECT_FALSE(live.database.InTransaction());

    ASSERT_TRUE(table.Clear(CrossReferenceColumn::Work));
    const QList<CrossReferenceRow> after = table.Rows();
    for (int k = 0; k < 100; ++k) {
        EXPECT_EQ(after[k].work, QString::number(k));
        EXPECT_EQ(after[k].dept, before[k].dept);
    }
}

// A Clear that fails part way leaves every name as it was.
TEST(WorkXRef, AFailedClearChangesNothing) {
    TempDrive drive;
    LiveDatabase live(drive.ProgramFolder());
    ASSERT_TRUE(live.Open());
    QSqlQuery edit(live.database.Connection());
    ASSERT_TRUE(
        edit.exec("CREATE TRIGGER refuse BEFORE UPDATE ON WorkXRef "
                  "WHEN OLD.NumericSorter = '50' BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    WorkXRef table(live.database);
    const QList<CrossReferenceRow> before = table.Rows();
    EXPECT_FALSE(table.Clear(CrossReferenceColumn::Dept));
    EXPECT_EQ(table.Rows(), before);
    EXPECT_FALSE(live.database.InTransaction());
    EXPECT_EQ(table.WriteName(50, CrossReferenceColumn::Dept, "x"), CrossReferenceWrite::Failed);
}

} // namespace
} // namespace velmora::test
