#include "worklists/available_row.h"

#include "platform/core/time_text.h"

namespace velmora {

QString FileNumberCell(const QString& fileNumber) {
    const qsizetype n = fileNumber.size();
    if (n < 1 || n > 7) return fileNumber;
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

QString DictationCells::DictationCellText(int column) const {
    switch (column) {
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
        return QString();
    }
}

AvailableRow MakeAvailableRow(const DemographicFields& f, const QString& fileName, double lengthMs,
                              const QString& workName, const QString& deptName) {
    AvailableRow row;
    row.Fill(f, fileName, lengthMs, workName, deptName);
    row.Saved = f.Status != QLatin1String("0");
    if (row.Saved) row.Transcriptionist = f.Transcriptionist;
    return row;
}

QString AvailableRow::CellText(int column) const {
    const QString pri = Priority ? QStringLiteral("Pri") : QString();
    switch (column) {
    case 0:
        return pri;
    case 1:
        return Transcriptionist;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return DictationCellText(column);
    case 11:
        return FileName;
    case 12:
        return pri;
    case 13:
        return DictDateTimeKey;
    case 14:
        return ExcAsg == 0 ? QStringLiteral("Any") : QString::number(ExcAsg);
    default:
        return QString();
    }
}

RowColor AvailableRow::CellColor(int column) const {
    switch (column) {
    case AvailablePriorityKeyColumn:
    case AvailableDateTimeKeyColumn:
        return RowColor::ListDefault;
    case AvailableSavedColumn:
        return Saved ? RowColor::Blue : RowColor::Black;
    default:
        if (column < 0 || column >= AvailableColumnCount) return RowColor::ListDefault;
        return Priority ? RowColor::Red : RowColor::Black;
    }
}

} // namespace velmora
