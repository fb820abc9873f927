/*
 * Turns the month-first choice into an order text and back, and derives from that text the hints,
 * pattern and date wording of the recording-date filter.
 */
#include "config/date_format.h"

namespace velmora {

QString DateOrderFor(bool monthFirst) {
    return monthFirst ? QStringLiteral("MMDDYY") : QStringLiteral("DDMMYY");
}

bool IsMonthFirst(const QString& dateOrder) {
    // Exact match: any other text, empty or lower case included, counts as day first.
    return dateOrder == QLatin1String("MMDDYY");
}

FilterDateTexts FilterDateTextsFor(const QString& dateOrder) {
    if (IsMonthFirst(dateOrder))
        return {
            QStringLiteral("Recorded no earlier than this date.  Format mm/dd/yy or mm/dd/yyyy"),
            QStringLiteral("Recorded no later than this date.  Format mm/dd/yy or mm/dd/yyyy"),
            QStringLiteral("MM/dd/yyyy")};
    return {QStringLiteral("Recorded no earlier than this date.  Format dd/mm/yy or dd/mm/yyyy"),
            QStringLiteral("Recorded no later than this date.  Format dd/mm/yy or dd/mm/yyyy"),
            QStringLiteral("dd/MM/yyyy")};
}

QDate EarliestFilterDate() {
    return QDate(1995, 1, 1);
}

QString FilterDateText(const QDate& date, const QString& dateOrder) {
    const int first = IsMonthFirst(dateOrder) ? date.month() : date.day();
    const int second = IsMonthFirst(dateOrder) ? date.day() : date.month();
    // Day and month stay unpadded, the year fills four digits: 5 March 2024 gives 3/5/2024 month
    // first, otherwise 5/3/2024.
    return QStringLiteral("%1/%2/%3").arg(first).arg(second).arg(date.year(), 4, 10, QChar(u'0'));
}

} // namespace velmora
