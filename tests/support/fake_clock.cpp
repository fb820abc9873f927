/*
 * Advance moves both clocks by the same amount, while setting the time shifts the wall clock
 * alone.
 */
#include "support/fake_clock.h"

namespace velmora {

FakeClock::FakeClock(const QDateTime& now) : now_(now) {
    elapsed_.start();
}

qint64 FakeClock::MonotonicMs() const {
    return elapsed_.elapsed() + offsetMs_;
}

void FakeClock::Advance(qint64 ms) {
    now_ = now_.addMSecs(ms);
    offsetMs_ += ms;
}

} // namespace velmora
