/*
 * Works out a list's counters after a row leaves and builds the heading text that the Available
 * and Completed lists share.
 */
#include "worklists/list_counters.h"

#include "platform/core/time_text.h"

namespace velmora {

namespace {

QString Heading(const char* word, int rowCount, double totalMs) {
    QString hms = QStringLiteral("00:00:00");
    FormatMsAsHms(totalMs, hms);
    return QLatin1String(word) + QStringLiteral(":     ") + QString::number(rowCount) +
           QStringLiteral("     ") + hms;
}

} // namespace

ListCounters AfterRowRemoved(ListCounters counters, double rowLengthMs) {
    counters.RowCount = qMax(0, counters.RowCount - 1);
    const double total = counters.TotalMs - rowLengthMs;
    // Taking 5000 ms from a total of 3000 gives 0, not -2000; a NaN fails the comparison and
    // becomes 0 too.
    counters.TotalMs = total >= 0 ? total : 0;
    return counters;
}

QString AvailableHeading(int rowCount, double totalMs) {
    return Heading("AVAILABLE", rowCount, totalMs);
}

QString CompletedHeading(int rowCount, double totalMs) {
    return Heading("COMPLETED", rowCount, totalMs);
}

} // namespace velmora
