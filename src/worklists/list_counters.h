#pragma once

#include <QString>

namespace velmora {

// A list's row count and total play length in milliseconds.
struct ListCounters {
    int RowCount = 0;
    double TotalMs = 0;
};

// The counters once a row of the given length has left the list; neither
// goes below 0.
ListCounters AfterRowRemoved(ListCounters counters, double rowLengthMs);

// "AVAILABLE:     7     00:12:05" and "COMPLETED:     ...": the word, a
// colon, five blanks, the count, five blanks and the total as hours,
// minutes and seconds.
QString AvailableHeading(int rowCount, double totalMs);
QString CompletedHeading(int rowCount, double totalMs);

} // namespace velmora
