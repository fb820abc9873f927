// The rows of the work lists as the list widget holds them: every sort the
// lists offer gives the order of a plain stable sort by the cells' texts,
// and each row answers its cells, colours and length.
#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "worklists/available_row.h"
#include "worklists/completed_row.h"
#include "worklists/ui/list_rows.h"

namespace velmora::test {
namespace {

// Rows with few distinct values in every column, so that each sort meets
// many equal keys and only a stable sort keeps the order found.
template <typename Row> std::vector<Row> TiedRows(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        Row row;
        row.Priority = i % 3 == 0;
        row.AuthorDisplayName = QStringLiteral("Author %1").arg(i % 4);
        row.AuthorPin = (i * 7) % 5;
        row.DeptName = QStringLiteral("Dept %1").arg(i % 2);
        row.WorkName = i % 5 == 0 ? QString() : QStringLiteral("work");
        row.Reference = QStringLiteral("R%1").arg((i * 11) % 6);
        row.LengthMs = 1000.0 * (i % 3);
        row.LengthText = QStringLiteral("00:00:0%1").arg(i % 3);
        row.DictDate = QStringLiteral("0%1/15/2026").arg(1 + i % 3);
        row.DictTime = QStringLiteral("0%1:30:00").arg(i % 2 + 8);
        row.FileNumber = QString::number(i % 9);
        row.FileName = QStringLiteral("file %1.wav").arg(i, 3, 10, QLatin1Char('0'));
        row.DictDateTimeKey = QStringLiteral("2026011%1093000").arg(i % 4);
        row.ExcAsg = qint16(i % 2 * 12);
        row.Transcriptionist = i % 4 == 1 ? QStringLiteral("Typist1") : QString();
        rows.push_back(row);
    }
    return rows;
}

template <typename Row> void MarkSaved(std::vector<Row>&) {}
template <> void MarkSaved(std::vector<AvailableRow>& rows) {
    for (AvailableRow& row : rows)
        row.Saved = !row.Transcriptionist.isEmpty();
}

// The file names in the order of a plain stable sort of the rows' texts:
// one pass by the chosen column, or by default the date-and-time key
// ascending and then the priority key descending.
template <typename Row>
QStringList ExpectedOrder(const std::vector<Row>& rows, const ListSort& sort, int priorityKey,
                          int dateTimeKey, int fileNameColumn) {
    std::vector<const Row*> order;
    for (const Row& row : rows)
        order.push_back(&row);
    auto pass = [&order](int column, bool ascending) {
        std::stable_sort(order.begin(), order.end(), [=](const Row* a, const Row* b) {
            const int c = a->CellText(column).compare(b->CellText(column));
            return ascending ? c < 0 : c > 0;
        });
    };
    if (sort.SetByUser) {
        pass(sort.Column, sort.Order == 0);
    } else {
        pass(dateTimeKey, true);
        pass(priorityKey, false);
    }
    QStringList names;
    for (const Row* row : order)
        names << row->CellText(fileNameColumn);
    return names;
}

QStringList ShownOrder(const QTreeWidget& list, int fileNameColumn) {
    QStringList names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        names << list.topLevelItem(i)->text(fileNameColumn);
    return names;
}

struct ListShape {
    int columns;
    int priorityKey;
    int dateTimeKey;
    int fileName;
};

template <typename Row> void CheckEverySort(const ListShape& shape) {
    std::vector<Row> rows = TiedRows<Row>(240);
    MarkSaved(rows);
    std::vector<ListSort> sorts{ListSort{}};
    for (int column = 0; column < shape.columns; ++column)
        for (int order : {0, 1})
            sorts.push_back(ListSort{true, column, order});
    for (const ListSort& sort : sorts) {
        QTreeWidget list;
        list.setColumnCount(shape.columns);
        QList<QTreeWidgetItem*> items;
        for (const Row& row : rows)
            items << MakeListItem(row, shape.columns);
        list.addTopLevelItems(items);
        SortListRows(&list, sort, shape.priorityKey, shape.dateTimeKey);
        const QString which =
            sort.SetByUser ? QStringLiteral("column %1 order %2").arg(sort.Column).arg(sort.Order)
                           : QStringLiteral("default");
        EXPECT_EQ(ShownOrder(list, shape.fileName),
                  ExpectedOrder(rows, sort, shape.priorityKey, shape.dateTimeKey, shape.fileName))
            << which.toStdString();
        const int column = sort.SetByUser ? sort.Column : shape.priorityKey;
        const Qt::SortOrder order =
            sort.SetByUser && sort.Order == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
        EXPECT_EQ(list.header()->sortIndicatorSection(), column) << which.toStdString();
        EXPECT_EQ(list.header()->sortIndicatorOrder(), order) << which.toStdString();
    }
}

TEST(ListRowsTest, EverySortOfTheAvailableListIsAStableSortOfTheTexts) {
    CheckEverySort<AvailableRow>({AvailableColumnCount, AvailablePriorityKeyColumn,
                                  AvailableDateTimeKeyColumn, AvailableFileNameColumn});
}

TEST(ListRowsTest, EverySortOfTheCompletedListIsAStableSortOfTheTexts) {
    CheckEverySort<CompletedRow>({CompletedColumnCount, CompletedPriorityKeyColumn,
                                  CompletedDateTimeKeyColumn, CompletedFileNameColumn});
}

// Each cell of a row in the widget shows the row's own text and colour,
// and the row carries its length; a colour or length set on the item later
// replaces the row's own.
template <typename Row> void CheckCells(const Row& row, int columns) {
    QTreeWidget list;
    list.setColumnCount(columns);
    QTreeWidgetItem* item = MakeListItem(row, columns);
    list.addTopLevelItem(item);
    for (int column = 0; column < columns; ++column) {
        EXPECT_EQ(item->text(column), row.CellText(column)) << column;
        const RowColor color = row.CellColor(column);
        if (color == RowColor::ListDefault)
            EXPECT_EQ(item->data(column, Qt::ForegroundRole), QVariant()) << column;
        else
            EXPECT_EQ(item->foreground(column).color(), ColorOf(color)) << column;
    }
    EXPECT_EQ(RowLengthMs(item), row.LengthMs);

    item->setForeground(2, QColor(0, 128, 0));
    EXPECT_EQ(item->foreground(2).color(), QColor(0, 128, 0));
    item->setText(1, QStringLiteral("set later"));
    EXPECT_EQ(item->text(1), "set later");
    EXPECT_EQ(item->text(0), row.CellText(0));
    EXPECT_EQ(item->text(2), row.CellText(2));
    SetRowLengthMs(item, 42.5);
    EXPECT_EQ(RowLengthMs(item), 42.5);
    const QTreeWidgetItem* copy = item->clone();
    EXPECT_EQ(copy->foreground(2).color(), QColor(0, 128, 0));
    EXPECT_EQ(copy->foreground(0).color(), item->foreground(0).color());
    EXPECT_EQ(RowLengthMs(copy), 42.5);
    EXPECT_EQ(copy->text(columns - 1), item->text(columns - 1));
    EXPECT_EQ(copy->text(1), "set later");
    delete copy;
}

TEST(ListRowsTest, RowsAnswerTheirCellsColoursAndLength) {
    for (int i : {0, 1, 3}) {
        std::vector<AvailableRow> available = TiedRows<AvailableRow>(4);
        MarkSaved(available);
        CheckCells(available[size_t(i)], AvailableColumnCount);
        CheckCells(TiedRows<CompletedRow>(4)[size_t(i)], CompletedColumnCount);
    }
}

} // namespace
} // namespace velmora::test
