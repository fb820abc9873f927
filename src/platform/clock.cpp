/*
 * Supplies system time, and a fake clock whose monotonic reading runs on by itself; Advance shifts
 * that reading and now_ by the same amount.
 */
#include "clock.h"

namespace velmora {

SystemClock::SystemClock() { elapsed_.start(); }

QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::MonotonicMs() const { return elapsed_.elapsed(); }

FakeClock::FakeClock(const QDateTime& now) : now_(now) { elapsed_.start(); }

qint64 FakeClock::MonotonicMs() const { return elapsed_.elapsed() + offsetMs_; }

void FakeClock::Advance(qint64 ms) {
    now_ = now_.addMSecs(ms);
    offsetMs_ += ms;
}

} // namespace velmora
