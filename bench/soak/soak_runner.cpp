// The soak's runner: the drives of the workstations, the shared dictations,
// the workstation processes and their random kills, and the check at the end.
#include "bench/soak/soak_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/soak/soak_check.h"
#include "bench/soak/soak_log.h"
#include "bench/soak/soak_worker.h"
#include "bench/support/bench_support.h"
#include "settings/settings_database.h"
#include "support/real_share.h"
#include "testfs/test_fs_mount.h"

// POSIX leaves it to the program to declare this; Start copies the environment of its workstations
// from it.
extern char** environ;

namespace velmora::soak {

namespace {

// The database each installed workstation starts from, taken from the build folder.
const QString kShipped = QStringLiteral(VELMORA_BINARY_DIR "/assets/Shipped/Velmora.mdb");

// Workstations are numbered from 1 in folder and log names, while the Workstations class counts
// its slots from 0.
QString DriveOf(const QString& root, int index) {
    return root + QStringLiteral("/ws%1").arg(index);
}

QString ProgramOf(const QString& root, int index) {
    return DriveOf(root, index) + QStringLiteral("/Kelmor/Velmora");
}

// The program folder as the install leaves it, its source set to the
// shared folder, its user named after the workstation, and the automatic
// selection on.
bool Install(const QString& root, int index, const QString& source) {
    // QFile::copy does not overwrite, so a root that already holds an installed workstation makes
    // this return false. The database is copied first because CreateFromShipped works from the
    // program folder.
    const QString program = ProgramOf(root, index);
    if (!QDir().mkpath(program + "/Shipped") ||
        !QFile::copy(kShipped, program + "/Shipped/Velmora.mdb") ||
        !SettingsDatabase::CreateFromShipped(program))
        return false;
    for (const char* queue :
         {"/Files/PendingProcessing/dS2Queue", "/Files/PendingProcessing/eU2Queue"})
        QDir().mkpath(program + queue);
    // Start hands this folder to the workstation as XDG_CONFIG_HOME, so that each one keeps its
    // configuration apart from the others and from the user's own.
    QDir().mkpath(DriveOf(root, index) + "/config");
    bool ok = false;
    {
        // The inner block destroys the query and the connection object before removeDatabase is
        // called; Qt warns about a connection still in use otherwise. The name is free again for
        // the next workstation. If the database does not open, ok stays false.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "soak");
        db.setDatabaseName(SettingsDatabase::LivePath(program));
        if (db.open()) {
            QSqlQuery q(db);
            // There is no WHERE, so the settings go into every row of the table.
            q.prepare(QStringLiteral("UPDATE GeneralSettings SET InQueuePath = ?, "
                                     "AutoQueueDocumentFlag = 'Y', AudioPromptsFlag = 'N', "
                                     "PlayerUser = ?"));
            q.addBindValue(source + u'/');
            q.addBindValue(QStringLiteral("Soak%1").arg(index));
            ok = q.exec();
            if (!ok) std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("soak"));
    return ok;
}

// n 0 Soak 4711 3 7 2026 9 5 7 12 0 3 S000n 0 0_.wav, two seconds of tone,
// dated a minute back.
void MakeDictations(const QString& source, int count) {
    // Number 125 becomes "125 0 Soak 4711 3 7 2026 9 2 5 12 0 3 S0125 0 0_.wav": minute 125 / 60 =
    // 2, second 125 % 60 = 5. ReferenceOf and StatusOf need exactly 16 fields before the
    // underscore, with the reference at index 13 and the status at 14. The time repeats after 3600
    // dictations, but the leading number keeps the names distinct.
    const QByteArray wav = bench::SineWav(8000, 2000);
    for (int n = 1; n <= count; ++n)
        bench::WriteOldFile(
            source + QStringLiteral("/%1 0 Soak 4711 3 7 2026 9 %2 %3 12 0 3 %4 0 0_.wav")
                         .arg(n)
                         .arg(n / 60 % 60)
                         .arg(n % 60)
                         .arg(SoakReference(n)),
            wav);
}

// An empty name and an unknown one both give nullopt; the caller tells them apart by looking at
// the name itself.
std::optional<test::RealShare::Kind> RealShareKind(const QString& name) {
    for (const test::RealShare::Kind k :
         {test::RealShare::Kind::Sshfs, test::RealShare::Kind::Bindfs,
          test::RealShare::Kind::BindfsLocks, test::RealShare::Kind::Smb})
        if (name == QLatin1String(test::RealShare::Name(k))) return k;
    return std::nullopt;
}

// Owns the workstation processes, one slot each. A slot holds the pid from Start until Kill or
// Reap has waited for the process, and -1 otherwise, so a process that has died but is not yet
// reaped still counts as alive. The options and the log are kept by reference and must outlive the
// object.
class Workstations {
  public:
    Workstations(const QString& self, const QString& root, const RunnerOptions& o,
                 const EventLog& log)
        : self_(self.toStdString()), root_(root), options_(o), log_(log),
          pids_(size_t(o.workstations), -1) {}

    int Count() const { return int(pids_.size()); }
    pid_t Pid(int i) const { return pids_[size_t(i)]; }
    bool AnyAlive() const {
        for (pid_t p : pids_)
            if (p > 0) return true;
        return false;
    }

    void Start(int i) {
        const int index = i + 1;
        const QString drive = DriveOf(root_, index);
        // The seed differs for each workstation and each start, so a restarted one does not repeat
        // its earlier choices. With a run seed of 1, workstation 2 as the second start gets 7919 +
        // 2 * 104729 + 1 = 217378.
        std::vector<std::string> args = {
            self_,
            "--worker",
            std::to_string(index),
            "--log",
            (root_ + QStringLiteral("/logs/ws%1.log").arg(index)).toStdString(),
            "--stop",
            (root_ + "/stop").toStdString(),
            "--hold-min-ms",
            std::to_string(options_.holdMinMs),
            "--hold-max-ms",
            std::to_string(options_.holdMaxMs),
            "--save-percent",
            std::to_string(options_.savePercent),
            "--seed",
            std::to_string(options_.seed * 7919 + unsigned(index) * 104729 + unsigned(starts_++))};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            // rfind with position 0 looks only at the beginning and returns 0 on a match, so a
            // variable is kept when all three results are nonzero. The three names are dropped
            // here because they are set anew below, and each must appear once.
            if (v.rfind("VELMORA_DRIVE=", 0) && v.rfind("XDG_CONFIG_HOME=", 0) &&
                v.rfind("QT_QPA_PLATFORM=", 0))
                env.push_back(v);
        }
        env.push_back("VELMORA_DRIVE=" + drive.toStdString());
        env.push_back("XDG_CONFIG_HOME=" + (drive + "/config").toStdString());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        // These arrays point into the strings of args and env, which must not change from here
        // until the exec. Everything is built before the fork, so that the child has only system
        // calls left to make.
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = (root_ + QStringLiteral("/logs/ws%1.out").arg(index)).toStdString();
        const pid_t pid = ::fork();
        // The child runs the same binary through /proc/self/exe, whatever self_ says, since that
        // is only its argv[0]. Output is appended, so a restart keeps what earlier processes of
        // this workstation printed. If the exec fails, _exit leaves without running the parent's
        // exit handlers or flushing its buffers twice.
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execve("/proc/self/exe", argv.data(), envp.data());
            ::_exit(127);
        }
        pids_[size_t(i)] = pid;
        log_.Write("started", QString::number(index), QString(), pid);
    }

