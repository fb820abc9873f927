#pragma once

#include <QDate>
#include <QString>

namespace velmora {

// The order of month and day in the dates the program shows and reads, as
// RunState::DateOrder holds it.
QString DateOrderFor(bool monthFirst); // "MMDDYY" or "DDMMYY"
bool IsMonthFirst(const QString& dateOrder);

// What the WORK FILTERS page's dates show for a date order.
struct FilterDateTexts {
    QString fromTooltip;  // txtInQueueFilterDateFrom
    QString toTooltip;    // txtInQueueFilterDateTo
    QString pickerFormat; // both date pickers' display format
    bool operator==(const FilterDateTexts&) const = default;
};
FilterDateTexts FilterDateTextsFor(const QString& dateOrder);

// The text a date picker writes into its box: month, day and four-digit
// year joined by "/" for "MMDDYY", else day, month, year; no leading zeros.
QString FilterDateText(const QDate& date, const QString& dateOrder);

// The earliest date either date picker offers.
QDate EarliestFilterDate();

} // namespace velmora
