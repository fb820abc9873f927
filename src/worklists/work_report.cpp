/*
 * Turns a finished work list into fixed-column plain text and stores it as a file. WorkReportText
 * builds the whole report in memory, with each row's text followed by a ruled line. The row
 * functions place cells through RowLines, and their column numbers must agree with the headings
 * and rules spelled out in WorkReportText. WriteWorkReport does no layout: it stores the text it
 * is given.
 */
#include "worklists/work_report.h"

#include <QDir>

#include "platform/core/file_ops.h"
#include "platform/core/text_codec.h"
#include "platform/core/time_text.h"

namespace velmora {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QStringList kExtensions = {QStringLiteral(".txt"), QStringLiteral(".doc"),
                                 QStringLiteral(".wpd")};

// The lines of one row: each field starts at its column (from 1); a line
// already past a field's column ends, and the field starts a new line.
class RowLines {
  public:
    void Put(int column, const QString& text) {
        const qsizetype start = column - 1;
        if (line_.size() > start) {
            out_ += line_ + kLineEnd;
            line_.clear();
        }
        line_ += QString(start - line_.size(), QLatin1Char(' '));
        line_ += text;
    }
    // Ends the last line.
    QString Take() {
        out_ += line_ + kLineEnd;
        line_.clear();
        return std::exchange(out_, QString());
    }

  private:
    QString out_;
    QString line_;
};

// A row with too few cells leaves the field blank.
QString Cell(const QStringList& row, int column) {
    return column < row.size() ? row[column] : QString();
}

// Cells by the list's columns.
enum Column : int {
    Pri = 0,
    Saved = 1,
    Author = 2,
    Pin = 3,
    Dept = 4,
    Work = 5,
    Reference = 6,
    Length = 7,
    DictDate = 8,
    DictTime = 9,
    FileNumber = 10,
    Transcriptionist = 11,
    TranDate = 13,
    TranTime = 14
};

// Each column is one past a plus sign of the available rule in WorkReportText, so the two must be
// changed together.
QString AvailableRowText(const QStringList& r) {
    RowLines row;
    row.Put(2, Cell(r, Pri));
    row.Put(6, Cell(r, Saved).left(5));
    row.Put(12, Cell(r, Author));
    row.Put(27, Cell(r, Pin));
    row.Put(34, Cell(r, DictDate));
    row.Put(45, Cell(r, DictTime));
    row.Put(54, Cell(r, FileNumber));
    row.Put(63, Cell(r, Dept).left(4));
    row.Put(66, Cell(r, Work).left(4));
    // The empty text still has an effect: a four-character work cell at column 66 fills column 69,
    // so the line ends here and the reference goes on the next.
    row.Put(69, QString());
    row.Put(77, Cell(r, Reference));
    row.Put(93, Cell(r, Length));
    return row.Take();
}

QString CompletedRowText(const QStringList& r) {
    RowLines first;
    first.Put(2, Cell(r, Pri));
    first.Put(6, Cell(r, Author));
    first.Put(21, Cell(r, Pin));
    first.Put(28, Cell(r, DictDate));
    first.Put(39, Cell(r, DictTime));
    first.Put(48, Cell(r, FileNumber));
    first.Put(57, Cell(r, Dept).left(4));
    first.Put(60, Cell(r, Work).left(28));
    first.Put(78, QString());
    RowLines second;
    second.Put(6, Cell(r, Transcriptionist));
    // Holds the name to columns 6 to 20: a 16th character ends the line here, though the date at
    // 28 would still have had room.
    second.Put(21, QString());
    second.Put(28, Cell(r, TranDate));
    second.Put(39, Cell(r, TranTime));
    second.Put(57, Cell(r, Reference));
    second.Put(78, Cell(r, Length));
    return first.Take() + second.Take();
}

// No leading zeros: 4 March 2024 gives 3/4/2024 for "MMDDYY" and 4/3/2024 for any other order, an
// empty one included.
QString CreatedDate(const QDate& date, const QString& dateOrder) {
    const QString month = QString::number(date.month());
    const QString day = QString::number(date.day());
    const QString year = QString::number(date.year());
    if (dateOrder == QLatin1String("MMDDYY")) return month + u'/' + day + u'/' + year;
    return day + u'/' + month + u'/' + year;
}

} // namespace