    // Kill -9; the line goes first, so that no hold of the workstation is
    // taken to end before it really did.
    void Kill(int i) {
        // The slot must hold a live pid, which both callers check: kill with -1 would signal every
        // process the user may signal.
        const pid_t pid = pids_[size_t(i)];
        log_.Write("kill", QString::number(i + 1), QString(), pid);
        ::kill(pid, SIGKILL);
        // Waiting here collects the process at once, so that Reap does not later find it and
        // report it as ended by itself.
        int status = 0;
        ::waitpid(pid, &status, 0);
        pids_[size_t(i)] = -1;
    }

    // A workstation that ended by itself; its index, or -1.
    int Reap(int* status, bool stopping) {
        // WNOHANG makes this return at once with 0 while the children still run, and with -1 when
        // there are none. A child that has no slot here gives -1 to the caller too.
        const pid_t pid = ::waitpid(-1, status, WNOHANG);
        if (pid <= 0) return -1;
        for (int i = 0; i < Count(); ++i)
            if (pids_[size_t(i)] == pid) {
                // The check takes either word as the end of the pid's holds, but CountsFromLog
                // counts only "ended", so an ordinary stop is not mistaken for a workstation that
                // quit early.
                log_.Write(stopping ? "stopped" : "ended", QString::number(i + 1), QString(), pid);
                pids_[size_t(i)] = -1;
                return i;
            }
        return -1;
    }

