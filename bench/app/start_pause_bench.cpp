// The installed program started on a source folder of an office's size: the
// longest pause of its interface from the main window shown to the Available
// list full (and 3 s after, while the list lays its rows out and the next job
// is chosen), measured inside the program by a timer of its interface thread
// (the pause probe, loaded with LD_PRELOAD). The folder holds n files: half
// conforming dictations with their length files, half a recorder's own names
// without, which the program renames and measures; each start finds them so
// again. Every build named in VELMORA_BENCH_BUILDS (build folders, separated
// by ",", this one unless set) is installed into a temporary drive of its
// own, so that two builds are measured interleaved:
//   VELMORA_BENCH_BUILDS=build-base,build bench_start_pause
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// VELMORA_BENCH_PROFILE=<file> records a profile of each start with perf
// (on the system's monotonic clock, which the longest gaps are told in).
// VELMORA_BENCH_SHARE=sshfs|bindfs|smbnetfs puts the source folder on that
// share, mounted for real on this machine (the files the program's user's);
// VELMORA_BENCH_SHARE=testfs on the project's FUSE passthrough, each call
// costing VELMORA_BENCH_SHARE_DELAY_US (1000 unless set). VELMORA_BENCH_FILES
// sets the folder's size (100,000), VELMORA_BENCH_RENAMED how many of them
// carry a recorder's own name (half). VELMORA_BENCH_CANCEL_AFTER_MS clicks the
// refresh's Cancel that long after the window showed and then exits through
// File, Exit, Yes: the figures then give the click to the button taking it
// (click_to_taken_ms), to the list shown again, and the exit's length from
// File, Exit chosen (exit_ms). VELMORA_BENCH_STOP_SERVER_MS stops the sshfs
// server (VELMORA_BENCH_SHARE=sshfs) that long once the start's build has
// renamed its first file, and clicks Cancel VELMORA_BENCH_CLICK_INTO_STOP_MS
// (3000 unless set) into the silence. A click and the keys go through an X
// display of the bench's own (Xvfb with openbox) as the user's mouse and
// keyboard make them; VELMORA_BENCH_DISPLAY=xvfb runs the program there
// without a click too, else it runs on the offscreen platform. Each start
// also gives a bare scan of the folder (listed, and each file given a status,
// an open and a close).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>

#include <csignal>
#include <ctime>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/other_writers.h"
#include "bench/worklists/dictation_folder.h"
#include "platform/core/file_ops.h"
#include "support/desktop_session.h"
#include "support/real_share.h"
#include "testfs/test_fs_mount.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora {
namespace {

// A start that has not filled its list by then counts as failed.
constexpr qint64 kStartLimitMs = 20 * 60 * 1000;

// One build installed on a drive of its own, with its source folder.
struct Install {
    QString build;
    QTemporaryDir drive;
    QString program;                        // <drive>/Kelmor/Velmora
    QString source;                         // the four dictation sources, ending with "/"
    QString made;                           // the same folder where the bench makes its files
    std::unique_ptr<test::RealShare> share; // where the source lies on one
    std::unique_ptr<test::TestFsMount> testfs;
    QStringList recorderNames;
    QSet<QString> conforming;
};

int FileCount() {
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_FILES");
    return n > 0 ? n : 100000;
}

int RenamedCount() {
    bool set = false;
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_RENAMED", &set);
    return set ? qBound(0, n, FileCount()) : FileCount() / 2;
}

int EnvMs(const char* name, int otherwise) {
    bool set = false;
    const int ms = qEnvironmentVariableIntValue(name, &set);
    return set ? ms : otherwise;
}

bool Clicks() {
    return !qEnvironmentVariable("VELMORA_BENCH_CANCEL_AFTER_MS").isEmpty() ||
           EnvMs("VELMORA_BENCH_STOP_SERVER_MS", 0) > 0;
}

// The X display the program runs on, started once for the whole bench where
// it clicks or is asked to; none: the offscreen platform.
bool OnDisplay() {
    if (!Clicks() && qEnvironmentVariable("VELMORA_BENCH_DISPLAY") != QLatin1String("xvfb"))
        return false;
    static test::DesktopSession* session = nullptr;
    static bool started = false;
    if (!session) {
        session = new test::DesktopSession;
        QString why;
        started = session->Start(&why);
        if (!started) fprintf(stderr, "no display: %s\n", qPrintable(why));
    }
    return started;
}

bool OnTestFs() {
    return qEnvironmentVariable("VELMORA_BENCH_SHARE") == QLatin1String("testfs");
}

long TestFsDelayUs() {
    bool set = false;
    const long delay = qEnvironmentVariableIntValue("VELMORA_BENCH_SHARE_DELAY_US", &set);
    return set ? delay : 1000;
}

// The folder as a bare scan reads it: listed, each file given a status, an
// open and a close. Milliseconds.
double BareScanMs(const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& name : FileOps::ListFiles(folder, QStringLiteral("*.*"))) {
        const QByteArray path = QFile::encodeName(folder + name);
        struct stat st;
        if (::stat(path.constData(), &st) != 0) continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

bool InstallBuild(Install& in) {
    in.program = in.drive.path() + QStringLiteral("/Kelmor/Velmora");
    QDir().mkpath(in.program);
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VELMORA_CMAKE),
                  {QStringLiteral("--install"), in.build, QStringLiteral("--prefix"), in.program});
    return install.waitForFinished(300000) && install.exitCode() == 0 &&
           QFile::exists(in.program + QStringLiteral("/Velmora"));
}

