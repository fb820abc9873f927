// How an upgrade's trial ends, through the installed programs: the built
// Velmora delivered as the new program, with a probe loaded into it that acts
// as its user (support/velmora_probe.cpp), and the real bootstraps. What the
// user is told is what happens: an exit just before the proof restarts
// Velmora as the message says; a folder the user opened does not keep the
// trial running, nor is its viewer stopped; a program a launcher detached
// from the trial never runs; an upgrade whose bootstrap was ended during the
// proof is told at the next start.
#include "upgrade_end_to_end_fixture.h"

#include "platform/core/file_ops.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace velmora::test {
namespace {

class UpgradeTrialEnd : public UpgradeEndToEnd {
  protected:
    QString Scratch(const QString& name) const { return scratch.path() + "/" + name; }
    QByteArray Quoted(const QString& path) const { return "'" + QFile::encodeName(path) + "'"; }

    // The environment the built Velmora runs in here, with the probe (and
    // `alsoPreloaded`).
    QByteArray ProbedEnvironment() const {
        return "PATH=" + Quoted(Scratch("bin")) + ":\"$PATH\" LD_PRELOAD=\"" +
               QByteArray(VELMORA_PROBE) +
               (alsoPreloaded.isEmpty() ? QByteArray() : " " + alsoPreloaded) +
               "\" VELMORA_PROBE_NOTES=" + Quoted(Scratch("notes")) +
               " VELMORA_PROBE_TAKEN=" + Quoted(output) +
               " QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + Quoted(scratch.path());
    }
    QByteArray alsoPreloaded;
    // A delivered program: a launcher that notes each start's arguments in
    // "starts" and runs the built Velmora in its place; at its first start
    // the probe gets `firstStart` (its variables) too.
    QByteArray ProbedVelmora(const QByteArray& firstStart) const {
        return "#!/bin/sh\n# 5.0\nunset LD_PRELOAD\nstarts=" + Quoted(Scratch("starts")) +
               "\nfirst=\n[ -e \"$starts\" ] || first='" + firstStart +
               "'\necho \"$*\" >> \"$starts\"\nexec env $first " + ProbedEnvironment() + " " +
               Quoted(kVelmora) + " \"$@\"\n";
    }
    // The folders and settings Velmora's start needs.
    void PrepareFolder() {
        for (const char* queue :
             {"Files/PendingProcessing/dS2Queue", "Files/PendingProcessing/eU2Queue"})
            ASSERT_TRUE(QDir().mkpath(Path(queue)));
        MakeSettingsFile(SettingsDatabase::LivePath(folder));
    }
    // The folder as the office has it, with the delivery `program`.
    void PrepareDelivery(const QByteArray& program) {
        InstallBootstraps();
        PutProgram("Velmora", NotingProgram("installed"));
        PrepareFolder();
        PutProgram("Upgrade/Velmora", program);
    }
    // The folder with an upgrade's trial at `state`, under the mark "d1ce"
    // of a program in this session.
    void PrepareTrialAt(UpgradeRecord::State state) {
        PrepareFolder();
        UpgradeRecord record;
        record.state = state;
        record.handOvers = 1;
        record.trialMark = QStringLiteral("d1ce");
        record.trialSession = qint64(::getsid(0));
        ASSERT_TRUE(record.Write(folder));
    }
    QList<QByteArray> Notes() const { return ReadAll(Scratch("notes")).split('\n'); }
    // The processes of the built Velmora whose main window showed, as the
    // probe noted them.
    QList<qint64> WindowsShown() const {
        QList<qint64> pids;
        for (const QByteArray& line : Notes())
            if (line.startsWith("window ")) pids << line.mid(7).toLongLong();
        return pids;
    }
    // Waits (bounded) until `count` main windows showed.
    QList<qint64> WindowsShownOnce(int count, qint64 waitMs) const {
        QDeadlineTimer deadline(waitMs);
        while (WindowsShown().size() < count && !deadline.hasExpired())
            QThread::msleep(50);
        return WindowsShown();
    }
    // Waits (bounded) until `count` starts were noted.
    QByteArray StartsOnceThere(int count, qint64 waitMs) const {
        QDeadlineTimer deadline(waitMs);
        while (ReadAll(Scratch("starts")).count('\n') < count && !deadline.hasExpired())
            QThread::msleep(50);
        return ReadAll(Scratch("starts"));
    }
    static bool Runs(qint64 pid) {
        const QByteArray stat = ReadAll("/proc/" + QString::number(pid) + "/stat");
        const QByteArray state = stat.mid(stat.lastIndexOf(')') + 2, 1);
        return !state.isEmpty() && state != "Z" && state != "X";
    }
    // Ends what the test left running.
    void End(qint64 pid) {
        if (pid > 0 && Runs(pid)) ::kill(pid_t(pid), SIGKILL);
    }
    static qint64 LongestTrialMs() { return 2 * ProgramTrial::kTrialLengthMs + kTrialSettledMs; }
    // The trial's end as the user meets it: the bootstrap's last box, and
    // the two starts of Velmora (the trial's, then the restart) with their
    // windows.
    struct TrialEnd {
        QByteArray terminal;
        QByteArray starts;
        QList<qint64> shown;
    };
    // The trial's end when the user exits the program around its proof:
    // the bootstrap's last box, whether it says Velmora restarts, and, once
    // the program has taken the exit (the bootstraps' output says "exit
    // taken", before the box or after it), that output and the starts of
    // Velmora with their windows. The user's choice is noted before the
    // program takes it: nothing may be ended in between.
    struct ExitEnd {
        QByteArray terminal;
        bool restarts = false;
        QByteArray starts;
        QList<qint64> shown;
    };
    ExitEnd AwaitTheExitsEnd() {
        ExitEnd end;
        const QByteArray box =
            TerminalWithOneOf({"Velmora - Upgraded", "Velmora - Upgrade Undone"}, LongestTrialMs());
        end.restarts = box.contains("Velmora - Upgraded\nVelmora has been upgraded "
                                    "successfully and will restart now.");
        end.terminal = TerminalWith("exit taken", LongestTrialMs());
        end.starts = StartsOnceThere(end.restarts ? 2 : 1, LongestTrialMs());
        end.shown = WindowsShownOnce(end.starts.count('\n'), LongestTrialMs());
        return end;
    }
    TrialEnd AwaitTheTrialsEnd() {
        TrialEnd end;
        end.terminal =
            TerminalWithOneOf({"Velmora - Upgraded", "Velmora - Upgrade Undone"}, LongestTrialMs());
        end.starts = StartsOnceThere(2, LongestTrialMs());
        end.shown = WindowsShownOnce(end.starts.count('\n'), LongestTrialMs());
        return end;
    }
};

// The user exits the new program through its own exit just before its
// window has stayed the settled time: the exit lets events run for some
// seconds, and the program's proof comes meanwhile. The exit was noted
// first: the bootstrap says Velmora will restart, and it restarts.
TEST_F(UpgradeTrialEnd, AnExitJustBeforeTheProofRestartsAsTold) {
    const QByteArray delivered =
        ProbedVelmora("VELMORA_PROBE_EXIT_MS=" + QByteArray::number(kTrialSettledMs - 1500));
    PrepareDelivery(delivered);
    ASSERT_FALSE(HasFailure());
    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    const auto [terminal, starts, shown] = AwaitTheTrialsEnd();
    for (qint64 pid : shown)
        End(pid);
    EXPECT_TRUE(Notes().contains("exit")) << ReadAll(Scratch("notes")).toStdString();
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully "
                                  "and will restart now."))
        << terminal.toStdString();
    // Restarted, as told: the upgraded program, in place.
    EXPECT_EQ(starts, "1\n1\n") << terminal.toStdString();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(ReadAll(Path("Velmora")), delivered);
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
}

