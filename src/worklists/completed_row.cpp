#include "worklists/completed_row.h"

namespace velmora {

CompletedRow MakeCompletedRow(const DemographicFields& f, const QString& fileName, double lengthMs,
                              const QString& workName, const QString& deptName) {
    CompletedRow row;
    row.Fill(f, fileName, lengthMs, workName, deptName);
    row.Transcriptionist = f.Transcriptionist;
    row.TranId = f.TranId;
    row.TranDate = f.TranDate;
    row.TranTime = f.TranTime;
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