// The share VELMORA_BENCH_SHARE names, or none.
std::optional<test::RealShare::Kind> ShareKind() {
    const QString name = qEnvironmentVariable("VELMORA_BENCH_SHARE");
    for (const test::RealShare::Kind kind : test::RealShare::kAll)
        if (name == QLatin1String(test::RealShare::Name(kind))) return kind;
    return std::nullopt;
}

bool MakeSourceFolder(Install& in, int n) {
    QString office = in.drive.path() + QStringLiteral("/Office");
    // The files are made on the server's side: a share's delay is paid by
    // the program alone.
    QString made;
    if (OnTestFs()) {
        in.testfs = std::make_unique<test::TestFsMount>(in.drive.path() + QStringLiteral("/Fs"));
        if (!in.testfs->mounted()) {
            fprintf(stderr, "no share: %s\n", qPrintable(in.testfs->reason()));
            return false;
        }
        office = in.testfs->mountPoint();
        made = in.testfs->backing() + QStringLiteral("/InQueue/");
    } else if (const std::optional<test::RealShare::Kind> kind = ShareKind()) {
        in.share =
            std::make_unique<test::RealShare>(*kind, in.drive.path() + QStringLiteral("/Share"));
        if (!in.share->mounted()) {
            fprintf(stderr, "no share: %s\n", qPrintable(in.share->reason()));
            return false;
        }
        office = in.share->path();
    }
    in.source = office + QStringLiteral("/InQueue/");
    if (made.isEmpty()) made = in.source;
    in.made = made;
    QDir().mkpath(made + QStringLiteral("AuxFileData"));
    const QByteArray wav = SmallWav();
    // The recorder's names spread through the folder, one in every n / r.
    const int renamed = RenamedCount();
    for (int i = 0; i < n; ++i) {
        const bool recorder = renamed > 0 && qint64(i) * renamed / n != qint64(i + 1) * renamed / n;
        const QString name = recorder ? QStringLiteral("REC%1.wav").arg(i, 6, 10, QLatin1Char('0'))
                                      : DictationName(i);
        WriteFile(made + name, wav);
        if (!recorder) {
            WriteFile(AuxLengthFile::PathOf(made, name), AuxLengthFile::Format(100));
            in.conforming.insert(name);
        } else {
            in.recorderNames << name;
        }
    }
    return !in.testfs || in.testfs->setDelayMicroseconds(TestFsDelayUs());
}

