#pragma once

#include <QString>

#include "settings/demographic_fields.h"
#include "worklists/dictation_cells.h"

namespace velmora {

// The columns of the Available list that other parts read by number.
enum AvailableColumn : int {
    AvailablePriorityColumn = 0,
    AvailableSavedColumn = 1,
    AvailableLengthColumn = 7,
    AvailableFileNameColumn = 11,
    AvailablePriorityKeyColumn = 12,
    AvailableDateTimeKeyColumn = 13,
    AvailableExcAsgColumn = 14,
    AvailableColumnCount = 15
};

// One row of the Available list: one dictation that passed the filter.
struct AvailableRow : DictationCells {
    bool Saved = false; // the status field is not "0"
    QString Transcriptionist;

    QString CellText(int column) const;
    RowColor CellColor(int column) const;
};

// The row of a parsed dictation with its length and cross-reference names.
AvailableRow MakeAvailableRow(const DemographicFields& fields, const QString& fileName,
                              double lengthMs, const QString& workName, const QString& deptName);

} // namespace velmora
