#include "worklists/ui/shown_work_list.h"

#include <QLabel>
#include <QTreeWidget>

#include "settings/run_state.h"
#include "shell/caption_label.h"
#include "worklists/available_work_list_build.h"
#include "worklists/completed_work_list_build.h"
#include "worklists/list_counters.h"
#include "worklists/ui/list_rows.h"

namespace velmora {

template <typename View>
ShownWorkList<View>::ShownWorkList(const WorkListBuildNeeds& needs, const WorkListFigures& figures,
                                   ShownListParts parts)
    : needs_(needs), figures_(figures), parts_(std::move(parts)) {}

template <typename View> ShownWorkList<View>::~ShownWorkList() {
    qDeleteAll(pending_);
}

template <typename View> void ShownWorkList<View>::ClearRows() {
    qDeleteAll(pending_);
    pending_.clear();
    parts_.list->clear();
}

template <typename View> void ShownWorkList<View>::AddRow(const Row& row) {
    pending_ << MakeListItem(row, parts_.columnCount);
}

template <typename View> void ShownWorkList<View>::EndRows() {
    if (pending_.isEmpty()) return;
    parts_.list->addTopLevelItems(pending_);
    pending_.clear();
}

template <typename View> void ShownWorkList<View>::SortRows(const ListSort& sort) {
    SortListRows(parts_.list, sort, parts_.priorityKeyColumn, parts_.dateTimeKeyColumn);
}

template <typename View> void ShownWorkList<View>::ShowHeading(const QString& text) {
    parts_.heading->setText(text);
}

template <typename View> void ShownWorkList<View>::ResetTimeLabels() {
    const QString zero = QStringLiteral("00:00:00");
    if (parts_.lengthLabel) parts_.lengthLabel->setText(zero);
    // After the length: the position's change handling reads it.
    if (parts_.positionLabel) parts_.positionLabel->setText(zero);
}

template <typename View> void ShownWorkList<View>::ReleaseMediaFile() {
    if (parts_.releaseMediaFile) parts_.releaseMediaFile();
}

template <typename View> void ShownWorkList<View>::RemoveRow(int index) {
    QTreeWidget* list = parts_.list;
    if (index < 1 || index > list->topLevelItemCount()) return;
    QTreeWidgetItem* row = list->takeTopLevelItem(index - 1);
    int& rowCount = needs_.state.*figures_.RowCount;
    double& totalMs = needs_.state.*figures_.TotalMs;
    const ListCounters left = AfterRowRemoved({rowCount, totalMs}, RowLengthMs(row));
    delete row;
    rowCount = left.RowCount;
    totalMs = left.TotalMs;
}

template <typename View> void ShownWorkList<View>::ShowFigures() {
    ShowHeading(figures_.HeadingOf(needs_.state));
}

template class ShownWorkList<AvailableListView>;
template class ShownWorkList<CompletedListView>;

} // namespace velmora