Install& InstallOf(const QString& build) {
    static std::map<QString, std::unique_ptr<Install>> installs;
    auto& slot = installs[build];
    if (slot) return *slot;
    slot = std::make_unique<Install>();
    slot->build = build;
    if (!InstallBuild(*slot) || !MakeSourceFolder(*slot, FileCount())) slot->source.clear();
    return *slot;
}

// The folder as the bench made it: the files the last start renamed get
// their recorder names back, without length files, and everything is dated
// an hour back and owned by `owner`.
void ResetSourceFolder(const Install& in, uid_t owner) {
    QDir(in.made + QStringLiteral("Completed")).removeRecursively();
    QDir(in.made + QStringLiteral("NonAudioVideoFiles")).removeRecursively();
    QSet<QString> present;
    QStringList renamed;
    for (const QString& name : QDir(in.made).entryList(QDir::Files)) {
        if (in.conforming.contains(name) || in.recorderNames.contains(name))
            present.insert(name);
        else
            renamed << name;
    }
    int next = 0;
    for (const QString& name : std::as_const(renamed)) {
        QFile::remove(AuxLengthFile::PathOf(in.made, name));
        while (next < in.recorderNames.size() && present.contains(in.recorderNames[next]))
            ++next;
        if (next < in.recorderNames.size())
            QFile::rename(in.made + name, in.made + in.recorderNames[next++]);
    }
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : QDir(in.made).entryList(QDir::Files)) {
        const QByteArray path = QFile::encodeName(in.made + name);
        QFile file(in.made + name);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(past, QFileDevice::FileModificationTime);
        if (!in.share && !in.testfs && ::chown(path.constData(), owner, owner) != 0) break;
    }
}

// The shipped settings with the four sources on the bench's folder, as the
// program finds them at every start.
bool PrepareSettings(const Install& in) {
    const QString live = in.program + QStringLiteral("/Velmora.mdb");
    for (const QString& name : QDir(in.program).entryList({QStringLiteral("*Velmora.mdb*")}))
        QFile::remove(in.program + u'/' + name);
    if (!QFile::copy(in.program + QStringLiteral("/Shipped/Velmora.mdb"), live)) return false;
    QFile::setPermissions(live, QFile::permissions(live) | QFileDevice::WriteOwner);
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(live);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE GeneralSettings SET InQueuePath = ?, "
                                     "InQueuePathPool1 = ?, InQueuePathPool2 = ?, "
                                     "InQueuePathPool3 = ?"));
            for (int i = 0; i < 4; ++i)
                q.addBindValue(QDir::toNativeSeparators(in.source));
            ok = q.exec();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

qint64 MonotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The sshfs server stopped once the start's build has renamed its first
// recording, for `stopMs`, and the click asked `clickIntoMs` into the
// silence (the probe clicks once the file exists).
class ServerStop {
  public:
    ServerStop(Install& in, int stopMs, int clickIntoMs, const QString& clickFile)
        : in_(in), stopMs_(stopMs), clickIntoMs_(clickIntoMs), clickFile_(clickFile) {}
    ~ServerStop() { End(); }

    bool Stopping() const { return stopped_.isValid() && !ended_; }
    void Step() {
        if (stopMs_ <= 0 || ended_) return;
        if (!stopped_.isValid()) {
            if (!FirstRenamed()) return;
            in_.share->StopServer();
            stopped_.start();
            return;
        }
        if (!clicked_ && stopped_.elapsed() >= clickIntoMs_) {
            QFile file(clickFile_);
            clicked_ = file.open(QIODevice::WriteOnly);
        }
        if (stopped_.elapsed() >= stopMs_) End();
    }
    void End() {
        if (!stopped_.isValid() || ended_) return;
        ended_ = true;
        stoppedMs_ = double(stopped_.nsecsElapsed()) / 1e6;
        in_.share->ContinueServer();
    }
    double StoppedMs() const { return stoppedMs_; }

