/*
 * Turns a parsed dictation into a Completed row and answers for its cells.
 */
#include "worklists/completed_row.h"

namespace velmora {

CompletedRow MakeCompletedRow(const DemographicFields& f, const QString& fileName, double lengthMs,
                              const QString& workName, const QString& deptName) {
    CompletedRow row;
    row.Fill(f, fileName, lengthMs, workName, deptName);
    // Copied whatever the status; picking completed dictations is left to the caller.
    row.Transcriptionist = f.Transcriptionist;
    row.TranId = f.TranId;
    row.TranDate = f.TranDate;
    row.TranTime = f.TranTime;
    return row;
}

QString CompletedRow::CellText(int column) const {
    switch (column) {
    case 1:
        // Every completed dictation counts as saved.
        return QStringLiteral("Saved");
    case 11:
        return Transcriptionist;
    case 12:
        return TranId;
    case 13:
        return TranDate;
    case 14:
        return TranTime;
    default:
        // Column 11, the file name in the Available list, is the transcriptionist here, so the
        // file name's column is passed in.
        return DictationCellText(column, CompletedFileNameColumn);
    }
}

RowColor CompletedRow::CellColor(int column) const {
    // From the priority key column on, cells keep the default colour.
    if (column < 0 || column >= CompletedPriorityKeyColumn) return RowColor::ListDefault;
    return TextColor();
}

} // namespace velmora
