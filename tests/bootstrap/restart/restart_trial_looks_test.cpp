// The trial's looks at their edges: a note come in the turn where the time
// runs out, and the user's exit as the proof is judged.
#include "bootstrap/common/program_trial.h"
#include "bootstrap/restart/restart_bootstrap.h"

#include "program_fixtures.h"
#include "restart_bootstrap_run.h"
#include "restart_fixture.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"
#include "support/fault_injection.h"
#include "support/launching_shell.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::RestartBootstrapRun;

// A clock for the trial that reaches the deadline on its third look, and
// lets `meanwhile` run just before it answers: the program on trial says
// its window stays in the very turn the time runs out.
class NoteAtTheDeadline : public Clock {
  public:
    QDateTime Now() const override { return QDateTime(QDate(2015, 3, 8), QTime(20, 14, 6)); }
    qint64 MonotonicMs() const override {
        if (!armed) return 0;
        if (++reads == 3 && meanwhile) meanwhile();
        return reads >= 3 ? test::kSettledMs + test::kTrialMs : 0;
    }
    bool armed = false;
    mutable int reads = 0;
    std::function<void()> meanwhile;
};

// The note that the window stays, come in the turn where the time runs out,
// counts: the record is read after the clock.
TEST_F(RestartBootstrapRun, AWindowThatStaysToTheLastTurnRuns) {
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    NoteAtTheDeadline looks;
    QString mark;
    looks.meanwhile = [&] { NoteTrial(Folder(), mark, TrialNote::WindowStays); };
    shell.onStart = [&](const test::RecordingShell::Started&) {
        mark = qEnvironmentVariable(TrialMarkVariable());
        NoteTrial(Folder(), mark, TrialNote::WindowShown);
        looks.armed = true;
    };
    EXPECT_EQ(RestartBootstrap(paths, looks, dialogs, shell, 200, test::kTrialMs, test::kSettledMs)
                  .Run({}),
              0);
    EXPECT_GE(looks.reads, 3);
    EXPECT_EQ(Get("Velmora"), "#!/bin/sh\n# new program\n");
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
}

// A clock for the trial whose reads each run what the test gives for them
// (by the read's number, from 1) just before it answers: the trial's first
// read sets its deadline, and its looks follow; from the third read on the
// settled time has passed since the first look, and the time never runs
// out.
class ScriptedLooks : public Clock {
  public:
    QDateTime Now() const override { return QDateTime(QDate(2015, 3, 8), QTime(20, 14, 6)); }
    qint64 MonotonicMs() const override {
        if (!armed) return 0;
        ++reads;
        if (const auto at = meanwhile.constFind(reads); at != meanwhile.cend()) (*at)();
        return reads >= 3 ? test::kSettledMs : 0;
    }
    bool armed = false;
    mutable int reads = 0;
    QHash<int, std::function<void()>> meanwhile;
};

// Whether a process waits for a lock (flock) on the file `inode`.
bool AWaiterOn(quint64 inode) {
    const QByteArray held = ":" + QByteArray::number(inode) + " ";
    for (const QByteArray& line : test::ReadAll("/proc/locks").split('\n'))
        if (line.contains("-> FLOCK") && line.contains(held)) return true;
    return false;
}

// Where the user's exit meets the bootstrap's verdict on the proof.
enum class ExitAt {
    TheLookAfterTheProof, // the proof stood no look yet
    TheVerdictsLock,      // the verdict was given and waits for the record
    TheLastBoxBeingMade,  // the program is in place, the box that tells not yet shown
    TheLastBoxShown       // the box has shown
};
const char* ExitAtName(ExitAt at) {
    switch (at) {
    case ExitAt::TheLookAfterTheProof:
        return "TheLookAfterTheProof";
    case ExitAt::TheVerdictsLock:
        return "TheVerdictsLock";
    case ExitAt::TheLastBoxBeingMade:
        return "TheLastBoxBeingMade";
    case ExitAt::TheLastBoxShown:
        return "TheLastBoxShown";
    }
    return "";
}
void PrintTo(ExitAt at, std::ostream* os) {
    *os << ExitAtName(at);
}
class RestartBootstrapExit : public RestartBootstrapRun,
                             public ::testing::WithParamInterface<ExitAt> {};

