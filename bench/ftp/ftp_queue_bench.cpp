// The whole Download path of a queue in the real view on the offscreen
// platform: 1, 10 and 50 short dictations, and one 500 MB file, from the
// tests' pyftpdlib server with "Delete downloaded files" on, beside curl's
// command line fetching and deleting the same files in one process. The
// time runs from the Download press to " DOWNLOAD COMPLETE" (the view's
// fixed one-second pauses of the disconnect left out: they are not the
// queue's). A 10 ms heartbeat on the interface thread measures the longest
// stretch the interface is held. The queue listed a window before Download
// waits for nothing: that case shortens the view's window through its
// setter (to 2 s) so that the listing's age passes it without a 35 s idle,
// and runs against a server without MLSD (LIST and MDTM, as vsftpd at its
// defaults), or with it. Counters give the server's commands per file, and
// curl's time for one look (MDTM and SIZE) at each file of the queue. On a
// server without MLSD the files are looked at as they are listed: a row of
// its own gives what those looks cost for 10 to 1,000 files. Rows of their
// own give a queue beside a long or damaged memory of placed files, and a
// session whose files were all placed before and left on the server.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// A queue's seconds and the interface's longest pause added in, where it was
// downloaded and deleted whole (its files then cleared from the queue
// folder); false, the bench told, where it was not.
bool Tally(Office& o, benchmark::State& bench, double seconds, qint64 held, double& total,
           qint64& longest) {
    if (seconds < 0 || !QDir(o.Files()).isEmpty()) {
        bench.SkipWithError("the queue was not downloaded and deleted");
        return false;
    }
    total += seconds;
    longest = qMax(longest, held);
    ClearFolder(o.queue);
    return true;
}

// window: the view's settle window; the listing is read that and half a
// second more before the press where it is not the program's own.
// refused: commands the server answers with 502.
void RunQueueIn(Office& o, benchmark::State& bench, int files, qint64 size,
                std::chrono::milliseconds window = kFtpSettleWindow);

void RunQueue(benchmark::State& bench, int files, qint64 size,
              std::chrono::milliseconds window = kFtpSettleWindow,
              const QStringList& refused = {}) {
    test::FtpServer::Options options;
    options.refused = refused;
    Office o(options);
    RunQueueIn(o, bench, files, size, window);
}

void RunQueueIn(Office& o, benchmark::State& bench, int files, qint64 size,
                std::chrono::milliseconds window) {
    if (!o.Open()) {
        bench.SkipWithError("no FTP server or no settings");
        return;
    }
    o.view->SetSettleWindow(window);
    const int listedBeforeMs = window == kFtpSettleWindow ? 0 : int(window.count()) + 500;
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("%1 0 Author 1 15 2026 9 0 R1 0 0_.wav").arg(i, 6, 10, QChar(u'0'));
    double total = 0, curl = 0, curlLooks = 0;
    qint64 longest = 0;
    QStringList commands;
    for (auto _ : bench) {
        ServeFiles(o, names, size);
        qint64 held = 0;
        const qsizetype logged = o.Log().size();
        const double seconds = o.Download(files, held, listedBeforeMs);
        commands = o.Log().mid(logged);
        if (!Tally(o, bench, seconds, held, total, longest)) break;
        ServeFiles(o, names, size);
        const double fetched = CurlFetchAndDelete(o, names);
        if (fetched < 0) {
            bench.SkipWithError("curl failed");
            break;
        }
        curl += fetched;
        ClearFolder(o.curlFolder.path());
        ServeFiles(o, names, size);
        const double looked = CurlFetchAndDelete(o, names, true);
        if (looked < 0) {
            bench.SkipWithError("curl failed");
            break;
        }
        curlLooks += looked;
        ClearFolder(o.Files());
    }
    const double n = double(qMax<qint64>(1, bench.iterations()));
    bench.counters["total_ms"] = total * 1000 / n;
    bench.counters["curl_ms"] = curl * 1000 / n;
    bench.counters["curl_looks_ms"] = curlLooks * 1000 / n;
    // The server's commands of one session, per file.
    for (const char* verb : {"MDTM", "SIZE", "LIST", "MLST", "NOOP"})
        bench.counters[std::string(verb) + "_per_file"] =
            double(commands.count(QStringLiteral("CMD ") + QLatin1String(verb))) / files;
    bench.counters["settle_ms"] = double(window.count());
    bench.counters["listed_before_ms"] = listedBeforeMs;
    bench.counters["to_curl"] = curl > 0 ? total / curl : 0;
    bench.counters["longest_pause_ms"] = double(longest) / 1e6;
}

