/*
 * Decides whether a dictation's parsed fields pass the work filter's criteria. Date texts become
 * YYYYMMDD integers, so a range test is two plain comparisons. An empty field box leaves its field
 * untested, and a file must pass every test that remains. The length test stands apart, since it
 * needs a length that the name's fields do not give; callers make it themselves after
 * PassesWorkFilter.
 */
#include "worklists/work_filter.h"

#include <QDate>
#include <QStringView>

#include <cmath>
#include <limits>

#include "platform/core/number_text.h"

namespace velmora {

namespace {

constexpr int kEarliestYear = 2004;

// A part of a date: one or two digits (a year: two or four), nothing else.
int DatePart(QStringView s, int minDigits, int maxDigits) {
    // The size limit also keeps the sum below from overflowing. Failure is -1 because 0 is a
    // readable value: "00" gives 0 and is turned away later as no valid date.
    if (s.size() < minDigits || s.size() > maxDigits) return -1;
    int value = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// CLng: the whole text a number, rounded half to even; none when it is not
// a number or lies outside 32 bits.
bool ReadWholeNumber(const QString& text, qint64& out) {
    const QStringView trimmed = QStringView(text).trimmed();
    const NumberRead read = ReadLeadingNumber(trimmed);
    // The number must fill the trimmed text, so "12a" is refused although it starts with one.
    if (read.Length == 0 || read.Length != trimmed.size() || !std::isfinite(read.Value))
        return false;
    double r = std::round(read.Value);
    // std::round takes halves away from zero, so an exact half is rounded at half its size and
    // doubled: 2.5 gives 1.25, 1, then 2, while 3.5 gives 1.75, 2, then 4.
    if (std::fabs(read.Value - std::trunc(read.Value)) == 0.5)
        r = 2.0 * std::round(read.Value / 2.0);
    // Tested after rounding: 2147483647.4 still fits, 2147483647.5 becomes 2147483648 and is
    // refused.
    if (r < double(std::numeric_limits<qint32>::min()) ||
        r > double(std::numeric_limits<qint32>::max()))
        return false;
    out = qint64(r);
    return true;
}

bool SameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

qint32 FilterDateKey(const QString& text, const QString& dateOrder) {
    const QString trimmed = text.trimmed();
    QStringView month, day, year;
    const qsizetype first = trimmed.indexOf(u'/');
    const qsizetype second = first < 0 ? -1 : trimmed.indexOf(u'/', first + 1);
    // Exactly two slashes are required; a third one voids the text.
    if (second < 0 || trimmed.indexOf(u'/', second + 1) >= 0) return 0;
    const QStringView a = QStringView(trimmed).first(first);
    const QStringView b = QStringView(trimmed).sliced(first + 1, second - first - 1);
    year = QStringView(trimmed).sliced(second + 1);
    if (dateOrder == QLatin1String("DDMMYY")) {
        day = a;
        month = b;
    } else {
        month = a;
        day = b;
    }
    const int m = DatePart(month, 1, 2);
    const int d = DatePart(day, 1, 2);
    // A year of one or three digits goes to the four-digit reading and fails there.
    int y = year.size() == 2 ? DatePart(year, 2, 2) : DatePart(year, 4, 4);
    if (m < 0 || d < 0 || y < 0) return 0;
    // Only a two-digit year is moved: "29" becomes 2029 and "30" becomes 1930, while "0029" stays
    // 29.
    if (year.size() == 2) y += y < 30 ? 2000 : 1900;
    // Catches what the digit counts let through, such as month 13 or 30 February.
    if (!QDate(y, m, d).isValid()) return 0;
    return y * 10000 + m * 100 + d;
}

FilterDateRange WorkFilterDateRange(const WorkFilterCriteria& filter, const QString& dateOrder) {
    FilterDateRange range;
    range.FilterDateFromKey = FilterDateKey(filter.txtInQueueFilterDateFrom, dateOrder);
    range.FilterDateToKey = FilterDateKey(filter.txtInQueueFilterDateTo, dateOrder);
    // Must come before the void test, which would otherwise see a To key of 0. With only From
    // filled in, the range is that single day.
    if (range.FilterDateToKey == 0) range.FilterDateToKey = range.FilterDateFromKey;
    // 20040000 lies below the key of 1 January 2004, 20040101, so that whole year is accepted.
    const qint32 earliest = kEarliestYear * 10000;
    range.Void = range.FilterDateFromKey == 0 || range.FilterDateFromKey < earliest ||
                 range.FilterDateToKey < earliest ||
                 range.FilterDateToKey < range.FilterDateFromKey;
    return range;
}

bool PassesSavedOnlyTest(const DemographicFields& file, const WorkFilterCriteria& filter) {
    return !(filter.chkInQueueFilterSavedOnly && file.Status == QLatin1String("0"));
}

bool PassesDateRangeTest(const DemographicFields& file, const FilterDateRange& range) {
    if (range.Void) return true;
    return file.DictDateKey >= range.FilterDateFromKey && file.DictDateKey <= range.FilterDateToKey;
}

bool PassesFieldTests(const DemographicFields& file, const WorkFilterCriteria& f) {
    if (!f.txtInQueueFilterAuthor.isEmpty() &&
        !SameIgnoringCase(file.AuthorName, f.txtInQueueFilterAuthor))
        return false;
    if (!f.txtInQueueFilterAuthorID.isEmpty()) {
        // A PIN box that is no number (a recalled filter may bring one)
        // selects nothing rather than letting every file through.
        qint64 pin = 0;
        // Compared as numbers, so "007" matches PIN 7. The work and department boxes below are
        // compared as text, where "007" does not match 7.
        if (!ReadWholeNumber(f.txtInQueueFilterAuthorID, pin) || pin != file.AuthorPin)
            return false;
    }
    if (!f.txtInQueueFilterWork.isEmpty() &&
        QString::number(file.WorkNumber) != f.txtInQueueFilterWork)
        return false;
    if (!f.txtInQueueFilterDepartment.isEmpty() &&
        QString::number(file.DeptNumber) != f.txtInQueueFilterDepartment)
        return false;
    if (!f.txtInQueueFilterSubject.isEmpty() && file.Reference != f.txtInQueueFilterSubject)
        return false;
    // Only ever holds back saved dictations.
    if (!f.txtInQueueFilterSaved.isEmpty() && file.Status != QLatin1String("0") &&
        !SameIgnoringCase(file.Transcriptionist, f.txtInQueueFilterSaved))
        return false;
    if (!f.txtInQueueFilterSecretary.isEmpty()) {
        const QString assignment = QString::number(file.ExcAsg);
        // With the plus-any box set, a file whose assignment is 0 passes beside those of the
        // number asked for; without it, only an exact match does.
        const bool plusAny = f.chkInQueueFilterExcAsgPlusAny && assignment == QLatin1String("0");
        if (!plusAny && assignment != f.txtInQueueFilterSecretary) return false;
    }
    if (!f.txtInQueueFilterSystemID.isEmpty() && file.FileNumber != f.txtInQueueFilterSystemID)
        return false;
    if (f.chkInQueueFilterPriority && file.Priority != QLatin1String("P")) return false;
    return true;
}

bool PassesWorkFilter(const DemographicFields& file, const WorkFilterCriteria& filter,
                      const QString& dateOrder) {
    return PassesSavedOnlyTest(file, filter) &&
           PassesDateRangeTest(file, WorkFilterDateRange(filter, dateOrder)) &&
           PassesFieldTests(file, filter);
}

bool PassesLengthTest(double lengthMs, const WorkFilterCriteria& filter) {
    if (filter.txtInQueueFilterLength.isEmpty()) return true;
    // The box holds minutes: "10" allows 600000 ms, and 600001 fails. A length of 0, which the
    // list build passes when lengths are omitted or cannot be measured, stays within any limit
    // that is not negative.
    return !(lengthMs > LeadingNumber(filter.txtInQueueFilterLength) * 60000.0);
}

} // namespace velmora
