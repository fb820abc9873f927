#pragma once

#include <QDateTime>
#include <QElapsedTimer>

namespace velmora {

// Wall-clock time for names, stamps and the daily purge, and a monotonic
// clock for pauses.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
    // Milliseconds on a clock that never goes back and ignores midnight.
    virtual qint64 MonotonicMs() const = 0;
    // Now() as milliseconds since 1970 UTC, without the time-zone look-up
    // that a local time costs.
    virtual qint64 EpochMs() const { return Now().toMSecsSinceEpoch(); }
};

class SystemClock : public Clock {
  public:
    SystemClock();
    QDateTime Now() const override;
    qint64 MonotonicMs() const override;
    qint64 EpochMs() const override;

  private:
    QElapsedTimer elapsed_;
};

// A clock's local time read anew only when the second has changed. For
// readers of whole seconds (dates and times in names) it answers as the
// clock would, at the price of a UTC reading instead of a local one; the
// milliseconds are those of the first reading in the second.
class SecondClock : public Clock {
  public:
    explicit SecondClock(const Clock& clock) : clock_(clock) {}
    QDateTime Now() const override;
    qint64 MonotonicMs() const override { return clock_.MonotonicMs(); }
    qint64 EpochMs() const override { return clock_.EpochMs(); }

  private:
    const Clock& clock_;
    mutable QDateTime now_;
    mutable qint64 second_ = 0;
};

} // namespace velmora
