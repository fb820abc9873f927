// A 200 MB download from a local FTP server (the tests' pyftpdlib server)
// driven as the program drives it: the bytes move on the client's worker
// thread while a 55 ms single-shot timer on the interface thread calls
// fceDriver up to 25 times, reads the byte count and starts itself again.
// Beside it, curl's own command-line client fetches the same file from the
// same server in the same run. Counters: bytes per second; the longest
// driver tick; and a 10 ms heartbeat timer on the interface thread: its
// longest gap and how many gaps were over 20 ms. A look at one file (the
// check before and after each download) beside curl's look ("-I": MDTM and
// SIZE) at the same file.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/ftp/ftp_client.h"
#include "tests/support/ftp_server.h"

namespace velmora {
namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench pass");

// The tests' server over a folder holding a 200 MB file and a short one.
struct Server {
    QTemporaryDir root;
    QTemporaryDir local;
    std::unique_ptr<test::FtpServer> server;

    Server() {
        QFile file(root.path() + QStringLiteral("/big.dss"));
        if (!file.open(QIODevice::WriteOnly)) return;
        QByteArray block(1024 * 1024, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 31) & 0xff);
        for (qint64 n = 0; n < kFileSize; n += block.size())
            file.write(block);
        file.close();
        QFile small(root.path() + QStringLiteral("/small.dss"));
        if (small.open(QIODevice::WriteOnly)) small.write(QByteArray(16 * 1024, 'd'));
        small.close();
        test::FtpServer::Options options;
        options.user = kUser;
        options.password = kPassword;
        // As vsftpd at its defaults: LIST's minute and MDTM's second.
        options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
        server = std::make_unique<test::FtpServer>(root.path(), options);
    }
    int Port() const { return server && server->IsRunning() ? server->Port() : 0; }
    QString Local() const { return local.path() + QStringLiteral("/big.dss"); }
};

Server& TheServer() {
    static Server server;
    return server;
}

// A binary, passive session with the server, as the program opens one.
bool Connect(FtpClient& ftp, const Server& server, benchmark::State& state) {
    if (!server.Port()) {
        state.SkipWithError("no FTP server");
        return false;
    }
    ftp.fceAttach(1);
    if (ftp.fceConnect(0, QStringLiteral("127.0.0.1:%1").arg(server.Port()), kUser, kPassword) <
            0 ||
        ftp.fceSetLocalDir(0, server.local.path()) < 0) {
        state.SkipWithError("cannot connect");
        return false;
    }
    ftp.fceSetMode(0, kFceBinaryMode);
    ftp.fceSetInteger(0, kFcePassiveMode, 1);
    return true;
}

