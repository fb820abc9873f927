/*
 * Polls for the instance lock, pausing 50 ms between tries, and hands the taken lock to the
 * caller.
 */
#include "bootstrap/common/instance_wait.h"

#include "platform/core/clock.h"

#include <QThread>

namespace velmora {

std::unique_ptr<SingleInstance> WaitForInstanceLock(const QString& installFolder,
                                                    const Clock& clock, qint64 maxWaitMs) {
    auto lock = std::make_unique<SingleInstance>(installFolder);
    const qint64 deadline = clock.MonotonicMs() + maxWaitMs;
    for (;;) {
        // Tried before the deadline is checked, so a maxWaitMs of 0 still gets one try.
        if (lock->TryTake()) return lock;
        if (lock->CannotBeMade() || clock.MonotonicMs() >= deadline) return nullptr;
        QThread::msleep(50);
    }
}

} // namespace velmora