// When the user exits the new program: this long before the moment its
// window has stayed the settled time (negative: after it), by its own clock;
// or the moment the record says it proved itself; or the moment the trial's
// verdict puts it in place.
struct ExitAt {
    const char* name;
    int beforeMs;
    enum { ByItsClock, WhenProven, WhenInPlace } when = ByItsClock;
};
void PrintTo(const ExitAt& e, std::ostream* os) {
    *os << e.name;
}

class UpgradeExitTimedAtTheProof : public UpgradeTrialEnd,
                                   public ::testing::WithParamInterface<ExitAt> {};

// What the bootstrap's last box says runs is what runs, whenever the user's
// exit meets the proof, through the whole trial: an exit the program took
// before the box (it wrote "exit taken" as it took it, into the file the
// bootstrap tells into) is told as that exit, and Velmora restarts as told;
// the box says the upgraded Velmora goes on running only where the exit was
// taken after it, and the user then ends it. An exit before the proof is
// always taken before the box.
TEST_P(UpgradeExitTimedAtTheProof, IsToldTruly) {
    const ExitAt at = GetParam();
    const QByteArray exit =
        at.when == ExitAt::WhenProven
            ? "VELMORA_PROBE_EXIT_WHEN_PROVEN=" + QFile::encodeName(UpgradeRecord::PathIn(folder))
        : at.when == ExitAt::WhenInPlace
            ? "VELMORA_PROBE_EXIT_WHEN_GONE=" +
                  QUrl::toPercentEncoding(Path(TrialProgramName()), "/")
            : "VELMORA_PROBE_EXIT_MS=" + QByteArray::number(kTrialSettledMs - at.beforeMs);
    const QByteArray delivered = ProbedVelmora(exit);
    PrepareDelivery(delivered);
    ASSERT_FALSE(HasFailure());
    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    const ExitEnd end = AwaitTheExitsEnd();
    const bool restarts = end.restarts;
    for (qint64 pid : end.shown)
        End(pid);
    EXPECT_TRUE(Notes().contains("exit")) << ReadAll(Scratch("notes")).toStdString();
    const QByteArray& terminal = end.terminal;
    EXPECT_TRUE(restarts || terminal.contains("Velmora - Upgraded\nVelmora has been upgraded "
                                              "successfully. The upgraded Velmora goes on "
                                              "running."))
        << terminal.toStdString();
    EXPECT_EQ(terminal.count("Velmora - Upgraded"), 1) << terminal.toStdString();
    EXPECT_EQ(terminal.count("exit taken"), 1) << terminal.toStdString();
    // The box and the exit in the order they came.
    const qsizetype box = terminal.indexOf("Velmora - Upgraded");
    const qsizetype taken = terminal.indexOf("exit taken");
    if (restarts)
        EXPECT_LT(taken, box) << terminal.toStdString();
    else
        EXPECT_GT(taken, box) << terminal.toStdString();
    // An exit that came first is told as the exit it is.
    if (at.when == ExitAt::ByItsClock && at.beforeMs > 0)
        EXPECT_TRUE(restarts) << terminal.toStdString();
    EXPECT_EQ(end.starts, restarts ? "1\n1\n" : "1\n") << terminal.toStdString();
    EXPECT_EQ(end.shown.size(), restarts ? 2 : 1);
    EXPECT_EQ(ReadAll(Path("Velmora")), delivered);
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
}