  private:
    // A recorder's name gone from the server: the build is under way.
    bool FirstRenamed() const {
        const QString served = in_.share->backing() + QStringLiteral("/InQueue");
        for (const QString& name : in_.recorderNames)
            if (!QFile::exists(served + u'/' + name)) return true;
        return false;
    }

    Install& in_;
    const int stopMs_, clickIntoMs_;
    const QString clickFile_;
    QElapsedTimer stopped_;
    bool clicked_ = false, ended_ = false;
    double stoppedMs_ = -1;
};

struct Figures {
    QMap<QString, double> values;
    QStringList gaps;
};

Figures ReadFigures(const QString& path) {
    Figures f;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return f;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QLatin1String("gap ")) || text.startsWith(QLatin1String("note "))) {
            f.gaps << text;
            continue;
        }
        const qsizetype blank = text.indexOf(u' ');
        if (blank > 0) f.values[text.left(blank)] = text.mid(blank + 1).toDouble();
    }
    return f;
}

// Who answers the in-use test's questions: a lease (the files are the
// program's user's), or, for files of another user and without CAP_LEASE,
// the open files of the processes, on a quiet machine or with 200 other
// processes holding 10 files each open for writing.
enum Leases { LeasesAnswer = 0, NoLeases = 1, NoLeasesBusyMachine = 2 };

