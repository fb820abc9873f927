// Order columns: start-up renumbering and placing, which mend what an
// interrupted reorder left.

#include "settings/order_rules.h"
#include "settings_fixture.h"

#include <algorithm>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Checks that the two order-mending calls turn a disturbed ForcedSort column back into a gapless
// one. A test writes a starting state straight into the table, runs RenumberFilterPositions or
// PlaceUnpositionedFtpProfiles on a view, expects 0 back, and compares the outcome with a list.
// The lists hold "key@position" strings in view order, so one comparison covers both the sequence
// of rows and the number each row holds.
class OrderRules : public SettingsFixture {
  protected:
    QStringList Filters() { return Order(SettingsTable::FilterDefinitions, "FilterName"); }
    QStringList Profiles() { return Order(SettingsTable::FtpSettings, "NumericSortImage"); }
    QStringList DefaultProfiles() {
        QStringList out;
        for (int n = 1; n <= 25; ++n)
            out << QString("%1@%2").arg(n).arg(n + 9);
        return out;
    }
    // Every profile to a position, through positions no row holds.
    void SetAllProfiles(const std::function<int(int)>& position) {
        // Two passes keep a row from being given a position that another row still holds. With n +
        // 9 as the target, profile 1 goes to 101 and then to 10, by which time every old position
        // has been vacated.
        for (int n = 1; n <= 25; ++n)
            SetProfilePosition(n, QString::number(100 + n));
        for (int n = 1; n <= 25; ++n)
            SetProfilePosition(n, QString::number(position(n)));
    }
    void SetProfilePosition(int n, const QString& position) {
        Exec("UPDATE FtpSettings SET ForcedSort = ? WHERE NumericSort = ?", {position, n});
    }
};

TEST_F(OrderRules, RenumbersFiltersFrom1001InTheirOrder) {
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> rows;
        QStringList expected;
    };
    // In the swap case B sits at 9999, which sorts after C's 1002, so B ends up last at 1003
    // rather than back in second place.
    const Case cases[] = {
        {"gaps", {{"A", "1001"}, {"B", "1005"}, {"C", "1009"}}, {"A@1001", "B@1002", "C@1003"}},
        {"interrupted swap",
         {{"A", "1001"}, {"B", "9999"}, {"C", "1002"}},
         {"A@1001", "C@1002", "B@1003"}},
        {"starts late", {{"A", "1002"}, {"B", "1003"}}, {"A@1001", "B@1002"}},
        {"already right", {{"A", "1001"}, {"B", "1002"}}, {"A@1001", "B@1002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFilters(c.rows);
        SettingsView view(*db_, SettingsTable::FilterDefinitions);
        EXPECT_EQ(RenumberFilterPositions(view), 0);
        EXPECT_EQ(Filters(), c.expected);
        // The view must end on the first row after renumbering; section cuts "A@1001" down to "A".
        EXPECT_EQ(view.Text("FilterName"), c.expected.first().section('@', 0, 0));
    }
}

TEST_F(OrderRules, AddAndDeleteThenRenumber) {
    SetFilters({{"A", "1001"}, {"B", "1002"}, {"C", "1003"}});
    SettingsView view(*db_, SettingsTable::FilterDefinitions);
    ASSERT_TRUE(view.Open());
    view.AddNew();
    view.SetField("FilterName", "D");
    // Three rows fill 1001 to 1003, so 3 + 1001 gives 1004, the next free position. The sum only
    // works while the numbering has no gaps.
    view.SetField("ForcedSort", QString::number(view.RecordCount() + 1001));
    ASSERT_TRUE(view.Update());
    EXPECT_EQ(Filters(), QStringList({"A@1001", "B@1002", "C@1003", "D@1004"}));
    ASSERT_TRUE(view.FindFirst("FilterName", "B"));
    ASSERT_TRUE(view.Delete());
    // Deleting B leaves 1001, 1003 and 1004; renumbering closes the gap.
    EXPECT_EQ(RenumberFilterPositions(view), 0);
    EXPECT_EQ(Filters(), QStringList({"A@1001", "C@1002", "D@1003"}));
}

TEST_F(OrderRules, PlacesFtpProfilesLeftAt99) {
    struct Case {
        const char* what;
        QList<QPair<int, QString>> positions; // changes from the default order
        QList<QPair<int, QString>> expected;  // changes from the default order after placing
    };
    const Case cases[] = {
        {"interrupted after the first step", {{7, "99"}}, {}},
        // 7 and 8 were exchanging: 8 already took 7's place "16".
        {"interrupted after the second step", {{7, "99"}, {8, "16"}}, {{7, "17"}, {8, "16"}}},
        {"nothing to place", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so each must first undo what the previous one left.
        SetAllProfiles([](int n) { return n + 9; });
        for (const auto& p : c.positions)
            SetProfilePosition(p.first, p.second);
        SettingsView view(*db_, SettingsTable::FtpSettings);
        EXPECT_EQ(PlaceUnpositionedFtpProfiles(view), 0);
        QStringList expected;
        for (int n = 1; n <= 25; ++n) {
            QString position = QString::number(n + 9);
            for (const auto& e : c.expected)
                if (e.first == n) position = e.second;
            expected << QString("%1@%2").arg(n).arg(position);
        }
        QStringList actual = Profiles();
        // Profiles come back by position while the expected list is built by profile number.
        // Comparing the part before '@' as a number puts "10@19" after "9@18".
        std::sort(actual.begin(), actual.end(), [](const QString& a, const QString& b) {
            return a.section('@', 0, 0).toInt() < b.section('@', 0, 0).toInt();
        });
        EXPECT_EQ(actual, expected);
    }
}

} // namespace
