#pragma once

#include <QColor>
#include <QTreeWidgetItem>

#include <array>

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

// A row of a work list. Its cell texts, colours and length are answered
// from the row's own fields rather than stored per cell: a list of tens of
// thousands of rows is built, sorted and cleared on every refresh, and each
// stored value is an allocation of its own. The texts lie one after another
// in one block: kept as one string and one list of values per cell, a list
// of 100,000 rows left four million small blocks to free at once, which the
// allocator then sorted out in one go, holding the window. A value set on
// the item later takes the place of the row's own.
class WorkListItem : public QTreeWidgetItem {
  public:
    // Enough for the widest list (the Completed list's 19 columns).
    static constexpr int kMostColumns = 19;

    WorkListItem(const QStringList& texts, const std::array<RowColor, kMostColumns>& colors,
                 double lengthMs);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;
    QTreeWidgetItem* clone() const override;

  private:
    QString cells_;
    // Where each cell's text begins in cells_; the last one ends it.
    std::array<quint16, kMostColumns + 1> starts_{};
    int cellCount_ = 0;
    // The cells whose text was set on the item later, one bit each.
    quint32 setTexts_ = 0;
    std::array<RowColor, kMostColumns> colors_;
    double lengthMs_;
};

// A list item of a row's cell texts and colours.
template <typename Row> QTreeWidgetItem* MakeListItem(const Row& row, int columnCount);

// Sorts a list by the remembered sort, or by default: the date-time key
// ascending, then stably the priority key descending, so priority rows come
// first and each group runs oldest first. Keys compare as text; rows of
// equal keys keep their order.
void SortListRows(QTreeWidget* list, const ListSort& sort, int priorityKeyColumn,
                  int dateTimeKeyColumn);

// The same order on rows no list holds; the column and order the list's
// header shows for it. Touches nothing but the rows, so it may run on a
// thread of its own.
struct SortIndicator {
    int column;
    Qt::SortOrder order;
};
SortIndicator SortRowItems(QList<QTreeWidgetItem*>& rows, const ListSort& sort,
                           int priorityKeyColumn, int dateTimeKeyColumn);

} // namespace velmora
