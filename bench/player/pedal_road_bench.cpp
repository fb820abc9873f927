// The pedal road from a pedal report to the dispatcher, with the program's
// own timers: through Treadwire's state file (the reader polling its pedal
// on a thread of its own, as its own process would, and TmrHIDRead reading
// the file every 50 ms) and through the USB watcher (TmrHIDRead fetching
// the watcher's reports). Presses and releases come at random moments;
// the figures are the delays from a report to its dispatch.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "pedalreader/pedal_exchange_files.h"
#include "pedalreader/pedal_reader.h"
#include "platform/pedal/hid_devices.h"
#include "platform/pedal/serial_pedal_lines.h"
#include "player/pedal_inputs.h"
#include "player/pedal_test_frame.h"
#include "settings/run_state.h"

namespace velmora {
namespace {

// Measures how long a made-up pedal report takes to reach handleFootPedalState. Drive hands over
// reports from a chain of timers and stamps each one; PedalInputs, built inside it, calls the hook
// that turns the stamp into a delay. In the reader road the report passes through HandedPedal's
// queue to a PedalReader on a second thread, which shares a folder with PedalInputs; in the
// watcher road it waits in a byte array. Report then boils the delays down to counters.
constexpr int kPresses = 120;

// Reports handed over by the bench; a read waits for one as the pedal's
// would.
class HandedPedal : public HidDevice, public HidDeviceSource {
  public:
    int InputReportByteLength() const override { return 3; }
    HidReadResult ReadReport(int timeoutMs, QByteArray& report) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait gives up the mutex, so Hand can add a report meanwhile. The condition is
        // checked before sleeping and after each wake: a report already queued is returned at
        // once, and a stray wake does not end the wait.
        if (!ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return !waiting_.empty(); }))
            return HidReadResult::Timeout;
        report = waiting_.front();
        waiting_.erase(waiting_.begin());
        return HidReadResult::Report;
    }
    QList<HidDeviceInfo> Enumerate() override {
        return {{QByteArrayLiteral("bench"), kPedalVendorId, kPedalProductId}};
    }
    // The handle belongs to the caller but only refers to this object, so the queue outlives a
    // close and a reopen. This object must outlive each handle.
    std::unique_ptr<HidDevice> Open(const QByteArray&) override {
        struct Handle : HidDevice {
            explicit Handle(HandedPedal& p) : pedal(p) {}
            int InputReportByteLength() const override { return 3; }
            HidReadResult ReadReport(int timeoutMs, QByteArray& report) override {
                return pedal.ReadReport(timeoutMs, report);
            }
            HandedPedal& pedal;
        };
        return std::make_unique<Handle>(*this);
    }
    void Hand(const QByteArray& report) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(report);
        }
        ready_.notify_one();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<QByteArray> waiting_;
};

struct NoLines : SerialLineSource {
    bool Open(int) override { return false; }
    SerialPedalLines Lines() override { return {}; }
};

struct NoFrame : PedalTestFrame {
    void SetPedalLamp(Pedal, bool) override {}
    void ShowTreadwireData(const QString&) override {}
};

// Presses and releases the centre pedal at random moments (150 to 400 ms
// apart) through hand(bits); returns the delays to their dispatches in ms.
std::vector<double> Drive(const std::function<void(quint8)>& hand, PedalInputHooks& hooks,
                          RunState& state, const QString& folder, bool useReader) {
    QTimer hidTimer;
    QTimer serialTimer;
    hidTimer.setInterval(50);
    NoFrame frame;
    std::vector<double> delays;
    QElapsedTimer clock;
    clock.start();
    qint64 handedAt = -1;
    // Only the first dispatch after a report counts, since the stamp goes back to -1, which stands
    // for no report pending. A report still undispatched when the next is handed over loses its
    // stamp and leaves no delay.
    hooks.handleFootPedalState = [&] {
        if (handedAt >= 0) delays.push_back((clock.nsecsElapsed() - handedAt) / 1e6);
        handedAt = -1;
    };
    state.UsePedalReader = useReader;
    PedalInputs inputs(state, folder, &hidTimer, &serialTimer, frame, std::make_unique<NoLines>(),
                       hooks);
    hidTimer.start();
    QEventLoop loop;
    int press = 0;
    std::function<void()> next = [&] {
        // The last report still gets its 150 to 399 ms before this call ends the loop, so its
        // dispatch can be counted.
        if (press == kPresses) {
            loop.quit();
            return;
        }
        // Even turns give 2 (pressed) and odd ones 0 (released): 120 turns make 60 of each.
        const quint8 bits = press++ % 2 == 0 ? 2 : 0;
        handedAt = clock.nsecsElapsed();
        hand(bits);
        QTimer::singleShot(150 + QRandomGenerator::global()->bounded(250), &loop, next);
    };
    QTimer::singleShot(300, &loop, next);
    loop.exec();
    return delays;
}

