#pragma once

#include <QColor>

#include "worklists/available_row.h"

class QTreeWidgetItem;

namespace velmora {

// Each row of a work list carries its own play length, which a removal of
// the row subtracts from the list's total.
double RowLengthMs(const QTreeWidgetItem* item);
void SetRowLengthMs(QTreeWidgetItem* item, double lengthMs);

// Black RGB(0,0,0), red RGB(255,0,0), blue RGB(0,0,255).
QColor ColorOf(RowColor color);

} // namespace velmora
