#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// The description of one dictation as read from its file name. The file name
// is the only record of these values; every parse fills a record anew.
struct DemographicFields {
    QString FileNumber;       // as written; "0" when there is none
    QString AuthorName;       // "-" stands for each blank of the name
    qint32 AuthorPin = 0;     // 0 to 999999
    quint8 DeptNumber = 0;    // 1 to 99
    qint16 ExcAsg = 0;        // 0: any transcriptionist may take it
    quint8 WorkNumber = 0;    // 0 to 99
    QString Reference;        // at most 15 characters
    QString Status;           // "0", a saved play position, or "Completed"
    QString Priority;         // "0" or "P"
    QString DictDate;         // "MM/DD/YYYY" or "DD/MM/YYYY", by the date order
    QString DictTime;         // "hh:mm:ss"
    qint32 DictDateKey = 0;   // YYYYMMDD, for date ranges
    QString DictDateTimeKey;  // "YYYYMMDDhhmmss", the sort key
    QString Transcriptionist; // who last saved or completed it
    QString TranId;           // always "989" once parsed
    QString TranDate;         // see the parser for the two forms
    QString TranTime;

    bool operator==(const DemographicFields&) const = default;
};

} // namespace velmora
