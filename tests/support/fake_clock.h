#pragma once

#include <QDateTime>
#include <QElapsedTimer>

#include "platform/core/clock.h"

namespace velmora {

// Wall-clock time stands still until set or advanced; the monotonic clock
// runs in real time plus whatever Advance added, so pauses still end.
class FakeClock : public Clock {
  public:
    explicit FakeClock(const QDateTime& now = QDateTime(QDate(2026, 1, 15), QTime(9, 30, 0)));
    QDateTime Now() const override { return now_; }
    qint64 MonotonicMs() const override;
    void SetNow(const QDateTime& now) { now_ = now; }
    void Advance(qint64 ms);

  private:
    QDateTime now_;
    QElapsedTimer elapsed_;
    qint64 offsetMs_ = 0;
};

} // namespace velmora
