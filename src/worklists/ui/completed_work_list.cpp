/*
 * Ties the Completed list to the window: it gathers the controls, wraps each build so that the
 * list is marked as building and the filter choice is off, and updates selection, buttons and
 * figures when one row leaves. The build gets this object as its services, through which its
 * progress text reaches the label.
 */
#include "worklists/ui/completed_work_list.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

CompletedListControls CompletedListControls::Of(frmMain& window) {
    // Filled by position, so the order here must follow the members of the struct.
    return {window.listViewCompleted,
            window.lblCompleted,
            {window.cmdMoveToQueue, window.cmdDeleteOneCompleted, window.cmdDeleteAllCompleted,
             window.cmdPrintAvailableCompletedList[1]},
            window.lblRefreshing2,
            window.lblFileLengthHMS,
            window.lblFilePositionHMS,
            window.comboFilterChoiceCompleted};
}

// The base is built before hooks_, so releaseMediaFile is copied out of hooks before the rest is
// moved away.
CompletedWorkList::CompletedWorkList(RunState& state, const WorkFilterCriteria& filter,
                                     SettingsDatabase& database, Dialogs& dialogs,
                                     IntakeFeedback& feedback, const Clock& clock,
                                     CompletedListControls controls, CompletedListHooks hooks)
    : ShownWorkList({state, filter, database, dialogs, feedback, clock}, kCompletedListFigures,
                    {controls.listViewCompleted, controls.lblCompleted, controls.lblFileLengthHMS,
                     controls.lblFilePositionHMS, CompletedColumnCount, CompletedPriorityKeyColumn,
                     CompletedDateTimeKeyColumn, hooks.releaseMediaFile}),
      controls_(controls), hooks_(std::move(hooks)) {}

CompletedBuildEnd CompletedWorkList::RefreshCompletedWorkList() {
    QComboBox* combo = controls_.comboFilterChoiceCompleted;
    // Remembered, so that a filter choice that was already off before the build stays off after
    // it.
    const bool comboWasEnabled = combo && combo->isEnabled();
    if (combo) combo->setEnabled(false);
    building_ = true;
    const WorkListBuildNeeds& n = needs_;
    CompletedWorkListBuild build(n.state, n.filter, n.database, n.dialogs, n.feedback, *this,
                                 n.clock, hooks_.pause);
    const CompletedBuildEnd end = build.RefreshCompletedWorkList();
    building_ = false;
    if (combo) combo->setEnabled(comboWasEnabled);
    return end;
}

void CompletedWorkList::DecrementCompletedListData() {
    RunState& s = needs_.state;
    // Removed first, since the buttons and figures below are to reflect the list without the row;
    // taking out the last one turns the buttons off.
    RemoveRow(s.CompletedSelectedIndex);
    s.CompletedFileName.clear();
    for (QPushButton* button : controls_.rowButtons)
        if (button) button->setEnabled(s.CompletedRowCount != 0);
    ReleaseMediaFile();
    ShowFigures();
}

void CompletedWorkList::ShowProgress(const QString& text) {
    if (controls_.lblRefreshing2) controls_.lblRefreshing2->setText(text);
}

} // namespace velmora
