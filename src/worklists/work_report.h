#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

namespace velmora {

// The list a work report is made of.
enum class ReportedList { Available, Completed };

// What a work report shows besides its layout.
struct WorkReportContent {
    QString ProductTitle;
    QString FilterName; // the text of the list's work filter combo
    QDate CreatedOn;
    QString CreatedAt; // the time of day in the system's time format
    QString DateOrder; // "MMDDYY" puts the month first
    int RowCount = 0;
    double TotalMs = 0;
    QString VersionText;
    // The list's rows in the order shown, each its cells by list column.
    QList<QStringList> Rows;
};

// The fixed-column text of the report, every line ended by CR LF; the line
// breaks inside VersionText are kept as they are.
QString WorkReportText(ReportedList list, const WorkReportContent& content);

// <program folder>/Reports/Available/Available<extension> or the same for
// Completed.
QString WorkReportPath(const QString& programFolder, ReportedList list, const QString& extension);

// Writes the text in Windows-1252 in place of the list's report of that
// extension, then deletes its reports of the other two extensions, so that
// one report per list is left. False when it could not be written: every
// earlier report then stays.
bool WriteWorkReport(const QString& programFolder, ReportedList list, const QString& extension,
                     const QString& text);

// A time of day in the locale's long time format, without a time zone.
QString ReportTimeText(const QTime& time, const QLocale& locale);

} // namespace velmora
