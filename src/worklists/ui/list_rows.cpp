#include "worklists/ui/list_rows.h"

#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <utility>
#include <vector>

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

namespace {
// One brush of each colour, shared by every cell that shows it.
const QBrush& BrushOf(RowColor color) {
    static const QBrush black(ColorOf(RowColor::Black)), red(ColorOf(RowColor::Red)),
        blue(ColorOf(RowColor::Blue));
    return color == RowColor::Red ? red : color == RowColor::Blue ? blue : black;
}
} // namespace

WorkListItem::WorkListItem(const QStringList& texts,
                           const std::array<RowColor, kMostColumns>& colors, double lengthMs)
    : colors_(colors), lengthMs_(lengthMs) {
    cellCount_ = int(qMin<qsizetype>(texts.size(), kMostColumns));
    qsizetype length = 0;
    for (int i = 0; i < cellCount_; ++i)
        length += texts[i].size();
    cells_.reserve(length);
    for (int i = 0; i < cellCount_; ++i) {
        starts_[size_t(i)] = quint16(cells_.size());
        // A cell beyond what the block can reach is cut, not wrapped.
        cells_ += QStringView(texts[i]).left(qMax<qsizetype>(0, 0xffff - cells_.size()));
    }
    starts_[size_t(cellCount_)] = quint16(cells_.size());
    // A row never has rows under it: the list lays 100,000 rows out without
    // asking each whether it has.
    setFlags(flags() | Qt::ItemNeverHasChildren);
}

QVariant WorkListItem::data(int column, int role) const {
    if (column >= 0 && column < kMostColumns) {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column < cellCount_ &&
            !(setTexts_ & (1u << column))) {
            const int start = starts_[size_t(column)];
            return cells_.mid(start, starts_[size_t(column) + 1] - start);
        }
        if (role == Qt::ForegroundRole && colors_[column] != RowColor::ListDefault)
            return BrushOf(colors_[column]);
        if (role == kLengthRole && column == kLengthColumn) return lengthMs_;
    }
    return QTreeWidgetItem::data(column, role);
}

void WorkListItem::setData(int column, int role, const QVariant& value) {
    if (column >= 0 && column < kMostColumns) {
        if (role == Qt::DisplayRole || role == Qt::EditRole) setTexts_ |= 1u << column;
        if (role == Qt::ForegroundRole) colors_[column] = RowColor::ListDefault;
        if (role == kLengthRole && column == kLengthColumn) {
            lengthMs_ = value.toDouble();
            return;
        }
    }
    QTreeWidgetItem::setData(column, role, value);
}

QTreeWidgetItem* WorkListItem::clone() const {
    return new WorkListItem(*this);
}

template <typename Row> QTreeWidgetItem* MakeListItem(const Row& row, int columnCount) {
    QStringList texts;
    texts.reserve(columnCount);
    std::array<RowColor, WorkListItem::kMostColumns> colors;
    colors.fill(RowColor::ListDefault);
    for (int column = 0; column < columnCount; ++column) {
        texts << row.CellText(column);
        colors[column] = row.CellColor(column);
    }
    return new WorkListItem(texts, colors, row.LengthMs);
}

template QTreeWidgetItem* MakeListItem<AvailableRow>(const AvailableRow&, int);
template QTreeWidgetItem* MakeListItem<CompletedRow>(const CompletedRow&, int);

namespace {
// One stable pass by a column's text. Each row's text is read once: reading
// a cell costs more than comparing two.
void StablePass(QList<QTreeWidgetItem*>& rows, int column, Qt::SortOrder order) {
    std::vector<std::pair<QString, QTreeWidgetItem*>> keyed;
    keyed.reserve(size_t(rows.size()));
    for (QTreeWidgetItem* row : rows)
        keyed.emplace_back(row->text(column), row);
    std::stable_sort(keyed.begin(), keyed.end(), [=](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i] = keyed[size_t(i)].second;
}
} // namespace

SortIndicator SortRowItems(QList<QTreeWidgetItem*>& rows, const ListSort& sort,
                           int priorityKeyColumn, int dateTimeKeyColumn) {
    if (sort.SetByUser) {
        const Qt::SortOrder order = sort.Order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        StablePass(rows, sort.Column, order);
        return {sort.Column, order};
    }
    StablePass(rows, dateTimeKeyColumn, Qt::AscendingOrder);
    StablePass(rows, priorityKeyColumn, Qt::DescendingOrder);
    return {priorityKeyColumn, Qt::DescendingOrder};
}

void SortListRows(QTreeWidget* list, const ListSort& sort, int priorityKeyColumn,
                  int dateTimeKeyColumn) {
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    const SortIndicator shown = SortRowItems(rows, sort, priorityKeyColumn, dateTimeKeyColumn);
    list->addTopLevelItems(rows);
    list->header()->setSortIndicator(shown.column, shown.order);
}

} // namespace velmora