INSTANTIATE_TEST_SUITE_P(Starts, UpgradeExitTimedAtTheProof,
                         ::testing::Values(ExitAt{"1000MsBefore", 1000}, ExitAt{"300MsBefore", 300},
                                           ExitAt{"AtIt", 0}, ExitAt{"300MsAfter", -300},
                                           ExitAt{"WhenItsRecordSaysProven", 0, ExitAt::WhenProven},
                                           ExitAt{"WhenItIsPutInPlace", 0, ExitAt::WhenInPlace}),
                         [](const auto& info) { return std::string(info.param.name); });

// The user exits the new program the moment it has noted that its window
// stayed, on a slow disk (the note of the exit is written a second after it
// was read), as the bootstrap gives its verdict. The record is changed by
// one of them at a time: the upgrade is told once, what the box says runs
// is what runs, and the next start is a plain one, with no second
// "Upgraded" and nothing left of the trial.
TEST_F(UpgradeTrialEnd, AnExitJustAfterTheProofIsToldOnce) {
    const QString record = UpgradeRecord::PathIn(folder);
    // The program's third note (shown, proven, exited) waits a second.
    alsoPreloaded = VELMORA_KILL_SWITCH;
    const QByteArray delivered = ProbedVelmora(
        "VELMORA_PROBE_EXIT_WHEN_PROVEN=" + QFile::encodeName(record) +
        " VELMORA_KILL_COUNTER=" + QFile::encodeName(Scratch("steps")) +
        " VELMORA_KILL_AT=3 VELMORA_KILL_MATCH=UpgradeHandOver VELMORA_KILL_PAUSE_MS=1000");
    PrepareDelivery(delivered);
    ASSERT_FALSE(HasFailure());
    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    const auto [terminal, restarts, starts, shown] = AwaitTheExitsEnd();
    EXPECT_TRUE(Notes().contains("exit")) << ReadAll(Scratch("notes")).toStdString();
    // Told once, and what it says runs: restarted after the exit it met, or
    // going on (the exit came after the verdict, and ends it as the user asked).
    EXPECT_EQ(terminal.count("Velmora - Upgraded"), 1) << terminal.toStdString();
    EXPECT_TRUE(restarts || terminal.contains("Velmora - Upgraded\nVelmora has been upgraded "
                                              "successfully. The upgraded Velmora goes on "
                                              "running."))
        << terminal.toStdString();
    EXPECT_EQ(starts, restarts ? "1\n1\n" : "1\n") << terminal.toStdString();
    EXPECT_EQ(shown.size(), restarts ? 2 : 1);
    for (qint64 pid : shown)
        End(pid);
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    EXPECT_EQ(ReadAll(Path("Velmora")), delivered);
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_FALSE(QFile::exists(record)) << ReadAll(record).toStdString();
    QFile::remove(Path("Velmora.started"));
    ExpectAPlainStart();
}