void BM_WorkerDownloadReadOnTheTimer(benchmark::State& state) {
    Server& server = TheServer();
    FtpClient ftp;
    if (!Connect(ftp, server, state)) return;
    qint64 longestTick = 0;
    qint64 longestBeat = 0;
    int slowBeats = 0;
    int ticks = 0;
    for (auto _ : state) {
        QFile::remove(server.Local());
        ftp.fceSetInteger(0, kFceAutoDriver, 0);
        if (ftp.fceGetFile(0, QStringLiteral("big.dss")) < 0) {
            state.SkipWithError("fceGetFile failed");
            break;
        }
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(55);
        int result = 1;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            timer.stop();
            QElapsedTimer tick;
            tick.start();
            for (int step = 0; step < 25 && result > 0; ++step)
                result = ftp.fceDriver(0);
            benchmark::DoNotOptimize(ftp.fceGetInteger(0, kFceBytesSoFar));
            longestTick = qMax(longestTick, tick.nsecsElapsed());
            ++ticks;
            if (result <= 0)
                QCoreApplication::exit(0);
            else
                timer.start();
        });
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(10);
        QElapsedTimer sinceBeat;
        sinceBeat.start();
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 gap = sinceBeat.nsecsElapsed();
            sinceBeat.restart();
            longestBeat = qMax(longestBeat, gap);
            if (gap > 20'000'000) ++slowBeats;
        });
        timer.start();
        heartbeat.start();
        QCoreApplication::exec();
        heartbeat.stop();
        if (result < 0 || ftp.fceGetInteger(0, kFceBytesSoFar) != kFileSize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    ftp.fceClose(0);
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["longest_tick_ms"] = double(longestTick) / 1e6;
    state.counters["heartbeat_longest_gap_ms"] = double(longestBeat) / 1e6;
    state.counters["heartbeat_gaps_over_20ms"] = slowBeats;
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_WorkerDownloadReadOnTheTimer)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A short dictation, as most are: the time from the request to the last
// byte, read on the same timer, so a worker slow to start shows here.
void BM_WorkerDownloadSmallFile(benchmark::State& state) {
    Server& server = TheServer();
    FtpClient ftp;
    if (!Connect(ftp, server, state)) return;
    const QString local = server.local.path() + QStringLiteral("/small.dss");
    for (auto _ : state) {
        QFile::remove(local);
        ftp.fceSetInteger(0, kFceAutoDriver, 0);
        if (ftp.fceGetFile(0, QStringLiteral("small.dss")) < 0) {
            state.SkipWithError("fceGetFile failed");
            break;
        }
        QTimer timer;
        timer.setInterval(55);
        int result = 1;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            timer.stop();
            for (int step = 0; step < 25 && result > 0; ++step)
                result = ftp.fceDriver(0);
            if (result <= 0)
                QCoreApplication::exit(0);
            else
                timer.start();
        });
        timer.start();
        QCoreApplication::exec();
        if (result < 0 || QFile(local).size() != 16 * 1024) {
            state.SkipWithError("download failed");
            break;
        }
    }
    ftp.fceClose(0);
}
BENCHMARK(BM_WorkerDownloadSmallFile)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// One look at a short file, as the download takes two for each file: SIZE
// and MDTM in one request (0), and with the file's LIST line read too (1),
// as where the listing gave LIST's time. Against a server without MLSD.
void BM_LookAtAFile(benchmark::State& state) {
    Server& server = TheServer();
    FtpClient ftp;
    if (!Connect(ftp, server, state)) return;
    FtpFileFacts listed;
    QString names;
    // The listing's time of the file, of the LIST kind where the server has
    // no MLSD; the look holds it against the file's line read again.
    if (ftp.fceGetList(0, 1, names) < 0 ||
        ftp.ListedFacts(0, QStringLiteral("small.dss"), listed) < 0) {
        state.SkipWithError("no listing");
        return;
    }
    const QString listedLike = state.range(0) ? listed.listed : QString();
    for (auto _ : state) {
        FtpFileFacts facts;
        if (ftp.FileFacts(0, QStringLiteral("small.dss"), facts, listedLike) < 0 ||
            facts.modified.isEmpty()) {
            state.SkipWithError("no look");
            break;
        }
    }
    ftp.fceClose(0);
}
BENCHMARK(BM_LookAtAFile)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// curl's look at the same file 200 times in one process (one connection):
// the time per look.
void BM_CurlLookAtAFile(benchmark::State& state) {
    Server& server = TheServer();
    if (!server.Port()) {
        state.SkipWithError("no FTP server");
        return;
    }
    // The 200 looks and the credentials go in through the configuration on
    // standard input.
    QByteArray config;
    for (int i = 0; i < 200; ++i) {
        if (i) config += "next\n";
        config += QStringLiteral("silent\nhead\noutput = \"/dev/null\"\nuser = \"%1:%2\"\n"
                                 "url = \"ftp://127.0.0.1:%3/small.dss\"\n")
                      .arg(kUser, kPassword)
                      .arg(server.Port())
                      .toUtf8();
    }
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), QStringLiteral("-")});
        curl.write(config);
        curl.closeWriteChannel();
        QElapsedTimer took;
        took.start();
        curl.waitForFinished(-1);
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9 / 200);
        if (curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
}
BENCHMARK(BM_CurlLookAtAFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurlCommandLine(benchmark::State& state) {
    Server& server = TheServer();
    if (!server.Port()) {
        state.SkipWithError("no FTP server");
        return;
    }
    for (auto _ : state) {
        QFile::remove(server.Local());
        QProcess curl;
        // The credentials go in through the configuration on standard input.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-K"), QStringLiteral("-"),
                    QStringLiteral("-o"), server.Local(),
                    QStringLiteral("ftp://127.0.0.1:%1/big.dss").arg(server.Port())});
        curl.write(QStringLiteral("user = \"%1:%2\"\n").arg(kUser, kPassword).toUtf8());
        curl.closeWriteChannel();
        curl.waitForFinished(-1);
        if (curl.exitCode() != 0 || QFile(server.Local()).size() != kFileSize) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_CurlCommandLine)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
