/*
 * Turns a parsed dictation into an Available row, then answers each cell's text and colour from
 * it.
 */
#include "worklists/available_row.h"

namespace velmora {

AvailableRow MakeAvailableRow(const DemographicFields& f, const QString& fileName, double lengthMs,
                              const QString& workName, const QString& deptName) {
    AvailableRow row;
    row.Fill(f, fileName, lengthMs, workName, deptName);
    row.Saved = f.Status != QLatin1String("0");
    // Stays empty for status "0", so the Saved column is blank and AutoSelectNextJob can take the
    // row.
    if (row.Saved) row.Transcriptionist = f.Transcriptionist;
    return row;
}

QString AvailableRow::CellText(int column) const {
    if (column == AvailableSavedColumn) return Transcriptionist;
    return DictationCellText(column, AvailableFileNameColumn);
}

RowColor AvailableRow::CellColor(int column) const {
    switch (column) {
    case AvailablePriorityKeyColumn:
    case AvailableDateTimeKeyColumn:
        return RowColor::ListDefault;
    case AvailableSavedColumn:
        return Saved ? RowColor::Blue : RowColor::Black;
    default:
        // Column 14 still gets the row's text colour; -1 or 15 falls back to the list's default.
        if (column < 0 || column >= AvailableColumnCount) return RowColor::ListDefault;
        return TextColor();
    }
}

} // namespace velmora
