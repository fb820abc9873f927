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

} // namespace velmora
