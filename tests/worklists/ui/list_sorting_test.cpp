// Column clicks, Default Sort and the sort memory of the two work lists.
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/general_settings.h"
#include "shell/main_window_fixture.h"
#include "startup/load_settings.h"
#include "worklists/ui/list_rows.h"
#include "worklists/ui/list_sorting.h"

namespace velmora::test {
namespace {

// Each test builds its own ListSorting over the real list and Default Sort button of the window,
// and most run for both lists in turn. Results are read in three places: the row order, the run
// state and the fields stored in the database.
class ListSortingTest : public MainWindowTest {
  protected:
    QTreeWidget* ListOf(SortedList which) const {
        return which == SortedList::Available ? window->listViewInQueue : window->listViewCompleted;
    }
    QPushButton* DefaultButtonOf(SortedList which) const {
        return which == SortedList::Available ? window->cmdResetAvailableWorkSort
                                              : window->cmdResetCompletedWorkSort;
    }
    // Every sorting made here adds to the same clicksSeen and told, so a test that goes through
    // both lists sees the sum.
    std::unique_ptr<ListSorting> Sorting(SortedList which) {
        ListSorting::Hooks hooks;
        hooks.beforeColumnClick = [this] { ++clicksSeen; };
        hooks.tellNotStored = [this](const QString& text) { told << text; };
        return std::make_unique<ListSorting>(which, ListOf(which), DefaultButtonOf(which), state(),
                                             settings(), database(), hooks);
    }
    // Rows named by column 1; the priority and date-and-time keys in the
    // hidden columns of the list, a second text in column 3.
    void Fill(SortedList which, const ListSorting& sorting) {
        QTreeWidget* list = ListOf(which);
        list->clear();
        // Enough columns for the hidden date-and-time keys, which lie at 13 in the Available list
        // and 17 in the Completed list.
        list->setColumnCount(19);
        const struct {
            const char* name;
            const char* priority;
            const char* when;
            const char* author;
        } rows[] = {{"b", "", "2026-01-02", "Cole"},
                    {"p", "Pri", "2026-01-03", "Abel"},
                    {"a", "", "2026-01-01", "Bede"}};
        for (const auto& r : rows) {
            auto* item = new QTreeWidgetItem(list);
            item->setText(1, r.name);
            item->setText(3, r.author);
            item->setText(sorting.PriorityKeyColumn(), r.priority);
            item->setText(sorting.DateTimeKeyColumn(), r.when);
        }
        // Starts from the default sort: "p" leads by its priority, then "a" of January 1 comes
        // before "b" of January 2, giving "pab".
        SortListRows(list, ListSort{}, sorting.PriorityKeyColumn(), sorting.DateTimeKeyColumn());
    }
    QString Order(SortedList which) const {
        QString names;
        QTreeWidget* list = ListOf(which);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names += list->topLevelItem(i)->text(1);
        return names;
    }
    // Reads what was really stored, under the field name that belongs to the given list, and not
    // the value in memory.
    QString Field(SortedList which, const char* available, const char* completed) {
        return StoredField(QLatin1String(which == SortedList::Available ? available : completed));
    }

