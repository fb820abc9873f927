#include "platform/core/pause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

#include "platform/core/interface_waits.h"

namespace velmora {

namespace {
// Longest rest between two readings of the clock; short enough that a clock
// moved on by a handler (or a test) is noticed promptly.
constexpr qint64 kRestMs = 5;
} // namespace

void PauseSeconds(const Clock& clock, double seconds) {
    PauseSeconds(clock, seconds, {});
}

void PauseSeconds(const Clock& clock, double seconds, const std::function<bool()>& stop) {
    // What the pause lets run is not the step that pauses.
    const EventsOfOthers others;
    const qint64 start = clock.MonotonicMs();
    const double end = double(start) + seconds * 1000.0;
    while (double(clock.MonotonicMs()) < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (stop && stop()) break;
        const double left = end - double(clock.MonotonicMs());
        if (left <= 0) break;
        // Rest until the next event or a few milliseconds, whichever comes
        // first, instead of spinning the processor.
        QEventLoop rest;
        QTimer::singleShot(std::clamp<qint64>(qint64(left), 1, kRestMs), &rest, &QEventLoop::quit);
        rest.exec();
    }
}

void PauseTenthSecond(const Clock& clock) {
    PauseSeconds(clock, 0.1);
}

} // namespace velmora
