#include "worklists/ui/available_work_list.h"

#include <QTreeWidget>

#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"

namespace velmora {

AvailableListControls AvailableListControls::Of(frmMain& window) {
    return {window.listViewInQueue, window.lblInQueue, window.lblFileLengthHMS,
            window.lblFilePositionHMS, window.StatusBar1};
}

AvailableWorkList::AvailableWorkList(RunState& state, const WorkFilterCriteria& filter,
                                     SettingsDatabase& database, Dialogs& dialogs,
                                     IntakeFeedback& feedback, const Clock& clock,
                                     AvailableListControls controls, AvailableListHooks hooks)
    : ShownWorkList({state, filter, database, dialogs, feedback, clock}, kAvailableListFigures,
                    {controls.listViewInQueue, controls.lblInQueue, controls.lblFileLengthHMS,
                     controls.lblFilePositionHMS, AvailableColumnCount, AvailablePriorityKeyColumn,
                     AvailableDateTimeKeyColumn, hooks.releaseMediaFile}),
      controls_(controls), hooks_(std::move(hooks)) {}

AvailableBuildEnd AvailableWorkList::RefreshAvailableWorkList() {
    const WorkListBuildNeeds& n = needs_;
    AvailableWorkListBuild build(n.state, n.filter, n.database, n.dialogs, n.feedback, *this,
                                 n.clock, hooks_.steps);
    return build.RefreshAvailableWorkList();
}

void AvailableWorkList::DecrementQueueListData() {
    RunState& s = needs_.state;
    QTreeWidget* list = controls_.listViewInQueue;
    const int before = list->topLevelItemCount();
    RemoveRow(s.AvailableSelectedIndex);
    if (list->topLevelItemCount() != before) {
        // The row that moved into its place is not open: none stays marked.
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
    s.CurrentFileName.clear();
    if (controls_.StatusBar1) controls_.StatusBar1->Clear();
    ReleaseMediaFile();
    ShowFigures();
}

} // namespace velmora
