#include "worklists/ui/completed_work_list.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/run_state.h"
#include "shell/main_window.h"
#include "worklists/list_counters.h"
#include "worklists/ui/list_rows.h"

namespace velmora {

CompletedListControls CompletedListControls::Of(frmMain& window) {
    return {window.listViewCompleted,
            window.lblCompleted,
            {window.cmdMoveToQueue, window.cmdDeleteOneCompleted, window.cmdDeleteAllCompleted,
             window.cmdPrintAvailableCompletedList[1]}};
}

CompletedWorkList::CompletedWorkList(RunState& state, CompletedListControls controls,
                                     std::function<void()> releaseMediaFile)
    : state_(state), controls_(controls), releaseMediaFile_(std::move(releaseMediaFile)) {}

void CompletedWorkList::DecrementCompletedListData() {
    RunState& s = state_;
    QTreeWidget* list = controls_.listViewCompleted;
    const int index = s.CompletedSelectedIndex;
    if (index >= 1 && index <= list->topLevelItemCount()) {
        QTreeWidgetItem* row = list->takeTopLevelItem(index - 1);
        const ListCounters left =
            AfterRowRemoved({s.CompletedRowCount, s.CompletedTotalMs}, RowLengthMs(row));
        delete row;
        s.CompletedRowCount = left.RowCount;
        s.CompletedTotalMs = left.TotalMs;
    }
    s.CompletedFileName.clear();
    for (QPushButton* button : controls_.rowButtons)
        if (button) button->setEnabled(s.CompletedRowCount != 0);
    if (releaseMediaFile_) releaseMediaFile_();
    controls_.lblCompleted->setText(CompletedHeading(s.CompletedRowCount, s.CompletedTotalMs));
}

} // namespace velmora
