#include "platform/core/clock.h"

namespace velmora {

SystemClock::SystemClock() {
    elapsed_.start();
}

QDateTime SystemClock::Now() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::MonotonicMs() const {
    return elapsed_.elapsed();
}

qint64 SystemClock::EpochMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

namespace {

qint64 SecondOf(qint64 epochMs) {
    return epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000;
}

} // namespace

QDateTime SecondClock::Now() const {
    // Any other second, earlier ones included: the clock may have been set back.
    if (!now_.isValid() || SecondOf(clock_.EpochMs()) != second_) {
        now_ = clock_.Now();
        second_ = SecondOf(now_.toMSecsSinceEpoch());
    }
    return now_;
}

} // namespace velmora
