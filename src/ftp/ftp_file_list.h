#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// The texts of the Download view's two file lists: the server's name list,
// the optional "[x.xx MB] " size prefix, the file-type filter, the priority
// order and the megabyte totals.

// The names of a server listing: lines split on LF with a CR at the end
// stripped; the last line counts without its line end; blank lines are
// skipped. Any length.
QStringList ParseFtpNameList(const QString& listing);

// The same names read one at a time, so that a long listing can be taken a
// slice at a time.
class FtpNameReader {
  public:
    explicit FtpNameReader(QString listing) : listing_(std::move(listing)) {}
    // The next name into `name`; false at the end.
    bool Next(QString& name);

  private:
    QString listing_;
    qsizetype position_ = 0;
};

// The size between the brackets: "0.00" for no size (none listed, or 0 or
// less), else megabytes rounded to two decimals (a half to the even
// neighbour), a whole number without decimals, otherwise two decimals.
QString FtpSizeText(std::optional<qint64> bytes);
// FtpListItemText: "[" + size + " MB] " + name, or the name alone.
QString FtpListItemText(const QString& name, bool withSize, std::optional<qint64> bytes);
// The file name of an item. An item of a list made with sizes: the text
// from two characters after its first "]" (the prefix holds no other).
// Without sizes an item has no prefix: its whole text is the name, "]" and
// all ("[1] a.wav", "a]b.wav").
QString FtpItemFileName(const QString& itemText, bool withSize);

// The file-type choice (FtpFileTypeFilter) applied to an item's text.
bool PassesFtpFileTypeFilter(const QString& filter, const QString& itemText);

// A priority row holds " P_" (capital P) anywhere.
bool IsPriorityFtpItem(const QString& itemText);
// SortFtpListsPriorityFirst for one list: priority rows first, each group
// in the order of the texts.
QStringList SortedPriorityFirst(const QStringList& items);
// True when the rows are in that order already (one pass, no sort).
bool IsSortedPriorityFirst(const QStringList& items);
// True when `after` may follow `before` in that order.
bool InPriorityFirstOrder(const QString& before, const QString& after);

// SortedPriorityFirst a slice at a time, so that a list of a hundred
// thousand rows never holds the interface for long: Add every row, call Step
// until it answers true, then take Sorted. Each step sorts or merges at most
// about 2 x rowsPerStep rows, the last merge excepted (one pass over all).
class PriorityFirstSort {
  public:
    explicit PriorityFirstSort(qsizetype rowsPerStep = 4096)
        : run_(qMax<qsizetype>(1, rowsPerStep)) {}
    // Room for that many rows, taken up as they are added.
    void Reserve(qsizetype rows);
    void Add(const QString& text);
    // One slice of the sort; true once the order is final.
    bool Step();
    QStringList Sorted() const;

  private:
    struct Row {
        bool priority;
        QString key; // the text folded as the case-blind comparison folds it
        QString text;
    };
    std::vector<Row> rows_, merged_;
    qsizetype run_;          // rows per sorted run, doubled by every merge pass
    qsizetype position_ = 0; // where the pass under way has got to
    bool runsSorted_ = false;
};

// SumFtpListMegabytes: "  [" + total + " MB]" over the numbers in the
// brackets of the rows, or "" when the total is 0 or a row cannot be read.
QString SumFtpListMegabytes(const QStringList& items);

// The status box's rewording of three library texts.
QString RewordFtpStatus(const QString& text);

// The byte count of a running download as eByteCount shows it: with a known
// length "1,234,567 bytes  45%", else " 1234567 bytes". percent keeps the
// last value when the length is under 50 bytes.
QString FtpByteCountText(qint64 bytes, qint64 length, qint64& percent);

} // namespace velmora
