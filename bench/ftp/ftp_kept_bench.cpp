// A later session over dictations placed before and kept on the server
// (their deletes refused): 30 and 200 files, on the tests' pyftpdlib server
// (server 0: MLSD gives sizes and times to the second), on vsftpd at its
// defaults (server 1: LIST's minute, MDTM's second, the files looked at as
// the folder is listed) and on a server run by hand (server 2:
// VELMORA_BENCH_OTHER_FTPD, as for the queue benchmarks; its deletes must be
// refused). The profile lists and downloads on Connect. session_ms: from the
// Connect press to the last line, the disconnect's fixed pauses left out;
// beside it the program's own listing (list_ms: Connect to the folder
// listed, on the profile without the download), curl's bare listing of the
// folder in one process (curl_list_ms: connect, log-in, LIST) and curl
// fetching the same files in one process (curl_fetch_ms). to_list:
// session_ms over curl_list_ms. The server's commands of the session
// (log-ins, RETR, DELE, MDTM, SIZE) and the interface's longest pause.
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <benchmark/benchmark.h>

#include "bench/ftp/ftp_office.h"
#include "bench/support/heartbeat.h"
#include "bench/support/widget_bench_main.h"

namespace velmora {
namespace {

using namespace bench_ftp;

// curl's bare listing of the office's folder, in one process: its seconds.
double CurlList(const Office& o) {
    const QString folder = o.Folder().isEmpty() ? QString() : o.Folder() + u'/';
    QProcess curl;
    QElapsedTimer took;
    took.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-u"), o.User() + u':' + o.Password(),
                QStringLiteral("ftp://%1/%2").arg(o.Host(), folder), QStringLiteral("-o"),
                QStringLiteral("/dev/null")});
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0) return -1;
    return double(took.nsecsElapsed()) / 1e9;
}

// The seconds from the Connect press to the session's last line; below 0
// where it never came.
double Session(Office& o, qint64& longestNs, QStringList& shown) {
    o.complete = false;
    shown.clear();
    const QMetaObject::Connection noted = QObject::connect(
        o.window->eMessage, &QLineEdit::textChanged, [&](const QString& text) { shown << text; });
    bench::Heartbeat heartbeat;
    QElapsedTimer took;
    took.start();
    o.window->bConnect->click();
    const bool done = WaitFor([&] { return o.complete; }, 600000);
    const double seconds = double(took.nsecsElapsed()) / 1e9;
    heartbeat.Stop();
    longestNs = heartbeat.LongestNs();
    WaitFor([&] { return o.window->bConnect->isEnabled(); }, 10000);
    QObject::disconnect(noted);
    return done ? seconds : -1;
}

// The program's own listing: Connect on the profile without the download,
// to the folder listed; then the disconnect.
double ProgramList(Office& o, int files) {
    FtpProfiles profiles(o.live.database);
    std::optional<FtpFolderRead> read = profiles.Read(1);
    if (!read) return -1;
    FtpProfile p = read->profile;
    p.FtpAutoListDownloadCheck = false;
    if (!profiles.Write(1, p)) return -1;
    QElapsedTimer took;
    took.start();
    o.window->bConnect->click();
    const bool listed = WaitFor([&] { return o.window->listFtpList->count() == files; }, 600000);
    const double seconds = double(took.nsecsElapsed()) / 1e9;
    o.window->bConnect->click();
    WaitFor([&] { return o.window->bConnect->isEnabled() && !o.state.FtpConnected; }, 10000);
    p.FtpAutoListDownloadCheck = true;
    profiles.Write(1, p);
    return listed ? seconds : -1;
}

void BM_FtpKeptFiles(benchmark::State& bench) {
    const int files = int(bench.range(0));
    const int kind = int(bench.range(1));
    std::unique_ptr<Office> o;
    if (kind == 1) {
        if (!test::VsftpdServer::Missing().isEmpty()) {
            bench.SkipWithError("vsftpd cannot run here");
            return;
        }
        // Anonymous users may not delete.
        o = std::make_unique<Office>(true,
                                     QStringList{QStringLiteral("anon_other_write_enable=NO")});
    } else if (kind == 2) {
        if (OtherServer().isEmpty()) {
            bench.SkipWithError("VELMORA_BENCH_OTHER_FTPD names no server");
            return;
        }
        o = std::make_unique<Office>(OtherServer());
    } else {
        test::FtpServer::Options options;
        options.refused = {QStringLiteral("DELE")};
        o = std::make_unique<Office>(options);
    }
    if (!o->Open(true)) {
        bench.SkipWithError("no FTP server or no settings");
        return;
    }
    // Only the first session places: its window shortened.
    o->view->SetSettleWindow(std::chrono::seconds(2));
    ClearFolder(o->Files());
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("%1 0 Author 1 15 2026 9 0 R1 0 0_.wav").arg(i, 6, 10, QChar(u'0'));
    ServeFiles(*o, names, 0);
    qint64 held = 0;
    QStringList shown;
    if (Session(*o, held, shown) < 0 || QDir(o->queue).entryList(QDir::Files).size() != files) {
        bench.SkipWithError("the files were not placed");
        return;
    }
    ClearFolder(o->queue);
    double session = 0, list = 0, curlList = 0, curlFetch = 0;
    QStringList commands;
    for (auto _ : bench) {
        const qsizetype logged = o->Log().size();
        const double seconds = Session(*o, held, shown);
        commands = o->Log().mid(logged);
        if (seconds < 0 || !QDir(o->queue).entryList(QDir::Files).isEmpty() ||
            shown.last() != QStringLiteral(" NOTHING NEW: %1 kept on server").arg(files)) {
            bench.SkipWithError(
                ("not as kept: " + shown.value(shown.size() - 1)).toStdString().c_str());
            break;
        }
        session += seconds;
        const double listed = ProgramList(*o, files);
        const double curlListed = CurlList(*o);
        const double fetched = CurlFetchAndDelete(*o, names, false, false);
        if (listed < 0 || curlListed < 0 || fetched < 0) {
            bench.SkipWithError("a listing or curl failed");
            break;
        }
        list += listed;
        curlList += curlListed;
        curlFetch += fetched;
        ClearFolder(o->curlFolder.path());
    }
    const double n = double(qMax<qint64>(1, bench.iterations()));
    bench.counters["files"] = files;
    bench.counters["server"] = kind;
    bench.counters["session_ms"] = session * 1000 / n;
    bench.counters["list_ms"] = list * 1000 / n;
    bench.counters["curl_list_ms"] = curlList * 1000 / n;
    bench.counters["curl_fetch_ms"] = curlFetch * 1000 / n;
    bench.counters["to_list"] = curlList > 0 ? session / curlList : 0;
    bench.counters["longest_pause_ms"] = double(held) / 1e6;
    for (const char* verb : {"PASS", "RETR", "DELE", "MDTM", "SIZE"})
        bench.counters[std::string(verb) + "_count"] =
            double(commands.count(QStringLiteral("CMD ") + QLatin1String(verb)) +
                   commands.count(QStringLiteral("REFUSED ") + QLatin1String(verb)));
}
BENCHMARK(BM_FtpKeptFiles)
    ->ArgNames({"files", "server"})
    ->ArgsProduct({{30, 200}, {0, 1, 2}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    return velmora::bench::RunWidgetBenchmarks(argc, argv);
}
