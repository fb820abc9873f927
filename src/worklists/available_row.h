#pragma once

#include <QString>
#include <QtGlobal>

#include "settings/demographic_fields.h"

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

// A cell's text colour; ListDefault leaves the list's own colour.
enum class RowColor { ListDefault, Black, Red, Blue };

// What the Available and the Completed rows show alike of a dictation.
struct DictationCells {
    bool Priority = false;     // the priority field is "P"
    QString AuthorDisplayName; // the author field with "-" shown as blanks
    qint32 AuthorPin = 0;
    QString DeptName;
    QString WorkName;
    QString Reference;
    double LengthMs = 0; // the row's own length, which its removal subtracts
    QString LengthText;
    QString DictDate;
    QString DictTime;
    QString FileNumber; // as the name holds it
    QString FileName;
    QString DictDateTimeKey;
    qint16 ExcAsg = 0;

    // Takes the parsed fields, the length and the cross-reference names.
    void Fill(const DemographicFields& fields, const QString& fileName, double lengthMs,
              const QString& workName, const QString& deptName);
    // Columns 2 to 10, the same in both lists: author to file number.
    QString DictationCellText(int column) const;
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

// A file number of 1 to 7 characters with blanks in front to make 8; others
// as they are.
QString FileNumberCell(const QString& fileNumber);

} // namespace velmora