class UpgradeTrialEndWithSettings : public UpgradeTrialEnd,
                                    public ::testing::WithParamInterface<bool> {};

// A delivered launcher that starts the program in a process group of its
// own, in the same session, and ends once the program's window showed. The
// trial follows the program: it proves itself, goes in place, and the box
// says it goes on running, which it does; whichever bootstrap tried it (the
// upgrade bootstrap, when settings were delivered too).
TEST_P(UpgradeTrialEndWithSettings, AProgramALauncherMovedIntoAGroupOfItsOwnIsFollowed) {
    const QByteArray launcher = "#!/bin/sh\n# a launcher of 5.0\nunset LD_PRELOAD\n"
                                "python3 -c 'import os, subprocess, sys, time\n"
                                "p = subprocess.Popen(sys.argv[2:], preexec_fn=os.setpgrp)\n"
                                "while p.poll() is None:\n"
                                "    try:\n"
                                "        if open(sys.argv[1]).readline().strip() != \"trial\":\n"
                                "            break\n"
                                "    except OSError:\n"
                                "        pass\n"
                                "    time.sleep(0.05)\n' " +
                                Quoted(UpgradeRecord::PathIn(folder)) + " env " +
                                ProbedEnvironment() + " " + Quoted(kVelmora) + " \"$@\"\nexit 0\n";
    PrepareDelivery(launcher);
    if (GetParam()) {
        MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
        Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
    }
    ASSERT_FALSE(HasFailure());
    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    const QByteArray terminal =
        TerminalWithOneOf({"Velmora - Upgraded", "Velmora - Upgrade"}, LongestTrialMs());
    const QList<qint64> shown = WindowsShownOnce(1, LongestTrialMs());
    ASSERT_EQ(shown.size(), 1) << terminal.toStdString();
    const bool runs = Runs(shown[0]);
    End(shown[0]);
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully. "
                                  "The upgraded Velmora goes on running."))
        << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("could not be undone")) << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("did not run")) << terminal.toStdString();
    EXPECT_TRUE(runs);
    EXPECT_EQ(ReadAll(Path("Velmora")), launcher);
    if (GetParam())
        EXPECT_EQ(
            Sql(SettingsDatabase::LivePath(folder), "SELECT Revision FROM RevisionInfo").toString(),
            "Revision: 5.0");
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    QFile::remove(Path("Velmora.started"));
    ExpectAPlainStart();
}

