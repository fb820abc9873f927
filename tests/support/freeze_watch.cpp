#include "support/freeze_watch.h"

#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::test {

namespace {

using Steady = std::chrono::steady_clock;

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch())
        .count();
}

QByteArray ReadProc(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A mapping of executable code: where it lies and what file it maps.
struct Code {
    std::uintptr_t start = 0, end = 0, offset = 0;
    QString file;
};

std::vector<Code> CodeMappings() {
    std::vector<Code> code;
    for (const QByteArray& line : ReadProc(QStringLiteral("/proc/self/maps")).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || !f[1].contains('x') || !f[5].startsWith('/')) continue;
        const QList<QByteArray> range = f[0].split('-');
        Code c;
        c.start = std::uintptr_t(range[0].toULongLong(nullptr, 16));
        c.end = std::uintptr_t(range[1].toULongLong(nullptr, 16));
        c.offset = std::uintptr_t(f[2].toULongLong(nullptr, 16));
        c.file = QString::fromLocal8Bit(f[5]);
        code.push_back(c);
    }
    return code;
}

// The interface thread's stack as this process can read it while the
// thread is held in a call (no debugger can stop a thread waiting on a
// FUSE share): the call it is in, its kernel stack, and the return
// addresses found on its stack from where the call left it, named by
// addr2line from the files' debug information. A scan: a stale address of
// an earlier call may show among them.
QString StackOf(pid_t tid, std::uintptr_t stackEnd) {
    const QString task = QStringLiteral("/proc/self/task/%1/").arg(tid);
    QString out = QStringLiteral("call: ") +
                  QString::fromLatin1(ReadProc(task + QStringLiteral("syscall"))).trimmed() +
                  QStringLiteral("\nkernel:\n") +
                  QString::fromLatin1(ReadProc(task + QStringLiteral("stack")));
    const QList<QByteArray> call = ReadProc(task + QStringLiteral("syscall")).trimmed().split(' ');
    if (call.size() < 9) return out;
    const std::uintptr_t sp = std::uintptr_t(call[7].toULongLong(nullptr, 16));
    if (sp == 0 || sp >= stackEnd) return out;
    const std::vector<Code> code = CodeMappings();
    // Within each file, in the order found on the stack.
    std::vector<std::pair<const Code*, std::uintptr_t>> frames;
    constexpr size_t kMostWords = 64 * 1024;
    const auto* word = reinterpret_cast<const std::uintptr_t*>(sp);
    for (size_t i = 0; i < kMostWords && std::uintptr_t(word + i) < stackEnd && frames.size() < 80;
         ++i) {
        const std::uintptr_t value = word[i];
        for (const Code& c : code)
            if (value >= c.start && value < c.end) {
                frames.emplace_back(&c, value - c.start + c.offset);
                break;
            }
    }
    // Named file by file (one addr2line each), then told in the stack's order.
    const QString addr2line = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    std::map<const Code*, QStringList> names;
    if (!addr2line.isEmpty()) {
        std::map<const Code*, QByteArray> asked;
        for (const auto& [c, address] : frames)
            asked[c] += " 0x" + QByteArray::number(qulonglong(address), 16);
        for (const auto& [c, addresses] : asked) {
            const QByteArray command = QFile::encodeName(addr2line) + " -f -C -e '" +
                                       QFile::encodeName(c->file) + "'" + addresses +
                                       " 2>/dev/null";
            QByteArray text;
            if (FILE* pipe = ::popen(command.constData(), "r")) {
                char buf[4096];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
                    text.append(buf, qsizetype(n));
                ::pclose(pipe);
            }
            // Two lines a frame: the function, then its file and line.
            const QList<QByteArray> lines = text.split('\n');
            for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
                names[c] << QString::fromLocal8Bit(lines[i]) + QStringLiteral(" at ") +
                                QString::fromLocal8Bit(lines[i + 1]).section(u'/', -1);
        }
    }
    out += QStringLiteral("user (a scan of the stack):\n");
    std::map<const Code*, qsizetype> next;
    for (const auto& [c, address] : frames) {
        const QString name = names[c].value(next[c]++);
        out += QStringLiteral("  %1  (%2)\n").arg(name, c->file.section(u'/', -1));
    }
    return out;
}

} // namespace

struct FreezeWatch::State {
    std::atomic<qint64> lastStepMs{0};
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    QString stack;
    std::thread watcher;
    pid_t tid = 0;
    std::uintptr_t stackEnd = 0;
};

FreezeWatch::FreezeWatch(int limitMs, std::function<void()> onHeld)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.lastStepMs = NowMs();
    s.tid = pid_t(::syscall(SYS_gettid));
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &base, &size) == 0)
            s.stackEnd = std::uintptr_t(base) + size;
        pthread_attr_destroy(&attr);
    }
    s.watcher = std::thread([&s, limitMs, onHeld = std::move(onHeld)] {
        std::unique_lock<std::mutex> lock(s.mutex);
        while (
            !s.stop.wait_for(lock, std::chrono::milliseconds(100), [&s] { return s.stopping; })) {
            if (NowMs() - s.lastStepMs <= limitMs || !s.stack.isEmpty()) continue;
            s.stack = StackOf(s.tid, s.stackEnd);
            lock.unlock();
            if (onHeld) onHeld();
            lock.lock();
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

void FreezeWatch::Progress() {
    state_->lastStepMs = NowMs();
}

QString FreezeWatch::Stack() const {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->stack;
}

} // namespace velmora::test