void BM_FtpQueue(benchmark::State& bench) {
    RunQueue(bench, int(bench.range(0)), 0);
}
BENCHMARK(BM_FtpQueue)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The queue listed more than a window before Download: no wait; goal
// within twice curl's time on the same files, against a server without MLSD
// (mlsd 0: LIST gives the minute, MDTM the second); mlsd 1 beside it.
void BM_FtpQueueListedAWindowBefore(benchmark::State& bench) {
    const QStringList noMlsd{QStringLiteral("MLSD"), QStringLiteral("MLST")};
    RunQueue(bench, int(bench.range(0)), 0, std::chrono::seconds(2),
             bench.range(1) ? QStringList() : noMlsd);
}
BENCHMARK(BM_FtpQueueListedAWindowBefore)
    ->ArgNames({"files", "mlsd"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A folder of 10, 100 and 1,000 dictations on a server without MLSD (LIST
// gives the minute, MDTM the second), whose files are looked at as they are
// listed, all of them queued. looks_ms: from the list shown to the last
// file's look; looks_longest_pause_ms: the interface's longest pause
// meanwhile; curl_looks_ms: curl's looks at the same files in one process.
// A window after the last look, Download fetches the queue with no wait:
// total_ms, from the press to " DOWNLOAD COMPLETE".
void BM_FtpQueueLookedAtWhenListed(benchmark::State& bench) {
    const int files = int(bench.range(0));
    test::FtpServer::Options options;
    options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
    Office o(options);
    if (!o.Open()) {
        bench.SkipWithError("no FTP server or no settings");
        return;
    }
    const std::chrono::milliseconds window(2000);
    o.view->SetSettleWindow(window);
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("%1 0 Author 1 15 2026 9 0 R1 0 0_.wav").arg(i, 6, 10, QChar(u'0'));
    double looks = 0, total = 0, curlLooks = 0;
    qint64 looksHeld = 0, downloadHeld = 0;
    QStringList commands;
    for (auto _ : bench) {
        ServeFiles(o, names, 0);
        const qsizetype logged = o.server.Log().size();
        o.complete = false;
        o.window->bConnect->click();
        if (!WaitFor([&] { return o.window->listFtpList->count() == files; }, 60000)) {
            bench.SkipWithError("not listed");
            break;
        }
        QElapsedTimer took;
        took.start();
        qint64 held = 0;
        {
            const bench::Heartbeat heartbeat;
            const bool looked = WaitFor(
                [&] {
                    return o.server.Log().mid(logged).count(QStringLiteral("CMD MDTM")) == files;
                },
                600000);
            held = heartbeat.LongestNsNow();
            if (!looked) {
                bench.SkipWithError("the listed files were not looked at");
                break;
            }
        }
        looks += double(took.nsecsElapsed()) / 1e9;
        looksHeld = qMax(looksHeld, held);
        o.view->cmdFtpListToDownload_Click();
        WaitFor([] { return false; }, int(window.count()) + 500);
        const qsizetype before = o.server.Log().size();
        const bench::Heartbeat heartbeat;
        took.restart();
        o.window->bDownload->click();
        const bool done = WaitFor([&] { return o.complete; }, 600000);
        const double seconds = double(took.nsecsElapsed()) / 1e9;
        downloadHeld = qMax(downloadHeld, heartbeat.LongestNs());
        commands = o.server.Log().mid(before);
        WaitFor([&] { return o.window->bConnect->isEnabled(); }, 10000);
        if (!done || !QDir(o.root.path()).isEmpty()) {
            bench.SkipWithError("the queue was not downloaded and deleted");
            break;
        }
        total += seconds;
        ClearFolder(o.queue);
        ServeFiles(o, names, 0);
        const double curled = CurlFetchAndDelete(o, names, true);
        if (curled < 0) {
            bench.SkipWithError("curl failed");
            break;
        }
        curlLooks += curled;
        ClearFolder(o.root.path());
    }
    const double n = double(qMax<qint64>(1, bench.iterations()));
    bench.counters["looks_ms"] = looks * 1000 / n;
    bench.counters["looks_per_file_ms"] = looks * 1000 / n / files;
    bench.counters["curl_looks_ms"] = curlLooks * 1000 / n;
    bench.counters["looks_longest_pause_ms"] = double(looksHeld) / 1e6;
    bench.counters["total_ms"] = total * 1000 / n;
    bench.counters["longest_pause_ms"] = double(downloadHeld) / 1e6;
    // The Download's commands, per file: the second look before the bytes
    // and the look after them, nothing more.
    for (const char* verb : {"MDTM", "SIZE", "LIST", "NOOP"})
        bench.counters[std::string(verb) + "_per_file"] =
            double(commands.count(QStringLiteral("CMD ") + QLatin1String(verb))) / files;
}
BENCHMARK(BM_FtpQueueLookedAtWhenListed)
    ->ArgName("files")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Ten dictations downloaded on connect, the real window, on each kind of
// server: the tests' server with MLSD (0), without it (1: LIST's minute and
// MDTM's second, as vsftpd), with LIST's minute alone (2: MDTM, MLSD and
// MLST refused), keeping two-second times (3: a FAT disk), vsftpd at its
// defaults (4), the tests' server refusing a bare NLST as Twisted's does (5:
// LIST alone lists it), and the server VELMORA_BENCH_OTHER_FTPD names (6);
// Download pressed as the folder is listed (listed 0: the settle window is
// waited) or a window after (listed 1: the window shortened to 2 s, nothing
// waited). total_ms from the Download press to " DOWNLOAD COMPLETE", against
// curl fetching and deleting the same files.
void BM_FtpQueueOnEachServer(benchmark::State& bench) {
    const int kind = int(bench.range(0));
    std::unique_ptr<Office> o;
    if (kind == 4) {
        if (!test::VsftpdServer::Missing().isEmpty()) {
            bench.SkipWithError("vsftpd cannot run here");
            return;
        }
        o = std::make_unique<Office>(true);
    } else if (kind == 6) {
        if (OtherServer().isEmpty()) {
            bench.SkipWithError("VELMORA_BENCH_OTHER_FTPD names no server");
            return;
        }
        o = std::make_unique<Office>(OtherServer());
    } else {
        test::FtpServer::Options options;
        if (kind == 1) options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
        if (kind == 2) options.listOnly = true;
        if (kind == 3) options.grainSeconds = 2;
        if (kind == 5) options.bareNlstRefused = true;
        o = std::make_unique<Office>(options);
    }
    RunQueueIn(*o, bench, 10, 0,
               bench.range(1) ? std::chrono::milliseconds(2000) : kFtpSettleWindow);
    bench.counters["server"] = kind;
}
BENCHMARK(BM_FtpQueueOnEachServer)
    ->ArgNames({"server", "listed"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A queue of 10 dictations on the tests' server beside the memory of the
// files placed from its folder: none (0), 10,000 files placed before and
// left there (1), a damaged file of 50 MB (2). total_ms from the Download
// press to the end of the queue; longest_pause_ms: the interface's longest
// pause meanwhile, the memory's reading included.
void BM_FtpQueueBesideAMemory(benchmark::State& bench) {
    const int kind = int(bench.range(0));
    Office o;
    if (!o.Open()) {
        bench.SkipWithError("no FTP server or no settings");
        return;
    }
    const QByteArray named =
        o.Folder().isEmpty() ? QByteArray("/") : '/' + o.Folder().toUtf8() + '/';
    FtpPlacedMemory memory(o.program.path(), {o.Host(), named, o.Host(), o.User(), o.Folder()});
    QFile::remove(memory.Path());
    if (kind == 1) {
        memory.Load();
        FtpPlacedFile file;
        file.name = QStringLiteral("placed-0.wav");
        file.size = 1000;
        file.fine = QStringLiteral("20260115090000");
        file.digest = QByteArray(32, 'd');
        file.proven = true;
        memory.Remember(file);
        // The rest by its line's pattern: 10,000 flushed writes would take
        // minutes.
        QFile f(memory.Path());
        f.open(QIODevice::ReadWrite);
        const QList<QByteArray> lines = f.readAll().split('\n');
        QByteArray more;
        for (int i = 1; i < FtpPlacedMemory::kMostFiles; ++i)
            more +=
                QByteArray(lines[1]).replace("placed-0", "placed-" + QByteArray::number(i)) + '\n';
        f.write(more);
    } else if (kind == 2) {
        QDir().mkpath(QFileInfo(memory.Path()).path());
        QFile f(memory.Path());
        f.open(QIODevice::WriteOnly);
        QByteArray junk(1024 * 1024, 'x');
        for (qsizetype i = 0; i < junk.size(); i += 97)
            junk[i] = '\n';
        for (int mb = 0; mb < 50; ++mb)
            f.write(junk);
    }
    const QByteArray kept = kind == 0 ? QByteArray() : ReadAllOf(memory.Path());
    o.view->SetSettleWindow(std::chrono::seconds(2));
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("%1 0 Author 1 15 2026 9 0 R1 0 0_.wav").arg(i, 6, 10, QChar(u'0'));
    double total = 0;
    qint64 longest = 0;
    for (auto _ : bench) {
        if (kind != 0) {
            QFile f(memory.Path());
            f.open(QIODevice::WriteOnly);
            f.write(kept);
        }
        ServeFiles(o, names, 0);
        qint64 held = 0;
        const double seconds = o.Download(10, held, 2500);
        if (!Tally(o, bench, seconds, held, total, longest)) break;
    }
    const double n = double(qMax<qint64>(1, bench.iterations()));
    bench.counters["total_ms"] = total * 1000 / n;
    bench.counters["longest_pause_ms"] = double(longest) / 1e6;
    bench.counters["memory_mb"] = double(kept.size()) / 1e6;
}
BENCHMARK(BM_FtpQueueBesideAMemory)
    ->ArgName("memory")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Ten dictations placed and left on the tests' server (its deletes refused):
// the next session, whose looks show each as placed, fetches none, places
// none and asks each delete again. total_ms from the Download press to
// " NOTHING NEW", against curl fetching the same files (ftp_kept_bench.cpp
// measures more such files against a bare listing).
void BM_FtpQueueKeptFilesProvenAgain(benchmark::State& bench) {
    test::FtpServer::Options options;
    options.refused = {QStringLiteral("DELE")};
    Office o(options);
    if (!o.Open()) {
        bench.SkipWithError("no FTP server or no settings");
        return;
    }
    o.view->SetSettleWindow(std::chrono::seconds(2));
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("%1 0 Author 1 15 2026 9 0 R1 0 0_.wav").arg(i, 6, 10, QChar(u'0'));
    ServeFiles(o, names, 0);
    qint64 held = 0;
    if (o.Download(10, held, 2500) < 0) {
        bench.SkipWithError("the queue was not placed");
        return;
    }
    ClearFolder(o.queue);
    double total = 0, curl = 0;
    for (auto _ : bench) {
        const double seconds = o.Download(10, held, 2500);
        if (seconds < 0 || !QDir(o.queue).isEmpty()) {
            bench.SkipWithError("a file placed before was placed again");
            break;
        }
        total += seconds;
        QStringList args;
        for (const QString& name : names) {
            if (!args.isEmpty()) args << QStringLiteral("--next");
            args << QStringLiteral("-s") << QStringLiteral("-u") << o.User() + u':' + o.Password()
                 << QStringLiteral("ftp://%1/%2")
                        .arg(o.Host(), QString::fromLatin1(QUrl::toPercentEncoding(name)))
                 << QStringLiteral("-o") << o.curlFolder.path() + u'/' + name;
        }
        QProcess c;
        QElapsedTimer took;
        took.start();
        c.start(QStringLiteral("curl"), args);
        if (!c.waitForFinished(600000) || c.exitCode() != 0) {
            bench.SkipWithError("curl failed");
            break;
        }
        curl += double(took.nsecsElapsed()) / 1e9;
        ClearFolder(o.curlFolder.path());
    }
    const double n = double(qMax<qint64>(1, bench.iterations()));
    bench.counters["total_ms"] = total * 1000 / n;
    bench.counters["curl_ms"] = curl * 1000 / n;
    bench.counters["to_curl"] = curl > 0 ? total / curl : 0;
    bench.counters["longest_pause_ms"] = double(held) / 1e6;
}
BENCHMARK(BM_FtpQueueKeptFilesProvenAgain)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FtpQueueOneLargeFile(benchmark::State& bench) {
    RunQueue(bench, 1, 500LL * 1000 * 1000);
}
BENCHMARK(BM_FtpQueueOneLargeFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    return velmora::bench::RunWidgetBenchmarks(argc, argv);
}
