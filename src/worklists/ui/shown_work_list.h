#pragma once

#include <QList>

#include <deque>
#include <functional>
#include <vector>

#include "worklists/ui/list_rows.h"
#include "worklists/work_list_build_core.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

class CaptionLabel;

// The controls a work list of the main window shows on, and its columns.
struct ShownListParts {
    QTreeWidget* list = nullptr;
    QLabel* heading = nullptr;
    // The player's length and position labels.
    QLabel* lengthLabel = nullptr;
    CaptionLabel* positionLabel = nullptr;
    int columnCount = 0;
    int priorityKeyColumn = 0;
    int dateTimeKeyColumn = 0;
    // The player lets go of its file.
    std::function<void()> releaseMediaFile;
};

// A work list of the main window as the view of its build: rows found by
// the running build are shown at its end, since a shown list would lay
// itself out anew each time the interface runs. At the end they are sorted
// off the interface thread before they go in, and go into a hidden list a
// slice at a time with the interface running between; the rows of the
// build before leave the list and are deleted a slice at a time.
template <typename View> class ShownWorkList : public View {
  public:
    using Row = typename View::Row;

    ~ShownWorkList() override;

    void ClearRows() override;
    void AddRow(const Row& row) override;
    void EndRows() override;
    void SortRows(const ListSort& sort) override;
    void ShowHeading(const QString& text) override;
    void ResetTimeLabels() override;
    void ReleaseMediaFile() override;

  protected:
    ShownWorkList(const WorkListBuildNeeds& needs, const WorkListFigures& figures,
                  ShownListParts parts);

    // Takes row `index` (from 1) out of the list and its own length out of
    // the list's total. The player is not asked again: opening the file to
    // measure it would hold it from the workstation that wants it. An index
    // that names no row (nothing was selected, or the list was rebuilt
    // meanwhile) removes nothing.
    void RemoveRow(int index);
    // The heading of the list's row count and total.
    void ShowFigures();

    WorkListBuildNeeds needs_;

  private:
    // Puts `count` rows into the list, in order, a slice at a time, the
    // interface running between the slices, while it is hidden (as during
    // a refresh); `rowAt` gives (and makes) the n-th.
    void AddInSlices(qsizetype count, const std::function<QTreeWidgetItem*(qsizetype)>& rowAt);
    // Puts the rows held and the cells found into the list, in `order`
    // (positions among held, then cells; null: as they are), the cells' list
    // items made in the order they go in.
    void AddPending(std::deque<RowCells> cells, const std::vector<qsizetype>* order,
                    const QList<QTreeWidgetItem*>& held);

    const WorkListFigures& figures_;
    ShownListParts parts_;
    // The rows found by the running build, kept as their cells until they
    // go into the list: items made one after another in the order shown lie
    // one after another in memory, and the list's layout of 100,000 of them
    // reads each one (half the time of items made in another order). In
    // blocks: a list that grew by moving all its rows at once would hold
    // the interface for as long as that takes at 100,000 rows.
    std::deque<RowCells> pending_;
};

} // namespace velmora