  private:
    std::string self_;
    QString root_;
    const RunnerOptions& options_;
    const EventLog& log_;
    std::vector<pid_t> pids_;
    // Counts the starts of all workstations together and serves only to vary their seeds.
    int starts_ = 0;
};

// Uses the monotonic clock, so setting the system time does not move the deadlines in RunAll.
qint64 Ms() {
    return NowNs() / 1000000;
}

// References in Completed and dictations still in the source folder.
QPair<int, int> Progress(const QString& source) {
    // The set counts a dictation once even if it has two files in Completed. The source listing
    // does not descend into folders, so files in Completed are not counted as waiting, and neither
    // listing includes dot files.
    QSet<QString> done;
    for (const QString& name :
         QDir(source + "/Completed").entryList({QStringLiteral("*.wav")}, QDir::Files))
        done.insert(ReferenceOf(name));
    return {int(done.size()),
            int(QDir(source).entryList({QStringLiteral("*.wav")}, QDir::Files).size())};
}

// In RunAll, kills holds only the random ones and killedAtEnd those after the stop deadline, while
// refused is a part of endedAlone. allDoneMs ends when the stop is asked for, wallMs when the last
// workstation is gone.
struct RunCounts {
    int kills = 0;
    int restarts = 0;
    int endedAlone = 0;
    int refused = 0;
    int killedAtEnd = 0;
    bool timedOut = false;
    qint64 allDoneMs = 0;
    qint64 wallMs = 0;
};

// The counts of an earlier run, read back from the runner's log.
RunCounts CountsFromLog(const QString& path, int workstations) {
    RunCounts c;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return c;
    qint64 first = 0, last = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 3) continue;
        const qint64 ns = parts[0].toLongLong();
        if (!first) first = ns;
        last = ns;
        // The log does not tell a random kill from one at the end, so both are counted here. What
        // it does not record (refused, killedAtEnd, timedOut, allDoneMs) keeps its initial value.
        if (parts[2] == "kill") ++c.kills;
        if (parts[2] == "started") ++c.restarts;
        if (parts[2] == "ended") ++c.endedAlone;
    }
    // The first start of each workstation is not a restart: 20 started lines with 8 workstations
    // give 12. The lower bound covers a log with fewer starts than workstations.
    c.restarts = qMax(0, c.restarts - workstations);
    c.wallMs = (last - first) / 1000000;
    return c;
}

