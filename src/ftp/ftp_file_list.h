#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The texts of the Download view's two file lists: the server's name list,
// the optional "[x.xx MB] " size prefix, the file-type filter, the priority
// order and the megabyte totals.

// The names of a server listing: lines split on LF with a CR at the end
// stripped; the last line counts without its line end; blank lines are
// skipped. Any length.
QStringList ParseFtpNameList(const QString& listing);

// The size between the brackets: "0.00" for no size (none listed, or 0 or
// less), else megabytes rounded to two decimals (a half to the even
// neighbour), a whole number without decimals, otherwise two decimals.
QString FtpSizeText(std::optional<qint64> bytes);
// FtpListItemText: "[" + size + " MB] " + name, or the name alone.
QString FtpListItemText(const QString& name, bool withSize, std::optional<qint64> bytes);
// The file name of an item: the text from two characters after its first
// "]", or the whole text when it has none.
QString FtpItemFileName(const QString& itemText);

// The file-type choice (FtpFileTypeFilter) applied to an item's text.
bool PassesFtpFileTypeFilter(const QString& filter, const QString& itemText);

// A priority row holds " P_" (capital P) anywhere.
bool IsPriorityFtpItem(const QString& itemText);
// SortFtpListsPriorityFirst for one list: priority rows first, each group
// in the order of the texts.
QStringList SortedPriorityFirst(const QStringList& items);
// True when the rows are in that order already (one pass, no sort).
bool IsSortedPriorityFirst(const QStringList& items);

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
