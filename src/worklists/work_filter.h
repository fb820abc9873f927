#pragma once

#include <QString>
#include <QtGlobal>

#include "settings/demographic_fields.h"
#include "settings/work_filter_criteria.h"

namespace velmora {

// The dictation date range of the two date boxes: keys of the form
// YYYYMMDD. A void range lets every date pass.
struct FilterDateRange {
    qint32 FilterDateFromKey = 0;
    qint32 FilterDateToKey = 0;
    bool Void = true;
};

// The key (YYYYMMDD) of a date box's text: month, day and year separated by
// "/" (day first when dateOrder is "DDMMYY"), the year of four digits or of
// two (00 to 29 in this century, 30 to 99 in the last). 0 when the text is
// not such a date.
qint32 FilterDateKey(const QString& text, const QString& dateOrder);

// The range of the From and To boxes: an unreadable To box takes the From
// date; the range is void without a From date, before 2004, or when it runs
// backwards.
FilterDateRange WorkFilterDateRange(const WorkFilterCriteria& filter, const QString& dateOrder);

// The tests a list build makes before it knows the file's length, in their
// order: saved-only, date range, then the field tests.
bool PassesSavedOnlyTest(const DemographicFields& file, const WorkFilterCriteria& filter);
bool PassesDateRangeTest(const DemographicFields& file, const FilterDateRange& range);
bool PassesFieldTests(const DemographicFields& file, const WorkFilterCriteria& filter);
bool PassesWorkFilter(const DemographicFields& file, const WorkFilterCriteria& filter,
                      const QString& dateOrder);

// The length test, once the build has the length: at most the length box's
// minutes (the limit itself passes).
bool PassesLengthTest(double lengthMs, const WorkFilterCriteria& filter);

} // namespace velmora
