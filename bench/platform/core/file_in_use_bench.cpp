// The in-use test per file: where the file's owner may take a lease, and
// where none can be taken (a file of another user, CAP_LEASE dropped) and
// the open files of the processes this user sees answer, read at most once a
// second. BM_OpenFilesRead reads that table on every call (the file's status
// changed since the last read), the cost a sweep pays once.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/file_in_use.h"
#include "platform/core/file_system_clock.h"

namespace velmora {
namespace {

const QString kStandard = QStringLiteral("Standard");

// Files a minute old, owned by `owner`.
QStringList OldFiles(const QTemporaryDir& dir, int count, uid_t owner) {
    QStringList paths;
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    for (int i = 0; i < count; ++i) {
        const QString path = dir.path() + QStringLiteral("/f%1.wav").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) continue;
        f.write("x");
        f.close();
        const QByteArray native = QFile::encodeName(path);
        if (::chown(native.constData(), owner, owner) != 0) continue;
        ::utimensat(AT_FDCWD, native.constData(), times, 0);
        paths << path;
    }
    return paths;
}

// Root without CAP_LEASE: no lease on another user's file.
class NoLease {
  public:
    NoLease() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[CAP_LEASE / 32].effective &= ~(1u << (CAP_LEASE % 32));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~NoLease() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

void BM_InUse(benchmark::State& state) {
    const bool lease = state.range(1) == 1;
    QTemporaryDir dir;
    const QStringList paths = OldFiles(dir, int(state.range(0)), lease ? ::geteuid() : 65534);
    // Settled by the change time too, which the dating cannot set.
    QThread::msleep(kStillWritingMs + 50);
    NoLease noLease;
    for (auto _ : state) {
        for (const QString& path : paths)
            benchmark::DoNotOptimize(IsFileInUse(path, kStandard));
    }
    state.counters["us_per_file"] =
        benchmark::Counter(double(paths.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
    state.SetLabel(lease ? "lease" : "no lease, table");
}

void BM_OpenFilesRead(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = OldFiles(dir, 1, 65534).value(0);
    const QByteArray native = QFile::encodeName(path);
    NoLease noLease;
    struct timespec old[2];
    ::clock_gettime(CLOCK_REALTIME, &old[0]);
    old[0].tv_sec -= 60;
    old[1] = old[0];
    for (auto _ : state) {
        state.PauseTiming();
        ::utimensat(AT_FDCWD, native.constData(), old, 0); // a new status time
        state.ResumeTiming();
        benchmark::DoNotOptimize(IsFileInUse(path, kStandard));
    }
}

} // namespace

BENCHMARK(BM_InUse)->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFilesRead)->Unit(benchmark::kMillisecond);

} // namespace velmora

BENCHMARK_MAIN();
