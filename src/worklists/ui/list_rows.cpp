/*
 * Holds the text, colours and length of a list row in one compact block and puts rows in order.
 * MakeListItem turns an Available or Completed row into RowCells and wraps them in a WorkListItem,
 * which answers the tree from the block and falls back to the usual item storage for texts and
 * brushes set later. SortRowOrder works on row numbers and a text function alone, and SortListRows
 * applies it to the items of a tree.
 */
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

// No item counts as length 0. SetRowLengthMs has no such check and needs a real item.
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

RowCells::RowCells(const QStringList& texts, const std::array<RowColor, kMostColumns>& colors,
                   double lengthMs)
    : colors(colors), lengthMs(lengthMs) {
    // Texts past kMostColumns are dropped. The rest go end to end into one string, with each start
    // noted: "AB", "" and "C" give "ABC" with starts 0, 2, 2 and the closing 3.
    cellCount = int(qMin<qsizetype>(texts.size(), kMostColumns));
    qsizetype length = 0;
    for (int i = 0; i < cellCount; ++i)
        length += texts[i].size();
    cells.reserve(length);
    for (int i = 0; i < cellCount; ++i) {
        starts[size_t(i)] = quint16(cells.size());
        // A cell beyond what the block can reach is cut, not wrapped.
        cells += QStringView(texts[i]).left(qMax<qsizetype>(0, 0xffff - cells.size()));
    }
    starts[size_t(cellCount)] = quint16(cells.size());
}

QStringView RowCells::Text(int column) const {
    if (column < 0 || column >= cellCount) return QStringView();
    const int start = starts[size_t(column)];
    // A view into cells, good only while this block lives unchanged; an empty cell has equal marks
    // and length 0.
    return QStringView(cells).sliced(start, starts[size_t(column) + 1] - start);
}

WorkListItem::WorkListItem(RowCells cells) : cells_(std::move(cells)) {
    // A row never has rows under it: the list lays 100,000 rows out without
    // asking each whether it has.
    setFlags(flags() | Qt::ItemNeverHasChildren);
}

QVariant WorkListItem::data(int column, int role) const {
    if (column >= 0 && column < kMostColumns) {
        // A bit in setTexts_ marks a column whose text was set later: column 3 is bit value 8.
        // Such a text lives in the base item, so the block must not answer for it.
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column < cells_.cellCount &&
            !(setTexts_ & (1u << column)))
            return cells_.Text(column).toString();
        if (role == Qt::ForegroundRole && cells_.colors[column] != RowColor::ListDefault)
            return BrushOf(cells_.colors[column]);
        if (role == kLengthRole && column == kLengthColumn) return cells_.lengthMs;
    }
    return QTreeWidgetItem::data(column, role);
}

void WorkListItem::setData(int column, int role, const QVariant& value) {
    if (column >= 0 && column < kMostColumns) {
        // Marked before the base call, because the base tells the view of the change and the view
        // may read the cell at once. Setting a brush likewise drops the block's colour, so the new
        // one shows.
        if (role == Qt::DisplayRole || role == Qt::EditRole) setTexts_ |= 1u << column;
        if (role == Qt::ForegroundRole) cells_.colors[column] = RowColor::ListDefault;
        if (role == kLengthRole && column == kLengthColumn) {
            cells_.lengthMs = value.toDouble();
            return;
        }
    }
    QTreeWidgetItem::setData(column, role, value);
}

QTreeWidgetItem* WorkListItem::clone() const {
    // The base clone would make a plain item without the block. The caller owns the copy.
    return new WorkListItem(*this);
}

template <typename Row> RowCells MakeRowCells(const Row& row, int columnCount) {
    QStringList texts;
    texts.reserve(columnCount);
    // The colours are indexed without a check, so columnCount must not exceed kMostColumns.
    std::array<RowColor, RowCells::kMostColumns> colors;
    colors.fill(RowColor::ListDefault);
    for (int column = 0; column < columnCount; ++column) {
        texts << row.CellText(column);
        colors[column] = row.CellColor(column);
    }
    return RowCells(texts, colors, row.LengthMs);
}

template <typename Row> QTreeWidgetItem* MakeListItem(const Row& row, int columnCount) {
    return new WorkListItem(MakeRowCells(row, columnCount));
}

// The template bodies are in this source, so a new row type needs its own pair of lines or it will
// not link.
template RowCells MakeRowCells<AvailableRow>(const AvailableRow&, int);
template RowCells MakeRowCells<CompletedRow>(const CompletedRow&, int);
template QTreeWidgetItem* MakeListItem<AvailableRow>(const AvailableRow&, int);
template QTreeWidgetItem* MakeListItem<CompletedRow>(const CompletedRow&, int);

namespace {
// One stable pass by a column's text. Each row's text is read once: reading
// a cell costs more than comparing two.
void StablePass(std::vector<qsizetype>& order, const std::function<QString(qsizetype, int)>& textOf,
                int column, Qt::SortOrder sortOrder) {
    std::vector<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(order.size());
    for (qsizetype row : order)
        keyed.emplace_back(textOf(row, column), row);
    std::stable_sort(keyed.begin(), keyed.end(), [=](const auto& a, const auto& b) {
        // Plain character order, case sensitive: "10" comes before "9", so number keys need equal
        // width to sort by value.
        const int c = a.first.compare(b.first);
        return sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = keyed[i].second;
}
} // namespace

SortIndicator SortRowOrder(std::vector<qsizetype>& order, qsizetype count,
                           const std::function<QString(qsizetype row, int column)>& textOf,
                           const ListSort& sort, int priorityKeyColumn, int dateTimeKeyColumn) {
    order.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        order[size_t(i)] = i;
    if (sort.SetByUser) {
        // Order 1 means descending, any other value ascending.
        const Qt::SortOrder sortOrder = sort.Order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        StablePass(order, textOf, sort.Column, sortOrder);
        return {sort.Column, sortOrder};
    }
    // Least important key first: the stable second pass keeps the date order among equal
    // priorities. With priority and time A 1 0900, B 2 1000 and C 2 0800, the first pass gives C,
    // A, B and the second C, B, A.
    StablePass(order, textOf, dateTimeKeyColumn, Qt::AscendingOrder);
    StablePass(order, textOf, priorityKeyColumn, Qt::DescendingOrder);
    return {priorityKeyColumn, Qt::DescendingOrder};
}

void SortListRows(QTreeWidget* list, const ListSort& sort, int priorityKeyColumn,
                  int dateTimeKeyColumn) {
    // Detaches the rows, which no tree owns until addTopLevelItems hands them back; rows keeps the
    // old positions that order refers to.
    const QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    std::vector<qsizetype> order;
    const SortIndicator shown = SortRowOrder(
        order, rows.size(), [&](qsizetype row, int column) { return rows[row]->text(column); },
        sort, priorityKeyColumn, dateTimeKeyColumn);
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(rows.size());
    for (qsizetype row : order)
        sorted << rows[row];
    list->addTopLevelItems(sorted);
    list->header()->setSortIndicator(shown.column, shown.order);
}

} // namespace velmora
