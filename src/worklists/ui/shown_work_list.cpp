#include "worklists/ui/shown_work_list.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <utility>

#include "intake/intake_feedback.h"
#include "platform/core/clock.h"
#include "platform/core/folder_answer.h"
#include "settings/run_state.h"
#include "shell/caption_label.h"
#include "worklists/available_work_list_build.h"
#include "worklists/completed_work_list_build.h"
#include "worklists/list_counters.h"
#include "worklists/ui/list_rows.h"

namespace velmora {

namespace {
// Rows put into the list, or taken out of it, in one call; the clock decides
// when the interface runs between them.
constexpr qsizetype kRowsPerAdd = 1000;
constexpr qsizetype kRowsPerTake = 500;
} // namespace

template <typename View>
ShownWorkList<View>::ShownWorkList(const WorkListBuildNeeds& needs, const WorkListFigures& figures,
                                   ShownListParts parts)
    : needs_(needs), figures_(figures), parts_(std::move(parts)) {}

template <typename View> ShownWorkList<View>::~ShownWorkList() = default;

template <typename View> void ShownWorkList<View>::ClearRows() {
    // A list of 100,000 rows takes longer to take out and delete than the
    // interface may wait (taken out in one call: 30 to 130 ms): the rows
    // leave the list from its end a part at a time, each deleted as it
    // leaves, the interface running between the slices. (Deleted on another
    // thread, they would hold the interface all the same: the memory they
    // leave is put back in order by whichever thread asks for a larger block
    // next.) Nothing stays selected meanwhile, as nothing would once they
    // all left at once.
    QTreeWidget* list = parts_.list;
    list->setCurrentItem(nullptr);
    list->clearSelection();
    QAbstractItemModel* model = list->model();
    const Clock& clock = needs_.clock;
    qint64 sliceStart = clock.MonotonicMs();
    const auto between = [&] {
        if (clock.MonotonicMs() - sliceStart < WorkListBuildCore::kInterfaceSliceMs) return;
        needs_.feedback.ProcessEvents();
        sliceStart = clock.MonotonicMs();
    };
    for (int left = model->rowCount(); left > 0; left = model->rowCount()) {
        const int n = qMin<int>(int(kRowsPerTake), left);
        model->removeRows(left - n, n);
        between();
    }
    pending_.clear();
}

template <typename View> void ShownWorkList<View>::AddRow(const Row& row) {
    pending_.push_back(MakeRowCells(row, parts_.columnCount));
}

template <typename View> void ShownWorkList<View>::EndRows() {
    AddPending(std::exchange(pending_, {}), nullptr, {});
}

template <typename View> void ShownWorkList<View>::SortRows(const ListSort& sort) {
    // The rows are the sort's alone while it runs: none is in the list, and
    // none is left for a clearing of the list to delete under it.
    const QList<QTreeWidgetItem*> held = parts_.list->invisibleRootItem()->takeChildren();
    std::deque<RowCells> cells = std::exchange(pending_, {});
    std::vector<qsizetype> order;
    SortIndicator shown{};
    RunOffInterfaceThread([&] {
        shown = SortRowOrder(
            order, held.size() + qsizetype(cells.size()),
            [&](qsizetype row, int column) {
                return row < held.size() ? held[row]->text(column)
                                         : cells[size_t(row - held.size())].Text(column).toString();
            },
            sort, parts_.priorityKeyColumn, parts_.dateTimeKeyColumn);
    });
    AddPending(std::move(cells), &order, held);
    parts_.list->header()->setSortIndicator(shown.column, shown.order);
}

template <typename View>
void ShownWorkList<View>::AddPending(std::deque<RowCells> cells,
                                     const std::vector<qsizetype>* order,
                                     const QList<QTreeWidgetItem*>& held) {
    const qsizetype count = held.size() + qsizetype(cells.size());
    AddInSlices(count, [&](qsizetype at) -> QTreeWidgetItem* {
        const qsizetype row = order ? (*order)[size_t(at)] : at;
        if (row < held.size()) return held[row];
        return new WorkListItem(std::move(cells[size_t(row - held.size())]));
    });
}

template <typename View>
void ShownWorkList<View>::AddInSlices(qsizetype count,
                                      const std::function<QTreeWidgetItem*(qsizetype)>& rowAt) {
    // A list on the screen lays all its rows out anew at every turn of the
    // interface: in one go, it does so once.
    const bool shown = parts_.list->isVisible();
    const Clock& clock = needs_.clock;
    qint64 sliceStart = clock.MonotonicMs();
    QList<QTreeWidgetItem*> rows;
    for (qsizetype at = 0; at < count;) {
        const qsizetype n = shown ? count : qMin<qsizetype>(kRowsPerAdd, count - at);
        rows.clear();
        rows.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            rows << rowAt(at + i);
        parts_.list->addTopLevelItems(rows);
        at += n;
        if (at < count &&
            clock.MonotonicMs() - sliceStart >= WorkListBuildCore::kInterfaceSliceMs) {
            needs_.feedback.ProcessEvents();
            sliceStart = clock.MonotonicMs();
        }
    }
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
