#pragma once

// The interface's longest pause, as the benchmarks measure it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

namespace velmora::bench {

// A 10 ms timer on the interface thread, ticking from its making: the
// longest gap between two ticks is the longest the interface was held.
class Heartbeat {
  public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = qMax(longest_, since_.nsecsElapsed());
            since_.restart();
        });
        timer_.start();
        since_.start();
    }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // The longest gap between two ticks so far.
    qint64 LongestNs() const { return longest_; }
    // The same, the gap since the last tick counted too.
    qint64 LongestNsNow() const { return qMax(longest_, since_.nsecsElapsed()); }
    void Stop() { timer_.stop(); }

  private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace velmora::bench
