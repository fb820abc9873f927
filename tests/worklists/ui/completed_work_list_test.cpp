/*
 * Takes rows out of the Completed list one at a time and checks that the widget, the count and
 * total in the run state, the label and the four buttons stay in step. The rows are put in by
 * hand, so no folder or refresh is involved. The same call is made with two rows, one row and
 * none.
 */
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/work_filter_criteria.h"
#include "shell/main_window_fixture.h"
#include "worklists/ui/completed_work_list.h"
#include "worklists/ui/list_rows.h"

namespace velmora::test {
namespace {

class CompletedListTest : public MainWindowTest {
  protected:
    // Count and total grow with each row, as the decrement later subtracts from both.
    void AddRow(const QString& name, double lengthMs) {
        auto* row = new QTreeWidgetItem(window->listViewCompleted);
        row->setText(15, name);
        SetRowLengthMs(row, lengthMs);
        ++state().CompletedRowCount;
        state().CompletedTotalMs += lengthMs;
    }
    QList<QPushButton*> RowButtons() const {
        return {window->cmdMoveToQueue, window->cmdDeleteOneCompleted,
                window->cmdDeleteAllCompleted, window->cmdPrintAvailableCompletedList[1]};
    }
};

TEST_F(CompletedListTest, DecrementTakesOutTheRowAndDisablesTheButtonsAtZero) {
    AddRow("a.wav", 61000);
    AddRow("b.wav", 2000);
    int releases = 0;
    CompletedListHooks hooks;
    hooks.releaseMediaFile = [&] { ++releases; };
    WorkFilterCriteria filter;
    CompletedWorkList list(state(), filter, database(), dialogs, *window, clock,
                           CompletedListControls::Of(*window), hooks);
    WorkListServices& services = list;
    // Switched off first, so that finding them on with one row left proves the call sets them both
    // ways.
    for (QPushButton* b : RowButtons())
        b->setEnabled(false);

    state().CompletedFileName = "a.wav";
    state().CompletedSelectedIndex = 1;
    services.DecrementCompletedListData();
    EXPECT_EQ(window->listViewCompleted->topLevelItemCount(), 1);
    EXPECT_EQ(window->listViewCompleted->topLevelItem(0)->text(15), "b.wav");
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     1     00:00:02");
    EXPECT_TRUE(state().CompletedFileName.isEmpty());
    for (QPushButton* b : RowButtons())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(releases, 1);

    // The row's 2000 ms would take the total to -1900; it must stop at 0. The name was cleared by
    // the first call and is not set again.
    state().CompletedTotalMs = 100; // less than the row's own length
    services.DecrementCompletedListData();
    EXPECT_EQ(state().CompletedRowCount, 0);
    EXPECT_EQ(state().CompletedTotalMs, 0);
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     0     00:00:00");
    for (QPushButton* b : RowButtons())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // Nothing left to name: nothing changes.
    services.DecrementCompletedListData();
    EXPECT_EQ(state().CompletedRowCount, 0);
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     0     00:00:00");
}

} // namespace
} // namespace velmora::test
