#include "worklists/ui/list_rows.h"

#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

#include "worklists/completed_row.h"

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

template <typename Row> QTreeWidgetItem* MakeListItem(const Row& row, int columnCount) {
    QStringList texts;
    texts.reserve(columnCount);
    for (int column = 0; column < columnCount; ++column)
        texts << row.CellText(column);
    auto* item = new QTreeWidgetItem(texts);
    for (int column = 0; column < columnCount; ++column) {
        const RowColor color = row.CellColor(column);
        if (color != RowColor::ListDefault) item->setForeground(column, ColorOf(color));
    }
    SetRowLengthMs(item, row.LengthMs);
    return item;
}

template QTreeWidgetItem* MakeListItem<AvailableRow>(const AvailableRow&, int);
template QTreeWidgetItem* MakeListItem<CompletedRow>(const CompletedRow&, int);

namespace {
// One stable pass by a column's text.
void StablePass(QList<QTreeWidgetItem*>& rows, int column, Qt::SortOrder order) {
    std::stable_sort(rows.begin(), rows.end(), [=](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int c = a->text(column).compare(b->text(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}
} // namespace

void SortListRows(QTreeWidget* list, const ListSort& sort, int priorityKeyColumn,
                  int dateTimeKeyColumn) {
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    int column = priorityKeyColumn;
    Qt::SortOrder order = Qt::DescendingOrder;
    if (sort.SetByUser) {
        column = sort.Column;
        order = sort.Order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        StablePass(rows, column, order);
    } else {
        StablePass(rows, dateTimeKeyColumn, Qt::AscendingOrder);
        StablePass(rows, priorityKeyColumn, Qt::DescendingOrder);
    }
    list->addTopLevelItems(rows);
    list->header()->setSortIndicator(column, order);
}

} // namespace velmora
