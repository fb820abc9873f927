#pragma once

#include <QString>
#include <QtGlobal>

#include "settings/demographic_fields.h"
#include "worklists/dictation_cells.h"

namespace velmora {

// The columns of the Completed list that other parts read by number.
enum CompletedColumn : int {
    CompletedPriorityColumn = 0,
    CompletedDictDateColumn = 8,
    CompletedFileNameColumn = 15,
    CompletedPriorityKeyColumn = 16,
    CompletedDateTimeKeyColumn = 17,
    CompletedExcAsgColumn = 18,
    CompletedColumnCount = 19
};

// One row of the Completed list: one completed dictation that passed the
// filter. Red for priority, black otherwise; the three key columns keep
// the list's own colour.
struct CompletedRow : DictationCells {
    QString Transcriptionist; // who completed it
    QString TranId;
    QString TranDate;
    QString TranTime;

    QString CellText(int column) const;
    RowColor CellColor(int column) const;
};

CompletedRow MakeCompletedRow(const DemographicFields& fields, const QString& fileName,
                              double lengthMs, const QString& workName, const QString& deptName);

} // namespace velmora
