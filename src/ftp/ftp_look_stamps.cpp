#include "ftp/ftp_look_stamps.h"

#include <QDateTime>
#include <QStringList>

namespace velmora {

namespace {

// "20261215060102[.fff]" as UTC; invalid when it is not that.
QDateTime StampTime(const QString& text) {
    QDateTime t = QDateTime::fromString(text.left(14), QStringLiteral("yyyyMMddHHmmss"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

int MonthOf(const QString& name) {
    static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
    return int(months.indexOf(name.left(3).toLower())) + 1;
}

// What a LIST line's time shows: month, day, and either the time of day or
// the year (-1 where not shown); false when it cannot be read.
struct Shown {
    int month = 0, day = 0, year = -1, hour = -1, minute = -1;
};

bool ReadListTime(const QString& listed, Shown& shown) {
    const QStringList parts = listed.mid(5).split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    if (parts.size() == 3 && MonthOf(parts[0]) > 0) {
        // Unix: "Dec 15 06:01" or "Dec 15 2025".
        shown.month = MonthOf(parts[0]);
        shown.day = parts[1].toInt(&ok);
        if (!ok) return false;
        if (parts[2].contains(u':')) {
            shown.hour = parts[2].section(u':', 0, 0).toInt(&ok);
            if (!ok) return false;
            shown.minute = parts[2].section(u':', 1, 1).toInt(&ok);
            return ok;
        }
        shown.year = parts[2].toInt(&ok);
        return ok;
    }
    if (parts.size() == 2 && parts[0].size() >= 8) {
        // DOS: "12-15-26 06:01AM".
        const QStringList date = parts[0].split(u'-');
        if (date.size() != 3) return false;
        shown.month = date[0].toInt(&ok);
        if (!ok) return false;
        shown.day = date[1].toInt(&ok);
        if (!ok) return false;
        const int year = date[2].toInt(&ok);
        if (!ok) return false;
        shown.year = date[2].size() == 2 ? (year < 70 ? 2000 + year : 1900 + year) : year;
        QString clock = parts[1].toUpper();
        const bool am = clock.endsWith(QLatin1String("AM"));
        const bool pm = clock.endsWith(QLatin1String("PM"));
        if (am || pm) clock.chop(2);
        shown.hour = clock.section(u':', 0, 0).toInt(&ok);
        if (!ok) return false;
        if (am || pm) shown.hour = shown.hour % 12 + (pm ? 12 : 0);
        shown.minute = clock.section(u':', 1, 1).toInt(&ok);
        return ok;
    }
    return false;
}

} // namespace

void FtpStampGrain::Note(const FtpFileFacts& facts) {
    // A time that cannot be the file's tells nothing of the server's grain.
    if (!StampBelievable(facts)) return;
    NoteTime(facts.modified);
    if (facts.listed.startsWith(QLatin1String("modify="))) NoteTime(facts.listed.mid(7));
}

void FtpStampGrain::NoteTime(const QString& time) {
    if (!StampTime(time).isValid()) return;
    const int seconds = time.mid(12, 2).toInt();
    bool fraction = false;
    for (const QChar c : time.mid(15))
        fraction = fraction || (c.isDigit() && c != u'0');
    if (seconds != 0 || fraction) offMinute_ = true;
    if (seconds % 2 != 0 || fraction) oddSecond_ = true;
}

qint64 FtpStampGrain::FineUnitMs() const {
    if (oddSecond_) return 1000;
    return offMinute_ ? 2000 : 60000;
}

qint64 StampUnitMs(const FtpFileFacts& facts, qint64 fineUnitMs) {
    if (!facts.modified.isEmpty() || facts.listed.startsWith(QLatin1String("modify=")))
        return fineUnitMs;
    if (facts.listed.startsWith(QLatin1String("list="))) return 60000;
    return 0;
}

bool TimesAgree(const QString& modified, const QString& listed) {
    const QDateTime time = StampTime(modified);
    if (!time.isValid() || listed.isEmpty()) return true;
    if (listed.startsWith(QLatin1String("modify="))) {
        const QDateTime other = StampTime(listed.mid(7));
        return !other.isValid() || other == time;
    }
    Shown shown;
    if (!listed.startsWith(QLatin1String("list=")) || !ReadListTime(listed, shown)) return true;
    // The listing may show the server's local time: any zone, in quarter
    // hours, from 14 hours behind to 14 ahead.
    for (int quarter = -56; quarter <= 56; ++quarter) {
        const QDateTime t = time.addSecs(qint64(quarter) * 15 * 60);
        const QDate d = t.date();
        if (d.month() != shown.month || d.day() != shown.day) continue;
        if (shown.year >= 0 && d.year() != shown.year) continue;
        if (shown.hour >= 0 && (t.time().hour() != shown.hour || t.time().minute() != shown.minute))
            continue;
        return true;
    }
    return false;
}

bool StampBelievable(const FtpFileFacts& facts) {
    for (const QString& stamp :
         {facts.modified,
          facts.listed.startsWith(QLatin1String("modify=")) ? facts.listed.mid(7) : QString()}) {
        const QDateTime t = StampTime(stamp);
        if (!stamp.isEmpty() && (!t.isValid() || t.date().year() < 1980)) return false;
    }
    return TimesAgree(facts.modified, facts.listed);
}

bool ListedTimesSame(const QString& earlier, QDate earlierSeenOn, const QString& later) {
    if (earlier == later) return true;
    Shown was, now;
    if (!earlier.startsWith(QLatin1String("list=")) || !later.startsWith(QLatin1String("list=")) ||
        !ReadListTime(earlier, was) || !ReadListTime(later, now) || !earlierSeenOn.isValid())
        return false;
    // Only the time of day giving way to the year says nothing new.
    if (was.year >= 0 || now.year < 0 || was.month != now.month || was.day != now.day) return false;
    // A time of day is shown for a time up to half a year back: the year
    // it was read in, or the one before for a day after that (a day's
    // leeway for the server's zone).
    const QDate latest = earlierSeenOn.addDays(1);
    for (const int year : {latest.year(), latest.year() - 1}) {
        const QDate day(year, was.month, was.day);
        if (day.isValid() && day <= latest) return now.year == year;
    }
    return false;
}

} // namespace velmora
