/*
 * Copies a parsed dictation into the cells the lists share and turns a column number into its
 * text. Fill sets every cell at once; DictationCellText then reads them, first by fixed column,
 * then by distance from the file name column.
 */
#include "worklists/dictation_cells.h"

#include "platform/core/time_text.h"

namespace velmora {

QString FileNumberCell(const QString& fileNumber) {
    const qsizetype n = fileNumber.size();
    if (n < 1 || n > 7) return fileNumber;
    // Blanks sort before digits, so "9" padded this way compares as text below "10".
    return QString(8 - n, u' ') + fileNumber;
}

void DictationCells::Fill(const DemographicFields& f, const QString& fileName, double lengthMs,
                          const QString& workName, const QString& deptName) {
    Priority = f.Priority == QLatin1String("P");
    AuthorDisplayName = QString(f.AuthorName).replace(u'-', u' ');
    AuthorPin = f.AuthorPin;
    DeptName = deptName;
    WorkName = workName;
    Reference = f.Reference;
    LengthMs = lengthMs;
    FormatMsAsHms(lengthMs, LengthText);
    DictDate = f.DictDate;
    DictTime = f.DictTime;
    FileNumber = f.FileNumber;
    FileName = fileName;
    DictDateTimeKey = f.DictDateTimeKey;
    ExcAsg = f.ExcAsg;
}

QString DictationCells::DictationCellText(int column, int fileNameColumn) const {
    const QString pri = Priority ? QStringLiteral("Pri") : QString();
    switch (column) {
    case 0:
        return pri;
    case 2:
        return AuthorDisplayName;
    case 3:
        return QString::number(AuthorPin);
    case 4:
        return DeptName;
    case 5:
        return WorkName;
    case 6:
        return Reference;
    case 7:
        return LengthText;
    case 8:
        return DictDate;
    case 9:
        return DictTime;
    case 10:
        return FileNumberCell(FileNumber);
    default:
        break;
    }
    // With the file name at 15, column 16 gives the priority, 17 the date-time key and 18 the
    // assignment; 1, 11 to 14 and 19 up are empty. The fixed cases above win, so fileNameColumn
    // must lie above 10.
    if (column < fileNameColumn) return QString();
    switch (column - fileNameColumn) {
    case 0:
        return FileName;
    case 1:
        return pri;
    case 2:
        return DictDateTimeKey;
    case 3:
        return ExcAsg == 0 ? QStringLiteral("Any") : QString::number(ExcAsg);
    default:
        return QString();
    }
}

} // namespace velmora
