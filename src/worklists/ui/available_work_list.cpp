#include "worklists/ui/available_work_list.h"

#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QTreeWidget>

#include <algorithm>

#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"
#include "worklists/list_counters.h"
#include "worklists/ui/list_rows.h"

namespace velmora {

AvailableListControls AvailableListControls::Of(frmMain& window) {
    return {window.listViewInQueue, window.lblInQueue, window.lblFileLengthHMS,
            window.lblFilePositionHMS, window.StatusBar1};
}

AvailableWorkList::AvailableWorkList(RunState& state, const WorkFilterCriteria& filter,
                                     SettingsDatabase& database, Dialogs& dialogs,
                                     IntakeFeedback& feedback, const Clock& clock,
                                     AvailableListControls controls, AvailableListHooks hooks)
    : state_(state), filter_(filter), database_(database), dialogs_(dialogs), feedback_(feedback),
      clock_(clock), controls_(controls), hooks_(std::move(hooks)) {}

AvailableWorkList::~AvailableWorkList() {
    qDeleteAll(pending_);
}

AvailableBuildEnd AvailableWorkList::RefreshAvailableWorkList() {
    AvailableWorkListBuild build(state_, filter_, database_, dialogs_, feedback_, *this, clock_,
                                 hooks_.steps);
    return build.RefreshAvailableWorkList();
}

void AvailableWorkList::DecrementQueueListData() {
    RunState& s = state_;
    QTreeWidget* list = controls_.listViewInQueue;
    const int index = s.AvailableSelectedIndex;
    // The selection may name no row (nothing was selected, or the list was
    // rebuilt meanwhile): then nothing is taken out.
    const bool named = index >= 1 && index <= list->topLevelItemCount();
    double rowLengthMs = 0;
    if (named) {
        QTreeWidgetItem* row = list->takeTopLevelItem(index - 1);
        rowLengthMs = RowLengthMs(row);
        delete row;
        // The row that moved into its place is not open: none stays marked.
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
    s.CurrentFileName.clear();
    if (controls_.StatusBar1) controls_.StatusBar1->Clear();
    // The row's own length leaves the total; the player is not asked again:
    // opening the file to measure it would hold it from the workstation
    // that wants it.
    if (named) {
        const ListCounters left =
            AfterRowRemoved({s.AvailableRowCount, s.AvailableTotalMs}, rowLengthMs);
        s.AvailableRowCount = left.RowCount;
        s.AvailableTotalMs = left.TotalMs;
    }
    ReleaseMediaFile();
    ShowHeading(AvailableHeading(s.AvailableRowCount, s.AvailableTotalMs));
}

void AvailableWorkList::ClearRows() {
    qDeleteAll(pending_);
    pending_.clear();
    controls_.listViewInQueue->clear();
}

void AvailableWorkList::AddRow(const AvailableRow& row) {
    pending_ << MakeListItem(row, AvailableColumnCount);
}

void AvailableWorkList::EndRows() {
    if (pending_.isEmpty()) return;
    controls_.listViewInQueue->addTopLevelItems(pending_);
    pending_.clear();
}

void AvailableWorkList::SortRows(const ListSort& sort) {
    SortListRows(controls_.listViewInQueue, sort, AvailablePriorityKeyColumn,
                 AvailableDateTimeKeyColumn);
}

void AvailableWorkList::ShowHeading(const QString& text) {
    controls_.lblInQueue->setText(text);
}

void AvailableWorkList::ResetTimeLabels() {
    controls_.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
    controls_.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
}

void AvailableWorkList::ReleaseMediaFile() {
    if (hooks_.releaseMediaFile) hooks_.releaseMediaFile();
}

} // namespace velmora