// The user exits the new program as its proof comes: the exit is noted in
// the look after the one that first saw the proof, while the verdict waits
// for the record (the program holds it to note the exit), or once the
// program is in place while the box that tells is being made (a slow
// computer). The exit noted first is told as the exit it is: the program,
// ended with success, is in place and restarted, and the box says so; never
// "goes on running" for a program that ends. Only an exit once the box has
// shown finds the trial closed: the box said the program goes on, as it
// did until the user ended it, and nothing restarts.
TEST_P(RestartBootstrapExit, AnExitNotedAsTheProofIsJudgedRestartsAsTold) {
    const QString exit = drive.Path("exit");
    const QByteArray program = "#!/bin/sh\n# new program\nwhile [ ! -e '" +
                               QFile::encodeName(exit) + "' ]; do sleep 0.05; done\nexit 0\n";
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", program);
    QString mark;
    ScriptedLooks looks;
    // The window shows before the first look, and stays the settled time.
    looks.meanwhile[3] = [&] { NoteTrial(Folder(), mark, TrialNote::WindowStays); };
    std::thread noting;
    std::promise<void> held;
    if (GetParam() == ExitAt::TheLookAfterTheProof) {
        looks.meanwhile[4] = [&] { NoteTrial(Folder(), mark, TrialNote::UserExited); };
    } else if (GetParam() == ExitAt::TheVerdictsLock) {
        // The record is held from this look on, and the exit noted under it
        // once the verdict waits for it.
        looks.meanwhile[4] = [&] {
            noting = std::thread([&] {
                const UpgradeRecordLock lock(Folder());
                struct stat st {};
                ::stat(QFile::encodeName(UpgradeRecord::PathIn(Folder())).constData(), &st);
                const quint64 inode = st.st_ino;
                held.set_value();
                QDeadlineTimer bound(ProgramTrial::kTrialLengthMs);
                while (!AWaiterOn(inode) && !bound.hasExpired())
                    QThread::msleep(5);
                EXPECT_TRUE(AWaiterOn(inode));
                UpgradeRecord record = UpgradeRecord::Read(Folder());
                record.state = UpgradeRecord::State::Exited;
                EXPECT_TRUE(record.Write(Folder()));
            });
            held.get_future().wait();
        };
    }
    const auto exitAtTheBox = [&] {
        const bool noted = NoteTrial(Folder(), mark, TrialNote::UserExited);
        EXPECT_EQ(noted, GetParam() == ExitAt::TheLastBoxBeingMade);
        test::WriteOldFile(exit, "exit");
    };
    if (GetParam() == ExitAt::TheLastBoxBeingMade) dialogs.whileMade = exitAtTheBox;
    if (GetParam() == ExitAt::TheLastBoxShown) dialogs.onceShown = exitAtTheBox;
    const bool restarts = GetParam() != ExitAt::TheLastBoxShown;
    // Its exit done, it ends.
    if (GetParam() == ExitAt::TheLookAfterTheProof || GetParam() == ExitAt::TheVerdictsLock)
        looks.meanwhile[5] = [&] { test::WriteOldFile(exit, "exit"); };
    test::LaunchingShell launcher(drive.Path("output.txt"));
    launcher.onStart = [&](const test::RecordingShell::Started& start) {
        if (start.program != Folder(TrialProgramName())) return;
        mark = qEnvironmentVariable(TrialMarkVariable());
        NoteTrial(Folder(), mark, TrialNote::WindowShown);
        looks.armed = true;
    };

    const int code =
        RestartBootstrap(paths, looks, dialogs, launcher, 200, test::kTrialMs, test::kSettledMs)
            .Run({});
    if (noting.joinable()) noting.join();
    test::WriteOldFile(exit, "exit");

    EXPECT_EQ(code, 0);
    EXPECT_GE(looks.reads, restarts && !dialogs.whileMade ? 5 : 4);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Upgraded");
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(
        restarts ? "Velmora has been upgraded successfully and will restart now."
                 : "Velmora has been upgraded successfully. The upgraded Velmora goes on "
                   "running."))
        << dialogs.shown()[0].text.toStdString();
    ASSERT_EQ(launcher.started.size(), restarts ? 2 : 1);
    if (restarts) EXPECT_EQ(launcher.started[1].program, paths.MainProgram());
    EXPECT_EQ(Get("Velmora"), program);
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(Folder())));
    EXPECT_TRUE(test::ProgramsOfTheDriveEnded(drive.Root(), 30000));
}

INSTANTIATE_TEST_SUITE_P(Exits, RestartBootstrapExit,
                         ::testing::Values(ExitAt::TheLookAfterTheProof, ExitAt::TheVerdictsLock,
                                           ExitAt::TheLastBoxBeingMade, ExitAt::TheLastBoxShown),
                         [](const auto& info) { return std::string(ExitAtName(info.param)); });

} // namespace
} // namespace velmora
