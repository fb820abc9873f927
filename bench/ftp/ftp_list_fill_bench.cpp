// A server folder of 1,000 to 100,000 dictations listed into the Download
// view's file list (Refresh), then all of it moved into the queue, in the real
// window on the offscreen platform, from the tests' pyftpdlib server. A 10 ms
// heartbeat timer on the interface thread measures the longest stretch the
// interface is held; the time of each step is the benchmark's figure.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "bench/support/bench_support.h"
#include "bench/support/heartbeat.h"
#include "bench/support/widget_bench_main.h"
#include "ftp/ui/ftp_download_view.h"
#include "ftp/ui/ftp_window_parts.h"
#include "platform/core/clock.h"
#include "platform/ftp/ftp_client.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"
#include "tests/support/ftp_server.h"

namespace velmora {
namespace {

using bench::NoShell;
using bench::SilentDialogs;

const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench pass");

// Dictation names, every tenth a priority one.
QByteArray Listing(int count) {
    QByteArray listing;
    for (int i = 0; i < count; ++i) {
        listing += QStringLiteral("%1 0 Author-%2 %3 1 15 2026 9 %4 0 1 0 1 R1 0 %5_.wav\r\n")
                       .arg(count - i, 6, 10, QLatin1Char('0'))
                       .arg(i % 37)
                       .arg(i % 100)
                       .arg(i % 60)
                       .arg(i % 10 == 0 ? QStringLiteral("P") : QStringLiteral("0"))
                       .toLatin1();
    }
    return listing;
}

// The tests' server answering every name list with the listing given.
struct Server {
    explicit Server(int count)
        : server(root.path(), [count] {
              test::FtpServer::Options options;
              options.user = kUser;
              options.password = kPassword;
              options.listing = Listing(count);
              return options;
          }()) {}
    QTemporaryDir root;
    test::FtpServer server;
};

// The longest gap between the ticks of a 10 ms timer while `work` runs and
// for the second after it, while the window lays out what it was given.
// `seconds` gets the time of the work alone.
qint64 LongestStallNs(const std::function<void()>& work, double& seconds) {
    const bench::Heartbeat heartbeat;
    QElapsedTimer took;
    took.start();
    work();
    seconds += double(took.nsecsElapsed()) / 1e9;
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return heartbeat.LongestNsNow();
}

void BM_RefreshAndQueueAll(benchmark::State& bench) {
    const int count = int(bench.range(0));
    Server listed(count);
    const test::FtpServer& server = listed.server;
    if (!server.IsRunning()) {
        bench.SkipWithError("no FTP server");
        return;
    }
    QTemporaryDir program;
    RunState state;
    GeneralSettings settings;
    SettingsDatabase database;
    SystemClock clock;
    SilentDialogs dialogs;
    NoShell shell;
    frmMain window(program.path(), state, settings, database, clock, dialogs, shell);
    FtpClient client;
    client.fceAttach(1);
    if (client.fceConnect(0, QStringLiteral("127.0.0.1:%1").arg(server.Port()), kUser, kPassword) <
        0) {
        bench.SkipWithError("cannot connect");
        return;
    }
    client.fceSetInteger(0, kFcePassiveMode, 1);
    FtpStatusLine status(window.eMessage, [&]() -> FtpClient& { return client; });
    FtpDownloadHooks hooks{[](double) {}, [] {}, [] {}, [] {}, [] {}, [] {}};
    FtpDownloadView view(
        program.path(), state, settings, database, clock, dialogs, shell, window, status,
        [&]() -> FtpClient& { return client; }, hooks);
    // Shown (second argument 1), so that the lists are laid out as on a
    // screen, or not.
    if (bench.range(1) != 0) {
        window.show();
        window.frameFtp->show();
    }
    window.comboFtpFileTypesToList->addItem(QStringLiteral("ALL FILES"));
    window.chkFtpIncludeBytesInFileList->setChecked(false);
    state.FtpConnected = true;

    qint64 refreshStall = 0, queueStall = 0;
    double refreshSeconds = 0, queueSeconds = 0;
    for (auto _ : bench) {
        refreshStall =
            qMax(refreshStall, LongestStallNs([&] { view.bList_Click(); }, refreshSeconds));
        if (window.listFtpList->count() != count) {
            bench.SkipWithError("the list is not whole");
            break;
        }
        queueStall = qMax(queueStall,
                          LongestStallNs([&] { view.cmdFtpListToDownload_Click(); }, queueSeconds));
        if (window.listFtpDownloadList->count() != count) {
            bench.SkipWithError("the queue is not whole");
            break;
        }
    }
    const double n = double(bench.iterations());
    bench.counters["refresh_ms"] = refreshSeconds * 1000 / n;
    bench.counters["queue_all_ms"] = queueSeconds * 1000 / n;
    bench.counters["refresh_longest_stall_ms"] = double(refreshStall) / 1e6;
    bench.counters["queue_all_longest_stall_ms"] = double(queueStall) / 1e6;
    client.fceClose(0);
}
BENCHMARK(BM_RefreshAndQueueAll)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    return velmora::bench::RunWidgetBenchmarks(argc, argv);
}
