/*
 * Checks the text and colour of the cells built for one Available row, then the row count, total
 * length and headings kept for the lists. The row tests start from the same parsed fields, change
 * one or two of them, pass them through MakeAvailableRow and read the result back by column
 * number. The counter tests give plain numbers to free functions. No files, database or shared
 * state are involved, so the tests may run in any order.
 */
#include "worklists/available_row.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "worklists/list_counters.h"

namespace velmora {
namespace {

// A new, ordinary, unassigned dictation: Status "0" reads as never saved, Priority "0" as no
// priority, and ExcAsg 0 as "Any". Tests that need another case change their own copy.
DemographicFields File() {
    DemographicFields f;
    f.FileNumber = QStringLiteral("123");
    f.AuthorName = QStringLiteral("Mary-Ann-Lee");
    f.AuthorPin = 4711;
    f.ExcAsg = 0;
    f.Reference = QStringLiteral("X-1001");
    f.Status = QStringLiteral("0");
    f.Priority = QStringLiteral("0");
    f.DictDate = QStringLiteral("03/07/2026");
    f.DictTime = QStringLiteral("09:05:07");
    f.DictDateTimeKey = QStringLiteral("20260307090507");
    f.Transcriptionist = QStringLiteral("Typist1");
    return f;
}

TEST(AvailableRowCells, FifteenCellsInTheirOrder) {
    const AvailableRow row = MakeAvailableRow(File(), QStringLiteral("name.wav"), 83500.75,
                                              QStringLiteral("Letter"), QStringLiteral("Sales"));
    // Hyphens in the author become spaces, and 83500.75 ms is cut down to 83 whole seconds, shown
    // as 00:01:23.
    const QStringList expected{"",
                               "",
                               "Mary Ann Lee",
                               "4711",
                               "Sales",
                               "Letter",
                               "X-1001",
                               "00:01:23",
                               "03/07/2026",
                               "09:05:07",
                               "     123",
                               "name.wav",
                               "",
                               "20260307090507",
                               "Any"};
    // The expected list is indexed by column, so a column added to the row needs its string added
    // above at the same position.
    for (int column = 0; column < AvailableColumnCount; ++column)
        EXPECT_EQ(row.CellText(column), expected[column]) << column;
    // The cell drops the fraction of a second, but the row keeps the exact length.
    EXPECT_EQ(row.LengthMs, 83500.75);
}

// File numbers are padded on the left to eight characters, so that they also sort correctly as
// text: "1" gets seven spaces. Nine digits are kept whole, and an empty number stays empty instead
// of becoming eight spaces.
TEST(AvailableRowCells, FileNumberAndAssignment) {
    const struct {
        const char* number;
        const char* cell;
    } numbers[] = {{"1", "       1"},
                   {"1234567", " 1234567"},
                   {"12345678", "12345678"},
                   {"123456789", "123456789"},
                   {"", ""}};
    for (const auto& n : numbers)
        EXPECT_EQ(FileNumberCell(QString::fromLatin1(n.number)), QString::fromLatin1(n.cell))
            << n.number;
    DemographicFields f = File();
    f.ExcAsg = 12;
    EXPECT_EQ(MakeAvailableRow(f, "n.wav", 0, "", "").CellText(AvailableExcAsgColumn), "12");
}

TEST(AvailableRowCells, ColoursOfSavedPriorityAndNewOrdinaryRows) {
    DemographicFields saved = File();
    saved.Status = QStringLiteral("61250");
    saved.Priority = QStringLiteral("P");
    const AvailableRow s = MakeAvailableRow(saved, "s.wav", 0, "", "");
    EXPECT_EQ(s.CellText(AvailablePriorityColumn), "Pri");
    EXPECT_EQ(s.CellText(AvailableSavedColumn), "Typist1");
    EXPECT_EQ(s.CellText(AvailablePriorityKeyColumn), "Pri");
    const AvailableRow n = MakeAvailableRow(File(), "n.wav", 0, "", "");
    EXPECT_EQ(n.CellText(AvailableSavedColumn), ""); // never saved: no transcriptionist shown
    for (int column = 0; column < AvailableColumnCount; ++column) {
        const bool key =
            column == AvailablePriorityKeyColumn || column == AvailableDateTimeKeyColumn;
        // Key columns keep the list's default colour whatever the row's state, and blue in the
        // Saved column wins over the red of a priority row.
        const RowColor savedColour = key                              ? RowColor::ListDefault
                                     : column == AvailableSavedColumn ? RowColor::Blue
                                                                      : RowColor::Red;
        EXPECT_EQ(s.CellColor(column), savedColour) << column;
        EXPECT_EQ(n.CellColor(column), key ? RowColor::ListDefault : RowColor::Black) << column;
    }
    // A saved ordinary dictation: blue only in the Saved column.
    DemographicFields savedOrdinary = saved;
    // Only the priority differs from the red row above, so the change from red to black comes from
    // it alone.
    savedOrdinary.Priority = QStringLiteral("0");
    const AvailableRow o = MakeAvailableRow(savedOrdinary, "o.wav", 0, "", "");
    EXPECT_EQ(o.CellColor(AvailableSavedColumn), RowColor::Blue);
    EXPECT_EQ(o.CellColor(AvailablePriorityColumn), RowColor::Black);
    EXPECT_EQ(o.CellColor(2), RowColor::Black);
}

// Count and total are clamped separately: taking 5000 from {2, 1000} leaves one row and a total of
// 0, not -4000.
TEST(ListCounters, RemovalNeverGoesBelowZero) {
    const struct {
        int rows;
        double total, removed;
        int rowsLeft;
        double totalLeft;
    } cases[] = {
        {1, 5000, 5000, 0, 0}, // the only row
        {2, 1000, 5000, 1, 0}, // a length above the total
        {0, 0, 1000, 0, 0},    // nothing left to count
        {3, 9000.5, 4000, 2, 5000.5},
    };
    for (const auto& c : cases) {
        const ListCounters left = AfterRowRemoved({c.rows, c.total}, c.removed);
        EXPECT_EQ(left.RowCount, c.rowsLeft) << c.rows << " " << c.total;
        EXPECT_EQ(left.TotalMs, c.totalLeft) << c.rows << " " << c.total;
    }
}

// Part seconds are cut, not rounded: 725999 ms gives 00:12:05. Hours run on past a day, so 40
// hours shows as 40:00:00.
TEST(ListCounters, Headings) {
    EXPECT_EQ(AvailableHeading(0, 0), "AVAILABLE:     0     00:00:00");
    EXPECT_EQ(AvailableHeading(7, 725999), "AVAILABLE:     7     00:12:05");
    EXPECT_EQ(CompletedHeading(3, 3723000), "COMPLETED:     3     01:02:03");
    EXPECT_EQ(AvailableHeading(1, 40 * 3600000.0), "AVAILABLE:     1     40:00:00");
}

} // namespace
} // namespace velmora
