/*
 * Builds the list of waiting dictations in the main window and removes single rows from it,
 * keeping the Play and Complete buttons in step with what is listed. A rebuild and a removal both
 * end in the same button check, which compares the current file name in the shared run state with
 * the rows. That check therefore has to run after the rows and the name have changed.
 */
#include "worklists/ui/available_work_list.h"

#include <QPushButton>
#include <QTreeWidget>

#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"

namespace velmora {

AvailableListControls AvailableListControls::Of(frmMain& window) {
    return {window.listViewInQueue,    window.lblInQueue, window.lblFileLengthHMS,
            window.lblFilePositionHMS, window.StatusBar1, window.cmdPlay,
            window.cmdComplete};
}

// The base is initialised before hooks_, so releaseMediaFile is read before the move empties
// hooks.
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
    const AvailableBuildEnd end = build.RefreshAvailableWorkList();
    // Read while this call's build object still exists; the member keeps the answer for later
    // callers.
    lastBuildGotNoAnswer_ = build.FolderDidNotAnswer();
    OfferedActionsFollowTheList();
    return end;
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
    // Runs even when no row was removed. With the name empty, the closing check switches both
    // buttons off unless its first guard returns.
    s.CurrentFileName.clear();
    if (controls_.StatusBar1) controls_.StatusBar1->Clear();
    ReleaseMediaFile();
    ShowFigures();
    OfferedActionsFollowTheList();
}

void AvailableWorkList::OfferedActionsFollowTheList() {
    const RunState& s = needs_.state;
    // With ReviewOnlyPlayback set, the check is skipped if ReviewOnlySetting is off but still runs
    // if it is on.
    if (s.JobStarted || (s.ReviewOnlyPlayback && !s.ReviewOnlySetting)) return;
    QList<QPushButton*> offered;
    // Only enabled buttons are collected, so this method can switch them off but never on.
    for (QPushButton* b : {controls_.cmdPlay, controls_.cmdComplete})
        if (b && b->isEnabled()) offered << b;
    if (offered.isEmpty()) return;
    if (!s.CurrentFileName.isEmpty()) {
        const QTreeWidget* list = controls_.listViewInQueue;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(AvailableFileNameColumn) == s.CurrentFileName) return;
    }
    for (QPushButton* b : offered)
        b->setEnabled(false);
}

} // namespace velmora
