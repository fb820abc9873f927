#pragma once

#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmora::test {

// The machine's own delay while a step runs, measured beside it: the time
// the calling thread (the interface's) stood ready to run but got no
// processor (the kernel's run-queue wait for it), and the lateness of a
// control timer on a thread of its own, as the step's helper threads are
// late. A step's wall time less this is what the step itself made it wait:
// on a machine loaded three times over its cores that stays within a bound
// the step keeps, while a step that really waits past it does not.
class MachineDelay {
  public:
    MachineDelay() : startWaitNs_(RunQueueWaitNs()) {
        control_ = std::thread([this] {
            using Steady = std::chrono::steady_clock;
            constexpr std::chrono::milliseconds kTick(10);
            while (!stop_) {
                const Steady::time_point due = Steady::now() + kTick;
                std::this_thread::sleep_until(due);
                const qint64 lateNs =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - due)
                        .count();
                // Waking takes a little on any machine: only lateness
                // beyond a millisecond is the machine's load.
                if (lateNs > 1'000'000) lateNs_ += lateNs - 1'000'000;
            }
        });
    }
    ~MachineDelay() { Stop(); }
    MachineDelay(const MachineDelay&) = delete;
    MachineDelay& operator=(const MachineDelay&) = delete;

    // Ends the measure (on the thread that made it); the delay so far, ms.
    qint64 StopMs() {
        Stop();
        return (waitNs_ + lateNs_) / 1'000'000;
    }

  private:
    // The second field of the thread's schedstat: ns spent waiting on a run
    // queue. 0 where the kernel does not keep it.
    static qint64 RunQueueWaitNs() {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly)) return 0;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields[1].toLongLong() : 0;
    }
    void Stop() {
        if (!control_.joinable()) return;
        stop_ = true;
        control_.join();
        waitNs_ = qMax<qint64>(0, RunQueueWaitNs() - startWaitNs_);
    }

    const qint64 startWaitNs_;
    qint64 waitNs_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> lateNs_{0};
    std::thread control_;
};

} // namespace velmora::test
