#include "support/freeze_watch.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace velmora::test {

namespace {

using Steady = std::chrono::steady_clock;

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch())
        .count();
}

// What gdb reads of the first thread of this process (the interface's).
QString StackOfInterfaceThread() {
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty()) return QString();
    const QByteArray command = QFile::encodeName(gdb) + " -p " +
                               QByteArray::number(qint64(::getpid())) +
                               " -batch -nx -ex 'thread apply 1 bt' 2>/dev/null";
    QString out;
    if (FILE* pipe = ::popen(command.constData(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            out += QString::fromLocal8Bit(buf, qsizetype(n));
        ::pclose(pipe);
    }
    return out;
}

} // namespace

struct FreezeWatch::State {
    std::atomic<qint64> lastTurnMs{0};
    std::atomic<qint64> longestMs{0};
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    QString stack;
    std::thread watcher;
    QTimer turns;
};

FreezeWatch::FreezeWatch(int limitMs, std::function<void()> onHeld)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.lastTurnMs = NowMs();
    QObject::connect(&s.turns, &QTimer::timeout, [&s] {
        const qint64 now = NowMs();
        const qint64 held = now - s.lastTurnMs.exchange(now);
        if (held > s.longestMs) s.longestMs = held;
    });
    s.turns.start(5);
    s.watcher = std::thread([&s, limitMs, onHeld = std::move(onHeld)] {
        std::unique_lock<std::mutex> lock(s.mutex);
        while (!s.stop.wait_for(lock, std::chrono::milliseconds(50), [&s] { return s.stopping; })) {
            const qint64 held = NowMs() - s.lastTurnMs;
            if (held > s.longestMs) s.longestMs = held;
            if (held <= limitMs || !s.stack.isEmpty()) continue;
            lock.unlock();
            const QString stack = StackOfInterfaceThread();
            if (onHeld) onHeld();
            lock.lock();
            s.stack = stack.isEmpty() ? QStringLiteral("(no stack: gdb missing)") : stack;
        }
    });
}

FreezeWatch::~FreezeWatch() {
    {
        const std::lock_guard<std::mutex> guard(state_->mutex);
        state_->stopping = true;
    }
    state_->stop.notify_all();
    state_->watcher.join();
}

qint64 FreezeWatch::LongestMs() const {
    return state_->longestMs;
}

QString FreezeWatch::Stack() const {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->stack;
}

} // namespace velmora::test
