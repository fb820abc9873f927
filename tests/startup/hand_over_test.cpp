// How the hand-over tells how a bootstrap came up, each a real program
// started as the hand-over starts it (a child in a group of its own): one
// that says it runs; one that ends by itself or crashes before it says so;
// one ended by a signal from outside (a kill, a log-out's hang-up, a
// shutdown's terminate); one the system does not start; and one that never
// answers, or lets the channel go and runs on, stopped with what it started
// once its answer time is over.
#include "startup/hand_over.h"

#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

#include "platform/core/shell.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace velmora {
namespace {

using test::ReadAll;

// Starts programs for real, as the desktop's shell does, and records them.
class SpawningShell : public test::RecordingShell {
  public:
    bool StartProgram(const QString& program, const QStringList& args, const QString& workingDir,
                      qint64* pid, StartMode mode) override {
        RecordingShell::StartProgram(program, args, workingDir);
        if (mode != StartMode::OwnGroup) return false;
        return StartProgramInOwnGroup(program, args, workingDir, pid, {},
                                      QStringLiteral("/dev/null"));
    }
};

// Whether a process runs: neither gone nor only its exit status left.
bool Runs(qint64 pid) {
    const QByteArray stat = ReadAll("/proc/" + QString::number(pid) + "/stat");
    const QByteArray state = stat.mid(stat.lastIndexOf(')') + 2, 1);
    return !state.isEmpty() && state != "Z" && state != "X";
}

TEST(HandOverTest, EachStartIsToldByHowItCameUp) {
    // What each script notes: its own number and what it left running.
    struct Case {
        const char* what;
        QByteArray body;
        HandedOver how;
        bool silent = false; // its answer time is the test's short one
        bool runnable = true;
    };
    const QByteArray answer = "echo 1 >&\"$VELMORA_HANDED_OVER_FD\"\n";
    const Case cases[] = {
        {"says that it runs", answer + "sleep 0.3\n", HandedOver::Runs},
        {"says so from a program it starts", "sh -c '" + answer.trimmed() + "'\nexit 0\n",
         HandedOver::Runs},
        {"ends with 1", "exit 1\n", HandedOver::EndedAtOnce},
        {"crashes", "kill -SEGV $$\nsleep 60\n", HandedOver::EndedAtOnce},
        {"ends having left a program of its group", "sleep 600 &\necho $! > \"$0.left\"\nexit 1\n",
         HandedOver::EndedAtOnce},
        {"killed", "kill -KILL $$\nsleep 60\n", HandedOver::EndedByOthers},
        {"hung up by a log-out", "kill -HUP $$\nsleep 60\n", HandedOver::EndedByOthers},
        {"told to end by a shutdown", "kill -TERM $$\nsleep 60\n", HandedOver::EndedByOthers},
        {"never answers", "sleep 600 &\necho $! > \"$0.left\"\nexec sleep 600\n",
         HandedOver::Silent, true},
        {"lets its channel go and runs on",
         "eval \"exec $VELMORA_HANDED_OVER_FD>&-\"\nexec sleep 600\n", HandedOver::Silent, true},
        {"not a program the system starts", "exit 0\n", HandedOver::NotStarted, false, false},
    };
    QTemporaryDir scratch;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = scratch.path() + QStringLiteral("/bootstrap%1").arg(++n);
        test::WriteOldFile(program, "#!/bin/sh\necho $$ > \"$0.pid\"\n" + c.body);
        QFile::setPermissions(program, c.runnable ? QFile::ReadOwner | QFile::ExeOwner
                                                  : QFile::ReadOwner | QFile::WriteOwner);
        SpawningShell shell;
        const int answerMs = c.silent ? 1000 : kHandOverAnswerMs;
        QElapsedTimer took;
        took.start();
        const HandedOver how = HandOverTo(shell, program, {}, scratch.path(), answerMs);
        EXPECT_EQ(how, c.how);
        ASSERT_EQ(shell.started.size(), 1);
        if (how == HandedOver::Silent) EXPECT_GE(took.elapsed(), answerMs);
        if (how == HandedOver::Runs) continue;
        // Nothing it started runs on.
        for (const char* note : {".pid", ".left"}) {
            const qint64 pid = ReadAll(program + QLatin1String(note)).trimmed().toLongLong();
            if (pid > 0) EXPECT_FALSE(Runs(pid)) << note;
        }
        EXPECT_FALSE(HandOverFailure(how).isEmpty());
    }
}

// A run that only proves the program starts waits for its end once it has
// said that it runs: nothing of it is left.
TEST(HandOverTest, ARunAwaitedToItsEndLeavesNothing) {
    QTemporaryDir scratch;
    const QString program = scratch.path() + QStringLiteral("/bootstrap");
    test::WriteOldFile(program,
                       "#!/bin/sh\necho $$ > \"$0.pid\"\necho 1 >&\"$VELMORA_HANDED_OVER_FD\"\n"
                       "sleep 0.5\nexit 0\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    SpawningShell shell;
    EXPECT_EQ(HandOverTo(shell, program, {}, scratch.path(), kHandOverAnswerMs, true),
              HandedOver::Runs);
    const qint64 pid = ReadAll(program + ".pid").trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(Runs(pid));
}

} // namespace
} // namespace velmora