void Report(benchmark::State& st, std::vector<double> delays) {
    std::sort(delays.begin(), delays.end());
    // Takes the element at the rounded-down rank: with 120 delays, 0.99 * 119 = 117.81 gives index
    // 117.
    auto at = [&delays](double q) {
        return delays.empty() ? 0.0 : delays[std::size_t(q * double(delays.size() - 1))];
    };
    st.counters["p50_ms"] = at(0.50);
    st.counters["p99_ms"] = at(0.99);
    st.counters["max_ms"] = delays.empty() ? 0.0 : delays.back();
    st.counters["dispatches"] = double(delays.size());
}

void BM_ReaderFileRoad(benchmark::State& st) {
    QTemporaryDir folder;
    for (auto _ : st) {
        HandedPedal pedal;
        QThread readerThread;
        auto* reader = new PedalReader(folder.path(), pedal, QDateTime::currentDateTime(), [] {});
        reader->moveToThread(&readerThread);
        // moveToThread takes along only child objects, so the reader's member timers are moved by
        // themselves. Qt timers must be started and stopped in the thread they live in.
        reader->tmrContinuousDataCollect.moveToThread(&readerThread);
        reader->tmrCheckShutdown.moveToThread(&readerThread);
        readerThread.start();
        // Load runs in the reader's thread while this one waits, so it has returned before the
        // first report is handed over.
        QMetaObject::invokeMethod(
            reader, [reader] { reader->Load(); }, Qt::BlockingQueuedConnection);
        RunState state;
        PedalInputHooks hooks;
        hooks.playEnabled = [] { return true; };
        hooks.stopEnabled = [] { return true; };
        hooks.getWatcherData = [] { return QByteArray(); };
        std::vector<double> delays =
            Drive([&pedal](quint8 bits) { pedal.Hand(QByteArray(1, '\0') + char(bits) + '\0'); },
                  hooks, state, folder.path(), true);
        QMetaObject::invokeMethod(
            reader, [reader] { reader->EndOnSignal(false); }, Qt::BlockingQueuedConnection);
        // The reader is deleted in its own thread while that thread's event loop still runs; after
        // quit() this blocking call would never return.
        QMetaObject::invokeMethod(
            reader, [reader] { delete reader; }, Qt::BlockingQueuedConnection);
        readerThread.quit();
        readerThread.wait();
        Report(st, delays);
    }
}

void BM_WatcherRoad(benchmark::State& st) {
    QTemporaryDir folder;
    for (auto _ : st) {
        QByteArray waiting;
        RunState state;
        PedalInputHooks hooks;
        hooks.playEnabled = [] { return true; };
        hooks.stopEnabled = [] { return true; };
        // Empties the array as it is fetched, so no report is delivered twice. Reports are
        // appended, so two handed over between fetches come out together as 6 bytes.
        hooks.getWatcherData = [&waiting] { return std::exchange(waiting, QByteArray()); };
        std::vector<double> delays =
            Drive([&waiting](quint8 bits) { waiting += QByteArray(1, '\0') + char(bits) + '\0'; },
                  hooks, state, folder.path(), false);
        Report(st, delays);
    }
}

// One publication of the pedal state: the whole-file replace the reader
// makes for every report.
void BM_StateFileWrite(benchmark::State& st) {
    QTemporaryDir folder;
    int bits = 0;
    for (auto _ : st)
        WritePedalState(folder.path(), bits++ & 7);
}

BENCHMARK(BM_StateFileWrite)->Unit(benchmark::kMicrosecond);
// One pass already takes about 33 s: 120 gaps averaging some 275 ms.
BENCHMARK(BM_ReaderFileRoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatcherRoad)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