    int clicksSeen = 0;
    QStringList told;
};

const SortedList kBoth[] = {SortedList::Available, SortedList::Completed};

TEST_F(ListSortingTest, TheOrderFlipsOnEveryClickAcrossColumnsAndIsStored) {
    for (SortedList which : kBoth) {
        auto sorting = Sorting(which);
        Fill(which, *sorting);
        EXPECT_EQ(Order(which), "pab"); // priority first, then oldest first

        sorting->ColumnClick(3); // after the default sort: ascending
        // Ascending by author gives Abel, Bede, Cole, which are the rows p, a, b. The order
        // happens to match the default sort.
        EXPECT_EQ(Order(which), "pab");
        sorting->ColumnClick(1); // another column: the order flips again
        // Names descending are p, b, a. The direction belongs to the list and not to the column,
        // so a first click on a new column can sort downwards; it is stored as 1.
        EXPECT_EQ(Order(which), "pba");
        const RunState& s = state();
        if (which == SortedList::Available) {
            EXPECT_TRUE(s.AvailableSortSetByUser);
            EXPECT_EQ(s.AvailableSortColumn, 1);
            EXPECT_EQ(s.AvailableSortOrder, 1);
        } else {
            EXPECT_TRUE(s.CompletedSortSetByUser);
            EXPECT_EQ(s.CompletedSortColumn, 1);
            EXPECT_EQ(s.CompletedSortOrder, 1);
        }
        EXPECT_EQ(Field(which, "AvailableColumnIndex", "CompletedColumnIndex"), "1");
        EXPECT_EQ(Field(which, "AvailableColumnSort", "CompletedColumnSort"), "1");
        EXPECT_EQ(
            Field(which, "AvailableColumnSortSetByUserFlag", "CompletedColumnSortSetByUserFlag"),
            "1");
    }
    // Two clicks on each of the two lists, each reported to the hook once.
    EXPECT_EQ(clicksSeen, 4);
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(ListSortingTest, DictDateSortsByTheHiddenDateAndTimeKey) {
    for (SortedList which : kBoth) {
        auto sorting = Sorting(which);
        Fill(which, *sorting);
        // Column 8 has no text in these rows, so a sort by the column itself could not give "abp";
        // the keys of January 1, 2 and 3 do. What gets stored is the key column, 13 or 17, and not
        // the 8 that was clicked.
        sorting->ColumnClick(8);
        EXPECT_EQ(Order(which), "abp");
        const QString key = which == SortedList::Available ? "13" : "17";
        EXPECT_EQ(Field(which, "AvailableColumnIndex", "CompletedColumnIndex"), key);
    }
}

TEST_F(ListSortingTest, DefaultSortIsRememberedAcrossARestart) {
    for (SortedList which : kBoth) {
        auto sorting = Sorting(which);
        Fill(which, *sorting);
        // Two clicks on one column sort it up and then down, so the list is away from the default
        // order when the button is pressed.
        sorting->ColumnClick(1);
        sorting->ColumnClick(1);
        DefaultButtonOf(which)->click();
        EXPECT_EQ(Order(which), "pab");
        // The flag goes back; the column and order stay in the row.
        EXPECT_EQ(
            Field(which, "AvailableColumnSortSetByUserFlag", "CompletedColumnSortSetByUserFlag"),
            "0");
        EXPECT_EQ(Field(which, "AvailableColumnIndex", "CompletedColumnIndex"), "1");

        // The next start reads the default sort back.
        GeneralSettings reread;
        // Loaded from the database into fresh settings and a fresh run state, so nothing kept in
        // memory can stand in for what was stored.
        ASSERT_TRUE(reread.Load(database()));
        RunState next;
        CopySettingsAtLoad(reread, programFolder, next);
        EXPECT_FALSE(which == SortedList::Available ? next.AvailableSortSetByUser
                                                    : next.CompletedSortSetByUser);
    }
}

TEST_F(ListSortingTest, ASortThatCannotBeStoredStillHoldsAndIsTold) {
    auto sorting = Sorting(SortedList::Available);
    Fill(SortedList::Available, *sorting);
    // With the database closed the store must fail, while the sort itself still works on the rows
    // and the run state. The user is told exactly once.
    database().Close();
    sorting->ColumnClick(1);
    EXPECT_EQ(Order(SortedList::Available), "abp");
    EXPECT_TRUE(state().AvailableSortSetByUser);
    EXPECT_EQ(state().AvailableSortColumn, 1);
    EXPECT_EQ(told, QStringList{ListSorting::NotStoredText()});
}

TEST_F(ListSortingTest, HeadingClicksOfTheWindowReachTheSort) {
    auto sorting = Sorting(SortedList::Available);
    Fill(SortedList::Available, *sorting);
    // Sends the header's own signal instead of calling ColumnClick, which shows that the sorting
    // connected itself to the heading. A count of 1 shows that one click is handled once.
    window->listViewInQueue->header()->sectionClicked(1);
    EXPECT_EQ(Order(SortedList::Available), "abp");
    EXPECT_EQ(clicksSeen, 1);
}

} // namespace
} // namespace velmora::test
