/*
 * Steps a SecondClock through a table of times set by hand on the clock beneath it, checking each
 * answer and how often the local time was read for it. The rows share one pair of clocks and run
 * in order, so a row's expected answer and count depend on the rows before it.
 */
#include "platform/core/clock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include "support/fake_clock.h"

using namespace velmora;

namespace {

// A fake clock that counts its local-time readings.
class CountingClock : public Clock {
  public:
    QDateTime Now() const override {
        ++readings;
        return fake.Now();
    }
    qint64 MonotonicMs() const override { return fake.MonotonicMs(); }
    // Asks the fake directly, not this class's Now(), so reading the epoch leaves the count alone.
    qint64 EpochMs() const override { return fake.Now().toMSecsSinceEpoch(); }
    FakeClock fake;
    mutable int readings = 0;
};

QDateTime Local(int day, int h, int m, int s, int ms) {
    return QDateTime(QDate(2026, 1, day), QTime(h, m, s, ms));
}

// UTC fixes the epoch values in any time zone: 23:59:59.200 is -800 ms and 00:00:00.100 is 100 ms.
// Division by 1000 that truncates gives 0 for both, which would merge two different seconds.
QDateTime Utc(const QDate& date, const QTime& time) {
    return QDateTime(date, time, QTimeZone::utc());
}

// The second clock answers what the clock would in every whole second,
// across midnight, a clock set back and the second before 1970, and reads
// the local time once in each second.
TEST(SecondClockTest, AnswersTheClocksSecondReadingTheLocalTimeOnceInIt) {
    struct Row {
        const char* what;
        QDateTime set;
        QDateTime answer;
        // Running total since the first row, so an unchanged number means no new reading.
        int readings;
    };
    // "same second" sets 900 ms but expects the 100 ms read earlier; "set back" returns to that
    // second and expects a fresh 500 ms.
    const QList<Row> rows = {
        {"first reading", Local(15, 9, 30, 0, 100), Local(15, 9, 30, 0, 100), 1},
        {"same second", Local(15, 9, 30, 0, 900), Local(15, 9, 30, 0, 100), 1},
        {"next second", Local(15, 9, 30, 1, 0), Local(15, 9, 30, 1, 0), 2},
        {"set back", Local(15, 9, 30, 0, 500), Local(15, 9, 30, 0, 500), 3},
        {"last second of the day", Local(15, 23, 59, 59, 0), Local(15, 23, 59, 59, 0), 4},
        {"its end", Local(15, 23, 59, 59, 999), Local(15, 23, 59, 59, 0), 4},
        {"midnight", Local(16, 0, 0, 0, 0), Local(16, 0, 0, 0, 0), 5},
        {"before 1970", Utc(QDate(1969, 12, 31), QTime(23, 59, 59, 200)),
         Utc(QDate(1969, 12, 31), QTime(23, 59, 59, 200)), 6},
        {"1970", Utc(QDate(1970, 1, 1), QTime(0, 0, 0, 100)),
         Utc(QDate(1970, 1, 1), QTime(0, 0, 0, 100)), 7},
    };
    CountingClock clock;
    SecondClock seconds(clock);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        clock.fake.SetNow(row.set);
        const QDateTime answer = seconds.Now();
        EXPECT_EQ(answer, row.answer);
        // Compared with the time set, since only the milliseconds may lag.
        EXPECT_EQ(answer.date(), row.set.date());
        EXPECT_EQ(answer.time().second(), row.set.time().second());
        EXPECT_EQ(clock.readings, row.readings);
    }
}

} // namespace
