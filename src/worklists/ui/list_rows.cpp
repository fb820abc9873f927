#include "worklists/ui/list_rows.h"

#include <QTreeWidgetItem>

namespace velmora {

namespace {
// The length sits on the Length column of both lists.
constexpr int kLengthColumn = AvailableLengthColumn;
constexpr int kLengthRole = Qt::UserRole;
} // namespace

double RowLengthMs(const QTreeWidgetItem* item) {
    return item ? item->data(kLengthColumn, kLengthRole).toDouble() : 0.0;
}

void SetRowLengthMs(QTreeWidgetItem* item, double lengthMs) {
    item->setData(kLengthColumn, kLengthRole, lengthMs);
}

QColor ColorOf(RowColor color) {
    switch (color) {
    case RowColor::Red:
        return QColor(255, 0, 0);
    case RowColor::Blue:
        return QColor(0, 0, 255);
    case RowColor::Black:
    case RowColor::ListDefault:
        break;
    }
    return QColor(0, 0, 0);
}

} // namespace velmora