// `served`: the shared folder as its server keeps it, where the progress is
// read.
RunCounts RunAll(const QString& self, const QString& root, const QString& served,
                 const RunnerOptions& o) {
    RunCounts c;
    EventLog log(root + "/logs/runner.log");
    // The same seed repeats the same draws, but not the run, whose timing depends on the
    // processes.
    std::mt19937 random(o.seed);
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    Workstations ws(self, root, o, log);
    const qint64 start = Ms();
    for (int i = 0; i < ws.Count(); ++i)
        ws.Start(i);
    qint64 nextKill = start + uniform(o.killMinMs, o.killMaxMs);
    qint64 nextCheck = start, nextPrint = start + 15000, stopDeadline = 0;
    bool stopping = false;
    // One thread does everything by polling about every 20 ms. The loop runs until all dictations
    // are done or the time is up, then switches to stopping, in which nothing is killed at random
    // or started again, and leaves once each slot is empty.
    while (true) {
        const qint64 now = Ms();
        int status = 0;
        // Collects all the workstations that ended since the last round; a negative index means
        // that there are no more for now.
        for (int i; (i = ws.Reap(&status, stopping)) >= 0;) {
            if (stopping) continue;
            ++c.endedAlone;
            if (WIFEXITED(status) && WEXITSTATUS(status) == kStartRefused) ++c.refused;
            std::printf("soak: workstation %d ended by itself (status %d), started again\n", i + 1,
                        status);
            ws.Start(i);
            ++c.restarts;
        }
        if (stopping) {
            if (!ws.AnyAlive()) break;
            // Workstations that ignore the stop for too long are killed; the next round then finds
            // none alive and leaves the loop.
            if (now > stopDeadline) {
                for (int i = 0; i < ws.Count(); ++i)
                    if (ws.Pid(i) > 0) {
                        ws.Kill(i);
                        ++c.killedAtEnd;
                    }
            }
        } else if (now >= nextKill) {
            const int i = uniform(0, ws.Count() - 1);
            if (ws.Pid(i) > 0) {
                ws.Kill(i);
                ++c.kills;
                std::this_thread::sleep_for(std::chrono::milliseconds(o.restartDelayMs));
                ws.Start(i);
                ++c.restarts;
            }
            // Reads the clock again, because the restart delay has passed since now was taken.
            nextKill = Ms() + uniform(o.killMinMs, o.killMaxMs);
        }
        if (!stopping && now >= nextCheck) {
            // Progress lists two folders, so it is read at most once a second; the printed line
            // comes with the first such reading after its time.
            nextCheck = now + 1000;
            const auto [done, waiting] = Progress(served);
            if (now >= nextPrint) {
                nextPrint = now + 15000;
                std::printf("soak: %5.0f s: %d completed, %d waiting, %d kills\n",
                            (now - start) / 1000.0, done, waiting, c.kills);
                std::fflush(stdout);
            }
            c.timedOut = now - start > qint64(o.timeLimitS) * 1000;
            // A lost dictation keeps done below the total, so such a run ends only by the time
            // limit.
            if ((done == o.dictations && waiting == 0) || c.timedOut) {
                c.allDoneMs = now - start;
                stopping = true;
                stopDeadline = now + 90000;
                // An empty file at the path Start passed with --stop is the signal; the
                // workstations have 90 seconds from here.
                QFile stop(root + "/stop");
                stop.open(QIODevice::WriteOnly);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.wallMs = Ms() - start;
    return c;
}

// Prints the figures and returns the exit code: 1 for a dictation lost or taken or completed
// twice, 2 for a lesser fault such as a leftover file or the time limit, 0 otherwise. The log
// paths must match those Start gives to the workstations.
int Report(const QString& root, const QString& source, const RunnerOptions& o, const RunCounts& c) {
    SoakTraces traces;
    traces.dictations = o.dictations;
    traces.sourceFolder = source;
    traces.runnerLog = root + "/logs/runner.log";
    for (int i = 1; i <= o.workstations; ++i) {
        traces.workerLogs << root + QStringLiteral("/logs/ws%1.log").arg(i);
        traces.statusFolders << DriveOf(root, i) +
                                    "/Kelmor/Parcelry/Intake Paths/Tallywright/File Status Data/1";
    }
    const SoakFigures f = CheckSoak(traces);
    // A dictation that was both held twice and completed twice adds two here.
    const int doubled = f.doubleTaken + f.completedTwice;
    for (const QString& note : f.notes.mid(0, 40))
        std::printf("soak: %s\n", qPrintable(note));
    if (f.notes.size() > 40) std::printf("soak: ... %lld more\n", f.notes.size() - 40LL);
    std::printf("\nboxes shown:\n");
    for (auto it = f.boxes.begin(); it != f.boxes.end(); ++it)
        std::printf("  %6d  %s\n", it.value(), qPrintable(it.key()));
    std::printf("\n");
    std::printf("shared folder        %s\n",
                o.shareKind.isEmpty() ? (o.shareDelayUs >= 0 ? "FUSE share, one mount" : "plain")
                                      : qPrintable(o.shareKind + ", a mount each"));
    std::printf("dictations           %d\n", o.dictations);
    std::printf("workstations         %d\n", o.workstations);
    std::printf("kills (kill -9)      %d\n", c.kills);
    std::printf("restarts             %d\n", c.restarts);
    std::printf("ended by themselves  %d (turned away by the instance lock: %d)\n", c.endedAlone,
                c.refused);
    std::printf("killed at the end    %d\n", c.killedAtEnd);
    std::printf("starts / reached the list  %d / %d\n", f.starts, f.ready);
    std::printf("takes / completes / saves  %d / %d / %d\n", f.takes, f.completes, f.saves);
    std::printf("completed            %d\n", f.completed);
    std::printf("still available      %d\n", f.stillAvailable);
    std::printf("lost                 %d\n", f.lost);
    std::printf("double-taken         %d (held twice at once: %d, completed twice: %d)\n", doubled,
                f.doubleTaken, f.completedTwice);
    std::printf("in source and Completed %d\n", f.inBothPlaces);
    std::printf("leftover files       %d\n", f.leftovers);
    std::printf("files still held     %d\n", f.held);
    std::printf("time to all completed %.1f s%s\n", c.allDoneMs / 1000.0,
                c.timedOut ? " (time limit reached)" : "");
    std::printf("wall time            %.1f s\n", c.wallMs / 1000.0);
    std::printf("folders              %s%s\n", qPrintable(root),
                o.keep || !o.root.isEmpty() ? "" : " (removed)");
    std::fflush(stdout);
    if (f.lost > 0 || doubled > 0) return 1;
    const bool clean =
        !c.timedOut && f.leftovers == 0 && f.held == 0 && f.inBothPlaces == 0 && c.refused == 0;
    return clean ? 0 : 2;
}

} // namespace

int RunnerMain(char* self, const RunnerOptions& o) {
    int argc = 1;
    char* argv[] = {self, nullptr};
    // Qt keeps references to argc and argv, so both must live as long as app. The application
    // object must exist before the SQL driver is loaded in Install.
    QCoreApplication app(argc, argv);
    const qint64 setupStart = Ms();
    // Declared before the two shares so that it is destroyed after them: the folder must not be
    // removed while a share object still uses it.
    std::optional<QTemporaryDir> temp;
    if (o.root.isEmpty()) {
        temp.emplace(QDir::tempPath() + "/velmora-soak-XXXXXX");
        temp->setAutoRemove(!o.keep);
    }
    const QString root = temp ? temp->path() : o.root;
    // The workstations' shared folder, and the same folder as its server
    // keeps it (where the check reads it, and the dictations are made).
    QString source = root + "/shared/Dictations";
    QString served = source;
    // Each workstation's own path to the shared folder.
    QStringList sources;
    // A delay of 0 still selects the FUSE share; only a negative one means none. A check alone may
    // come without the delay option, so the fs folder of the earlier run tells it. A real share
    // has to be named again with --share.
    const bool onShare = o.shareDelayUs >= 0 || (o.checkOnly && QDir(root + "/fs").exists());
    const std::optional<test::RealShare::Kind> kind = RealShareKind(o.shareKind);
    if (!o.shareKind.isEmpty() && !kind) {
        std::fprintf(stderr, "soak: no share of the kind %s\n", qPrintable(o.shareKind));
        return 2;
    }
    std::optional<test::TestFsMount> share;
    std::unique_ptr<test::RealShare> realShare;
    if (kind) {
        served = root + "/rs/served/Dictations";
        if (!o.checkOnly) {
            realShare = std::make_unique<test::RealShare>(*kind, root + "/rs");
            // The first workstation uses the share's own mount and the others get an added one. A
            // failure leaves sources short, which the size test below catches.
            for (int i = 1; i <= o.workstations && realShare->mounted(); ++i) {
                const QString path = i == 1 ? realShare->path() : realShare->AddMount();
                if (path.isEmpty()) break;
                sources << path + "/Dictations";
            }
            if (sources.size() != o.workstations) {
                std::fprintf(stderr, "soak: no share: %s\n", qPrintable(realShare->reason()));
                return 2;
            }
        }
    } else if (onShare) {
        served = root + "/fs/backing/Dictations";
        if (!o.checkOnly) {
            share.emplace(root + "/fs");
            if (!share->mounted()) {
                std::fprintf(stderr, "soak: no share: %s\n", qPrintable(share->reason()));
                return 2;
            }
            source = share->mountPoint() + "/Dictations";
        }
    }
    // Returns before anything is created or removed, so checking leaves the earlier run's traces
    // as they were.
    if (o.checkOnly)
        return Report(root, served, o, CountsFromLog(root + "/logs/runner.log", o.workstations));
    // EventLog creates its file but not the folder, so this must come before RunAll. A stop file
    // left under the root must also be gone before the first start.
    QDir().mkpath(root + "/logs");
    QDir().mkpath(served);
    QFile::remove(root + "/stop");
    // sources is filled only for a real share; otherwise all workstations get the same path.
    for (int i = 1; i <= o.workstations; ++i)
        if (!Install(root, i, sources.isEmpty() ? source : sources[i - 1])) {
            std::fprintf(stderr, "soak: cannot install workstation %d under %s\n", i,
                         qPrintable(root));
            return 2;
        }
    MakeDictations(served, o.dictations);
    // Applies to the FUSE share alone, and only after the setup is done.
    if (share && !share->setDelayMicroseconds(o.shareDelayUs)) {
        std::fprintf(stderr, "soak: the share's delay could not be set\n");
        return 2;
    }
    const QString where =
        kind    ? QStringLiteral(", on %1, a mount each").arg(o.shareKind)
        : share ? QStringLiteral(", on the FUSE share at %1 us a call").arg(o.shareDelayUs)
                : QString();
    std::printf("soak: %d dictations, %d workstations under %s%s (setup %.1f s)\n", o.dictations,
                o.workstations, qPrintable(root), qPrintable(where), (Ms() - setupStart) / 1000.0);
    std::fflush(stdout);
    // RunAll returns only when no workstation is left, which Report needs for its lock test and
    // for complete logs.
    const RunCounts counts = RunAll(QString::fromLocal8Bit(self), root, served, o);
    return Report(root, served, o, counts);
}

} // namespace velmora::soak