void BM_StartToFullList(benchmark::State& state, const QString& build) {
    const Leases leases = Leases(state.range(0));
    Install& in = InstallOf(build);
    if (in.source.isEmpty()) {
        state.SkipWithError("the build could not be installed");
        return;
    }
    if (leases != LeasesAnswer && (ShareKind() || OnTestFs())) {
        state.SkipWithError("a share's files stay the program's user's");
        return;
    }
    if (leases != LeasesAnswer && ::geteuid() != 0) {
        state.SkipWithError("files of another user need root");
        return;
    }
    const bool display = OnDisplay();
    if (Clicks() && !display) {
        state.SkipWithError("a click needs an X display");
        return;
    }
    const int stopServerMs = EnvMs("VELMORA_BENCH_STOP_SERVER_MS", 0);
    if (stopServerMs > 0 && (!in.share || !in.share->StopServer() || !in.share->ContinueServer())) {
        state.SkipWithError("only an sshfs server is stopped");
        return;
    }
    QTemporaryDir scratch;
    static int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetSourceFolder(in, leases == LeasesAnswer ? ::geteuid() : 65534);
        if (!PrepareSettings(in)) {
            state.SkipWithError("the settings could not be prepared");
            break;
        }
        std::unique_ptr<bench::OtherWriters> others;
        if (leases == NoLeasesBusyMachine) others = std::make_unique<bench::OtherWriters>(200, 10);
        const QString out = scratch.filePath(QStringLiteral("figures"));
        const QString click = scratch.filePath(QStringLiteral("click"));
        for (const QString& f : {out, out + QStringLiteral(".exit"), click})
            QFile::remove(f);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_DRIVE"), in.drive.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   display ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        if (stopServerMs > 0) env.insert(QStringLiteral("VELMORA_PROBE_CLICK_FILE"), click);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.path());
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_PAUSE_PROBE));
        env.insert(QStringLiteral("VELMORA_PROBE_OUT"), out);
        env.insert(QStringLiteral("VELMORA_PROBE_ROWS"), QString::number(FileCount()));
        const QString cancelAfter = qEnvironmentVariable("VELMORA_BENCH_CANCEL_AFTER_MS");
        if (!cancelAfter.isEmpty())
            env.insert(QStringLiteral("VELMORA_PROBE_CANCEL_AFTER_MS"), cancelAfter);
        QProcess velmora;
        velmora.setProcessEnvironment(env);
        velmora.setWorkingDirectory(in.program);
        velmora.setProgram(in.program + QStringLiteral("/Velmora"));
        velmora.setStandardOutputFile(QProcess::nullDevice());
        velmora.setStandardErrorFile(QProcess::nullDevice());
        const bool noLease = leases != LeasesAnswer;
        // A group of its own, so that what it starts ends with it; without
        // CAP_LEASE where the files are another user's.
        velmora.setChildProcessModifier([noLease] {
            ::setsid();
            if (noLease) ::prctl(PR_CAPBSET_DROP, CAP_LEASE, 0, 0, 0);
        });
        state.ResumeTiming();
        velmora.start();
        QProcess perf;
        const QString profile = qEnvironmentVariable("VELMORA_BENCH_PROFILE");
        if (!profile.isEmpty())
            perf.start(QStringLiteral("perf"),
                       {"record", "-q", "-F", "499", "-k", "CLOCK_MONOTONIC", "--call-graph",
                        "dwarf,16384", "-p", QString::number(velmora.processId()), "-o",
                        profile + QStringLiteral(".%1.%2").arg(leases).arg(++runs)});
        QElapsedTimer waited;
        waited.start();
        ServerStop stop(in, stopServerMs, EnvMs("VELMORA_BENCH_CLICK_INTO_STOP_MS", 3000), click);
        while (!QFile::exists(out) && velmora.state() != QProcess::NotRunning &&
               waited.elapsed() < kStartLimitMs) {
            stop.Step();
            QThread::msleep(stop.Stopping() ? 10 : 200);
        }
        while (stop.Stopping() && velmora.state() != QProcess::NotRunning) {
            stop.Step();
            QThread::msleep(10);
        }
        state.PauseTiming();
        // A start cancelled and left through its exit: how long the exit
        // took from File, Exit chosen to the program's end.
        double exitMs = -1;
        if (Clicks() && QFile::exists(out) && velmora.waitForFinished(60000)) {
            QFile chosen(out + QStringLiteral(".exit"));
            if (chosen.open(QIODevice::ReadOnly))
                exitMs = double(MonotonicNs() - chosen.readAll().toLongLong()) / 1e6;
        }
        stop.End();
        if (stop.StoppedMs() >= 0) state.counters["server_stopped_ms"] = stop.StoppedMs();
        if (perf.state() != QProcess::NotRunning) {
            ::kill(pid_t(perf.processId()), SIGINT);
            perf.waitForFinished(120000);
        }
        const qint64 pid = velmora.processId();
        if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
        velmora.waitForFinished(10000);
        others.reset();
        const Figures f = ReadFigures(out);
        if (f.values.isEmpty()) {
            state.SkipWithError("the list was not full within the limit");
            break;
        }
        for (auto it = f.values.cbegin(); it != f.values.cend(); ++it)
            state.counters[it.key().toStdString()] = it.value();
        if (exitMs >= 0) state.counters["exit_ms"] = exitMs;
        // The folder as a bare scan reads it, through the same share.
        state.counters["bare_scan_ms"] = BareScanMs(in.source);
        for (const QString& gap : f.gaps)
            fprintf(stderr, "%s leases %d: %s\n", qPrintable(build), int(leases), qPrintable(gap));
        state.ResumeTiming();
    }
    ResetSourceFolder(in, ::geteuid());
}

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString builds = qEnvironmentVariable("VELMORA_BENCH_BUILDS");
    const QStringList folders = builds.isEmpty() ? QStringList{QStringLiteral(VELMORA_BINARY_DIR)}
                                                 : builds.split(u',', Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QString build = QDir(folder).absolutePath();
        benchmark::RegisterBenchmark(
            ("BM_StartToFullList/" + QDir(build).dirName()).toStdString().c_str(),
            [build](benchmark::State& state) { velmora::BM_StartToFullList(state, build); })
            ->ArgNames({"leases"})
            ->Arg(velmora::LeasesAnswer)
            ->Arg(velmora::NoLeases)
            ->Arg(velmora::NoLeasesBusyMachine)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
