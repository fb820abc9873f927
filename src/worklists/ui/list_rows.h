#pragma once

#include <QColor>
#include <QTreeWidgetItem>

#include <array>
#include <functional>
#include <vector>

#include "worklists/available_row.h"
#include "worklists/work_list_build_core.h"

class QTreeWidget;

namespace velmora {

// Each row of a work list carries its own play length, which a removal of
// the row subtracts from the list's total.
double RowLengthMs(const QTreeWidgetItem* item);
void SetRowLengthMs(QTreeWidgetItem* item, double lengthMs);

// Black RGB(0,0,0), red RGB(255,0,0), blue RGB(0,0,255).
QColor ColorOf(RowColor color);

// What a row of a work list shows, before any list item is made of it: the
// texts of its cells one after another in one block (kept as one string and
// one list of values per cell, a list of 100,000 rows left four million
// small blocks to free at once, which the allocator then sorted out in one
// go, holding the window), their colours and the row's length.
struct RowCells {
    // Enough for the widest list (the Completed list's 19 columns).
    static constexpr int kMostColumns = 19;

    RowCells() = default;
    RowCells(const QStringList& texts, const std::array<RowColor, kMostColumns>& colors,
             double lengthMs);
    QStringView Text(int column) const;

    QString cells;
    // Where each cell's text begins in cells; the last one ends it.
    std::array<quint16, kMostColumns + 1> starts{};
    int cellCount = 0;
    std::array<RowColor, kMostColumns> colors{};
    double lengthMs = 0;
};

// A row of a work list. Its cell texts, colours and length are answered
// from the row's own cells rather than stored per cell: a list of tens of
// thousands of rows is built, sorted and cleared on every refresh, and each
// stored value is an allocation of its own. A value set on the item later
// takes the place of the row's own.
class WorkListItem : public QTreeWidgetItem {
  public:
    static constexpr int kMostColumns = RowCells::kMostColumns;

    explicit WorkListItem(RowCells cells);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;
    QTreeWidgetItem* clone() const override;

  private:
    RowCells cells_;
    // The cells whose text was set on the item later, one bit each.
    quint32 setTexts_ = 0;
};

// The cells of a row's texts and colours.
template <typename Row> RowCells MakeRowCells(const Row& row, int columnCount);
// A list item of a row's cell texts and colours.
template <typename Row> QTreeWidgetItem* MakeListItem(const Row& row, int columnCount);

// Sorts a list by the remembered sort, or by default: the date-time key
// ascending, then stably the priority key descending, so priority rows come
// first and each group runs oldest first. Keys compare as text; rows of
// equal keys keep their order.
void SortListRows(QTreeWidget* list, const ListSort& sort, int priorityKeyColumn,
                  int dateTimeKeyColumn);

// The same order of rows no list holds, `count` of them whose texts
// `textOf` (row, column) gives: `order` becomes their positions in that
// order. The column and order the list's header shows for it. Touches
// nothing but the rows, so it may run on a thread of its own.
struct SortIndicator {
    int column;
    Qt::SortOrder order;
};
SortIndicator SortRowOrder(std::vector<qsizetype>& order, qsizetype count,
                           const std::function<QString(qsizetype row, int column)>& textOf,
                           const ListSort& sort, int priorityKeyColumn, int dateTimeKeyColumn);

} // namespace velmora
