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
};

class SystemClock : public Clock {
  public:
    SystemClock();
    QDateTime Now() const override;
    qint64 MonotonicMs() const override;

  private:
    QElapsedTimer elapsed_;
};

} // namespace velmora
