#include "worklists/ui/completed_work_list.h"

#include <QComboBox>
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
             window.cmdPrintAvailableCompletedList[1]},
            window.lblRefreshing2,
            window.lblFileLengthHMS,
            window.lblFilePositionHMS,
            window.comboFilterChoiceCompleted};
}

CompletedWorkList::CompletedWorkList(RunState& state, const WorkFilterCriteria& filter,
                                     SettingsDatabase& database, Dialogs& dialogs,
                                     IntakeFeedback& feedback, const Clock& clock,
                                     CompletedListControls controls, CompletedListHooks hooks)
    : state_(state), filter_(filter), database_(database), dialogs_(dialogs), feedback_(feedback),
      clock_(clock), controls_(controls), hooks_(std::move(hooks)) {}

CompletedWorkList::~CompletedWorkList() {
    qDeleteAll(pending_);
}

CompletedBuildEnd CompletedWorkList::RefreshCompletedWorkList() {
    QComboBox* combo = controls_.comboFilterChoiceCompleted;
    const bool comboWasEnabled = combo && combo->isEnabled();
    if (combo) combo->setEnabled(false);
    building_ = true;
    CompletedWorkListBuild build(state_, filter_, database_, dialogs_, feedback_, *this, clock_,
                                 hooks_.pause);
    const CompletedBuildEnd end = build.RefreshCompletedWorkList();
    building_ = false;
    if (combo) combo->setEnabled(comboWasEnabled);
    return end;
}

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
    ReleaseMediaFile();
    controls_.lblCompleted->setText(CompletedHeading(s.CompletedRowCount, s.CompletedTotalMs));
}

void CompletedWorkList::ClearRows() {
    qDeleteAll(pending_);
    pending_.clear();
    controls_.listViewCompleted->clear();
}

void CompletedWorkList::AddRow(const CompletedRow& row) {
    pending_ << MakeListItem(row, CompletedColumnCount);
}

void CompletedWorkList::EndRows() {
    if (pending_.isEmpty()) return;
    controls_.listViewCompleted->addTopLevelItems(pending_);
    pending_.clear();
}

void CompletedWorkList::SortRows(const ListSort& sort) {
    SortListRows(controls_.listViewCompleted, sort, CompletedPriorityKeyColumn,
                 CompletedDateTimeKeyColumn);
}

void CompletedWorkList::ShowHeading(const QString& text) {
    controls_.lblCompleted->setText(text);
}

void CompletedWorkList::ShowProgress(const QString& text) {
    if (controls_.lblRefreshing2) controls_.lblRefreshing2->setText(text);
}

void CompletedWorkList::ResetTimeLabels() {
    for (QLabel* label : {controls_.lblFileLengthHMS, controls_.lblFilePositionHMS})
        if (label) label->setText(QStringLiteral("00:00:00"));
}

void CompletedWorkList::ReleaseMediaFile() {
    if (hooks_.releaseMediaFile) hooks_.releaseMediaFile();
}

} // namespace velmora
