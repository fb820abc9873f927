#include "worklists/completed_row.h"

#include "platform/core/time_text.h"

namespace velmora {

CompletedRow MakeCompletedRow(const DemographicFields& f, const QString& fileName, double lengthMs,
                              const QString& workName, const QString& deptName) {
    CompletedRow row;
    row.Priority = f.Priority == QLatin1String("P");
    row.AuthorDisplayName = QString(f.AuthorName).replace(u'-', u' ');
    row.AuthorPin = f.AuthorPin;
    row.DeptName = deptName;
    row.WorkName = workName;
    row.Reference = f.Reference;
    row.LengthMs = lengthMs;
    FormatMsAsHms(lengthMs, row.LengthText);
    row.DictDate = f.DictDate;
    row.DictTime = f.DictTime;
    row.FileNumber = f.FileNumber;
    row.Transcriptionist = f.Transcriptionist;
    row.TranId = f.TranId;
    row.TranDate = f.TranDate;
    row.TranTime = f.TranTime;
    row.FileName = fileName;
    row.DictDateTimeKey = f.DictDateTimeKey;
    row.ExcAsg = f.ExcAsg;
    return row;
}

QString CompletedRow::CellText(int column) const {
    const QString pri = Priority ? QStringLiteral("Pri") : QString();
    switch (column) {
    case 0:
        return pri;
    case 1:
        // Every completed dictation counts as saved.
        return QStringLiteral("Saved");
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
    case 11:
        return Transcriptionist;
    case 12:
        return TranId;
    case 13:
        return TranDate;
    case 14:
        return TranTime;
    case 15:
        return FileName;
    case 16:
        return pri;
    case 17:
        return DictDateTimeKey;
    case 18:
        return ExcAsg == 0 ? QStringLiteral("Any") : QString::number(ExcAsg);
    default:
        return QString();
    }
}

RowColor CompletedRow::CellColor(int column) const {
    if (column < 0 || column >= CompletedPriorityKeyColumn) return RowColor::ListDefault;
    return Priority ? RowColor::Red : RowColor::Black;
}

} // namespace velmora