INSTANTIATE_TEST_SUITE_P(Deliveries, UpgradeTrialEndWithSettings, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "ProgramAndSettings" : "ProgramOnly";
                         });

// The user opens Documents in the new program; the desktop's opener starts a
// viewer that stays, as a file manager does, and the user exits. The viewer
// is the user's: the trial ends with the program, the upgrade holds and
// Velmora restarts as told, and the viewer runs on.
TEST_F(UpgradeTrialEnd, AViewerTheProgramOpenedNeitherHoldsTheTrialNorIsStopped) {
    ASSERT_TRUE(QDir().mkpath(Scratch("bin")));
    const QString opener = Scratch("bin/xdg-open");
    WriteOldFile(opener, "#!/bin/sh\nsleep 600 </dev/null >/dev/null 2>&1 &\necho $! > " +
                             Quoted(Scratch("viewer")) + "\nexit 0\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray delivered =
        ProbedVelmora("VELMORA_PROBE_DOCUMENTS_MS=4000 VELMORA_PROBE_EXIT_MS=7000");
    PrepareDelivery(delivered);
    ASSERT_FALSE(HasFailure());
    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    const auto [terminal, starts, shown] = AwaitTheTrialsEnd();
    const qint64 viewer = ReadAll(Scratch("viewer")).trimmed().toLongLong();
    const bool viewerRuns = viewer > 0 && Runs(viewer);
    End(viewer);
    for (qint64 pid : shown)
        End(pid);
    EXPECT_TRUE(Notes().contains("documents")) << ReadAll(Scratch("notes")).toStdString();
    EXPECT_TRUE(Notes().contains("exit")) << ReadAll(Scratch("notes")).toStdString();
    EXPECT_GT(viewer, 0);
    EXPECT_TRUE(viewerRuns);
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully "
                                  "and will restart now."))
        << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("Undone")) << terminal.toStdString();
    EXPECT_EQ(starts, "1\n1\n") << terminal.toStdString();
    EXPECT_EQ(ReadAll(Path("Velmora")), delivered);
}

// The new program on trial, started by the trial's mark, whose main window
// is gone right after it showed while the program runs on: it must not say
// that its window stayed. Looked at once the settled time since the window
// showed has passed in its own event loop.
TEST_F(UpgradeTrialEnd, AProgramOnTrialWhoseWindowIsGoneDoesNotSayItStays) {
    PrepareTrialAt(UpgradeRecord::State::Trial);
    ASSERT_FALSE(HasFailure());
    QProcess velmora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", scratch.path());
    env.insert("LD_PRELOAD", VELMORA_PROBE);
    env.insert("VELMORA_PROBE_NOTES", Scratch("notes"));
    env.insert("VELMORA_PROBE_HIDE_MS", "0");
    env.insert("VELMORA_PROBE_MARK_MS", QString::number(kTrialSettledMs));
    env.insert(QString::fromLatin1(TrialMarkVariable()), "d1ce");
    velmora.setProcessEnvironment(env);
    velmora.setWorkingDirectory(folder);
    velmora.start(kVelmora, {"1"});
    ASSERT_TRUE(velmora.waitForStarted(30000));
    QDeadlineTimer deadline(LongestTrialMs());
    while (!Notes().contains("mark") && !deadline.hasExpired() &&
           velmora.state() == QProcess::Running)
        QThread::msleep(50);
    const UpgradeRecord::State state = UpgradeRecord::Read(folder).state;
    const bool runs = velmora.state() == QProcess::Running;
    velmora.kill();
    velmora.waitForFinished(30000);
    ASSERT_TRUE(Notes().contains("mark")) << ReadAll(Scratch("notes")).toStdString();
    EXPECT_TRUE(Notes().contains("hidden"));
    EXPECT_TRUE(runs);
    EXPECT_EQ(state, UpgradeRecord::State::Shown);
}

