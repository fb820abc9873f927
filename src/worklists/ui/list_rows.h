#pragma once

#include <QColor>

#include "worklists/available_row.h"
#include "worklists/work_list_build_core.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

// Each row of a work list carries its own play length, which a removal of
// the row subtracts from the list's total.
double RowLengthMs(const QTreeWidgetItem* item);
void SetRowLengthMs(QTreeWidgetItem* item, double lengthMs);

// Black RGB(0,0,0), red RGB(255,0,0), blue RGB(0,0,255).
QColor ColorOf(RowColor color);

// A list item of a row's cell texts and colours.
template <typename Row> QTreeWidgetItem* MakeListItem(const Row& row, int columnCount);

// Sorts a list by the remembered sort, or by default: the date-time key
// ascending, then stably the priority key descending, so priority rows come
// first and each group runs oldest first. Keys compare as text; rows of
// equal keys keep their order.
void SortListRows(QTreeWidget* list, const ListSort& sort, int priorityKeyColumn,
                  int dateTimeKeyColumn);

} // namespace velmora