QString WorkReportText(ReportedList list, const WorkReportContent& c) {
    const bool available = list == ReportedList::Available;
    const QString word = available ? QStringLiteral("AVAILABLE") : QStringLiteral("COMPLETED");
    // The widths match the length of each list's rule below.
    const QString underscores(available ? 101 : 86, QLatin1Char('_'));
    QString hms = QStringLiteral("00:00:00");
    FormatMsAsHms(c.TotalMs, hms);

    QString out;
    auto line = [&](const QString& text) { out += text + kLineEnd; };
    line(c.ProductTitle + u' ' + word + QStringLiteral(" Work Report: ") + c.FilterName);
    line(QStringLiteral("Created on ") + CreatedDate(c.CreatedOn, c.DateOrder) +
         QStringLiteral(" at ") + c.CreatedAt);
    line(QString());
    // Count and total are printed as handed in, not worked out from Rows, so the caller must keep
    // them in step.
    line(word + QStringLiteral(" Work:  ") + QString::number(c.RowCount) + QStringLiteral("   ") +
         hms);
    line(underscores);
    line(QString());
    QString rule;
    if (available) {
        line(QStringLiteral(" PRI SAVED AUTHOR NAME    A-PIN  DICT-DATE  D-TIME     FILE   DT WT "
                            "        REFERENCE       LENGTH   "));
        rule = QStringLiteral("+---+-----+--------------+------+----------+--------+--------+--+"
                              "--+-------+---------------+--------+");
    } else {
        line(QStringLiteral(" PRI AUTHOR NAME    A-PIN  DICT-DATE  D-TIME     FILE   DT WT     "
                            "                    "));
        line(QStringLiteral("     TRANSC NAME           TRAN-DATE  T-TIME            REFERENCE "
                            "           LENGTH   "));
        rule = QStringLiteral("+---+--------------+------+----------+--------+--------+----------"
                              "----------+--------+");
    }
    line(rule);
    for (const QStringList& row : c.Rows) {
        // Row text already ends its own lines; passing it through line() would put an empty line
        // before the rule.
        out += available ? AvailableRowText(row) : CompletedRowText(row);
        line(rule);
    }
    line(underscores);
    line(QStringLiteral("End of ") + word + QStringLiteral(" Work Report - Version ") +
         c.VersionText);
    return out;
}

QString WorkReportPath(const QString& programFolder, ReportedList list, const QString& extension) {
    const QString word =
        list == ReportedList::Available ? QStringLiteral("Available") : QStringLiteral("Completed");
    return programFolder + QStringLiteral("/Reports/") + word + u'/' + word + extension;
}

bool WriteWorkReport(const QString& programFolder, ReportedList list, const QString& extension,
                     const QString& text) {
    const QString path = WorkReportPath(programFolder, list, extension);
    // Written whole under a temporary name and renamed into place: a failed
    // write leaves the earlier report as it was.
    if (!FileOps::WriteFileAtomic(path, ToCp1252(text))) return false;
    // Runs only once the new report is in place. The comparison is exact, so the extension must be
    // spelled as in kExtensions, dot included, for its own file to be passed over.
    for (const QString& other : kExtensions) {
        if (other == extension) continue;
        FileOps::Remove(WorkReportPath(programFolder, list, other));
    }
    return true;
}

QString ReportTimeText(const QTime& time, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The long format may name the time zone ("t"), which the report's time
    // of day never showed.
    format.remove(QLatin1Char('t'));
    // Taking out the zone can leave a space at the end, as when "h:mm:ss AP t" becomes "h:mm:ss AP
    // ", hence the trim.
    return locale.toString(time, format.trimmed());
}

} // namespace velmora