// When the detached program starts: at once, or only once the upgrade was
// put back and the user told; or at once, its launcher waiting for it to
// end, so that it looks at its trial while the trial runs.
enum class Detached { AtOnce, AfterTheUndo, WhileItsLauncherWaits };
const char* DetachedName(Detached d) {
    return d == Detached::AtOnce         ? "AtOnce"
           : d == Detached::AfterTheUndo ? "AfterTheUndo"
                                         : "WhileItsLauncherWaits";
}
void PrintTo(Detached d, std::ostream* os) {
    *os << DetachedName(d);
}

class UpgradeWithADetachingLauncher : public UpgradeTrialEnd,
                                      public ::testing::WithParamInterface<Detached> {};

// A delivered launcher that starts the built Velmora in a session of its own
// (setsid) and ends: the trial cannot watch it, and the upgrade is put back.
// The program it detached carries the trial's mark; it is refused whenever
// it starts: it ends at once, its window never shows, it takes nothing, and
// the settings and program are the old ones.
TEST_P(UpgradeWithADetachingLauncher, TheDetachedProgramNeverRuns) {
    const QByteArray wait = GetParam() != Detached::AfterTheUndo
                                ? QByteArray()
                                : "while [ -e \"" +
                                      QFile::encodeName(UpgradeRecord::PathIn(folder)) +
                                      "\" ]; do sleep 0.1; done; ";
    // The launcher ends at once, or waits for the program it detached.
    const QByteArray end =
        GetParam() == Detached::WhileItsLauncherWaits ? "wait\nexit 0\n" : "exit 0\n";
    QByteArray environment = ProbedEnvironment();
    environment.replace("\"", "").replace('\'', '"');
    const QByteArray launcher = "#!/bin/sh\n# a launcher of 5.0\nunset LD_PRELOAD\nsetsid sh -c '" +
                                wait + "echo $$ > \"$0\"; exec env " + environment + " \"$1\" 1' " +
                                Quoted(Scratch("detached")) + " " + Quoted(kVelmora) + " &\n" + end;
    PrepareDelivery(launcher);
    ASSERT_FALSE(HasFailure());
    // Whatever the test meets, the detached program does not outlive it.
    struct EndAtLast {
        std::function<void()> end;
        ~EndAtLast() { end(); }
    } endAtLast{[&] { End(ReadAll(Scratch("detached")).trimmed().toLongLong()); }};
    const QByteArray before = StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    const QByteArray terminal = TerminalWith("Velmora - Upgrade Undone", LongestTrialMs());
    ASSERT_EQ(StartedWith("Velmora"), "1") << terminal.toStdString();
    // The detached program started, and ended by itself.
    QDeadlineTimer deadline(ProgramTrial::kTrialLengthMs);
    qint64 detached = 0;
    while ((detached = ReadAll(Scratch("detached")).trimmed().toLongLong()) <= 0 &&
           !deadline.hasExpired())
        QThread::msleep(20);
    while (detached > 0 && Runs(detached) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_GT(detached, 0) << terminal.toStdString();
    EXPECT_FALSE(Runs(detached));
    End(detached);
    EXPECT_TRUE(WindowsShown().isEmpty()) << ReadAll(Scratch("notes")).toStdString();
    EXPECT_EQ(ReadAll(SettingsDatabase::LivePath(folder)), before);
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    EXPECT_FALSE(terminal.contains("upgraded successfully")) << terminal.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, UpgradeWithADetachingLauncher,
                         ::testing::Values(Detached::AtOnce, Detached::AfterTheUndo,
                                           Detached::WhileItsLauncherWaits),
                         [](const auto& info) { return std::string(DetachedName(info.param)); });

// The restart bootstrap is ended (kill -9) while the new program's window
// is shown and not yet proven; the program goes on, proves itself and is
// ended later. The next start finishes the upgrade and tells it, as the
// bootstrap would have: the new program goes in place and restarts.
TEST_F(UpgradeTrialEnd, AnUpgradeWhoseBootstrapWasEndedDuringTheProofIsToldAtTheNextStart) {
    const QByteArray delivered = ProgramStaying("delivered", 0);
    PrepareDelivery(delivered);
    ASSERT_FALSE(HasFailure());
    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    using State = UpgradeRecord::State;
    const auto state = [&] { return UpgradeRecord::Read(folder).state; };
    QDeadlineTimer shown(LongestTrialMs());
    while (state() != State::Shown && state() != State::Proven && !shown.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(state() == State::Shown || state() == State::Proven)
        << ReadAll(output).toStdString();
    // The bootstrap, found by the program file it runs.
    const QString bootstrap = Path("VelmoraRestartBootstrap/Velmora Restart Bootstrap");
    qint64 bootstrapPid = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget("/proc/" + pid + "/exe") == bootstrap)
            bootstrapPid = pid.toLongLong();
    ASSERT_GT(bootstrapPid, 0);
    ::kill(pid_t(bootstrapPid), SIGKILL);
    QDeadlineTimer proven(LongestTrialMs());
    while (state() != State::Proven && !proven.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(state(), State::Proven);
    // The program on trial holds its folder; the user ends it later.
    const qint64 program = ReadAll(InstanceLockPath(folder)).split('\n').value(0).toLongLong();
    ASSERT_GT(program, 0);
    ::kill(pid_t(program), SIGKILL);
    while (Runs(program) && !proven.hasExpired())
        QThread::msleep(20);
    ASSERT_FALSE(Runs(program));
    EXPECT_FALSE(ReadAll(output).contains("Velmora - Upgraded")) << ReadAll(output).toStdString();

    // The next start.
    RecordingShell shell;
    const ScriptedDialogs::Shown box = StartVelmoraTellingOnce(true, shell);
    EXPECT_EQ(box.title, "Velmora - Upgraded");
    EXPECT_EQ(box.text, "Velmora has been upgraded successfully and will restart now.");
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, Path("Velmora"));
    EXPECT_EQ(shell.started[0].args, QStringList{"1"});
    EXPECT_EQ(ReadAll(Path("Velmora")), delivered);
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
}

// The bootstrap is ended (kill -9) once it has put the proven program in
// place, before it closed the record and told. The next start is the
// upgraded program's own: it tells the upgrade as done and that Velmora
// starts now, restarts nothing and goes on to its main window; the start
// after is a plain one.
TEST_F(UpgradeTrialEnd, AProgramPutInPlaceBeforeItsBootstrapWasEndedStartsAsTold) {
    const QByteArray delivered = NotingProgram("delivered");
    PutProgram("Velmora", delivered);
    PrepareTrialAt(UpgradeRecord::State::Proven);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(QFileInfo::exists(Path(TrialProgramName())));

    RecordingShell shell;
    const ScriptedDialogs::Shown box = StartVelmoraTellingOnce(false, shell);
    EXPECT_EQ(box.title, "Velmora - Upgraded");
    EXPECT_EQ(box.text, "Velmora has been upgraded successfully and starts now.");
    EXPECT_TRUE(shell.started.isEmpty());
    EXPECT_EQ(ReadAll(Path("Velmora")), delivered);
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    ExpectAPlainStart();
}

} // namespace
} // namespace velmora::test
