#pragma once

#include <QString>
#include <QtGlobal>

#include "settings/demographic_fields.h"

namespace velmora {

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
    // The cells the same in both lists: the priority in column 0, author to
    // file number in 2 to 10, and from `fileNameColumn` on the file name,
    // the priority key, the date-time key and the exclusive assignment.
    // Empty for the columns between, which each list fills itself.
    QString DictationCellText(int column, int fileNameColumn) const;
    // Red for a priority dictation, black otherwise.
    RowColor TextColor() const { return Priority ? RowColor::Red : RowColor::Black; }
};

// A file number of 1 to 7 characters with blanks in front to make 8; others
// as they are.
QString FileNumberCell(const QString& fileNumber);

} // namespace velmora
