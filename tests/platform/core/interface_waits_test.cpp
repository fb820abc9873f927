// The waits of a step on a share. Inside a step the user may halt (a
// refresh with its Cancel) they take the user's input, while whatever they
// let run keeps it out of its own waits; a halt ends the waits that may be
// given up once the share has had its grace, and the work in hand, left to
// end on its own, holds its folder as not answering until it has, with
// nothing of it lost. Against a folder whose share stopped answering.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
#include "platform/core/interface_waits.h"
#include "platform/core/pause.h"
#include "support/silent_folder.h"

namespace velmora::test {
namespace {

// Runs the events until `done`, for at most the bound of a question and a
// half again: what the share's return takes to reach the program.
bool Eventually(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, FolderAnswer::kBoundMs * 3);
}

// What the handlers a wait lets run see of the step.
struct Seen {
    int ticks = 0;
    bool tookInput = false;
};

TEST(InputTakingStepTest, OnlyTheStepsOwnWaitsTakeTheUsersInput) {
    EXPECT_FALSE(InputTakingStep::TakesInput());
    {
        const InputTakingStep step([] { return false; });
        EXPECT_TRUE(InputTakingStep::TakesInput());
        // A timer tick run by the step's wait, its pause or a nested loop
        // is not the step: its own waits keep the user's input out.
        Seen seen;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++seen.ticks;
            seen.tookInput = seen.tookInput || InputTakingStep::TakesInput();
        });
        tick.start(1);
        std::mutex mutex;
        std::condition_variable cv;
        {
            std::unique_lock<std::mutex> lock(mutex);
            WaitLettingInterfaceRun(lock, cv, [&] { return seen.ticks >= 3; });
        }
        SystemClock clock;
        PauseSeconds(clock, 0.05);
        RunInterfaceEvents();
        EXPECT_GE(seen.ticks, 3);
        EXPECT_FALSE(seen.tookInput);
        EXPECT_TRUE(InputTakingStep::TakesInput());
        // A step of its own started by such a handler takes input in its
        // own waits, and the outer one is its own again after.
        bool innerRan = false, innerTook = false;
        QTimer::singleShot(0, [&] {
            const InputTakingStep inner([] { return false; });
            innerRan = true;
            innerTook = InputTakingStep::TakesInput();
        });
        for (int i = 0; i < 1000 && !innerRan; ++i)
            RunInterfaceEvents();
        EXPECT_TRUE(innerTook);
        EXPECT_TRUE(InputTakingStep::TakesInput());
    }
    EXPECT_FALSE(InputTakingStep::TakesInput());
    // Another thread's waits never run the interface.
    bool elsewhere = true;
    std::thread([&] {
        const InputTakingStep step([] { return false; });
        elsewhere = InputTakingStep::TakesInput();
    }).join();
    EXPECT_FALSE(elsewhere);
}

class ShareWorkHaltTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dead = dir.filePath(QStringLiteral("Share/InQueue"));
        ASSERT_TRUE(QDir().mkpath(dead));
        QFile file(dead + QStringLiteral("/REC0001.wav"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("RIFF"), 4);
    }
    void TearDown() override {
        // Nothing a test left to end on its own outlives it.
        EXPECT_TRUE(Eventually([] { return FolderAnswer::Unreturned() == 0; }));
    }
    QString From() const { return dead + QStringLiteral("/REC0001.wav"); }
    QString To() const { return dead + QStringLiteral("/0001 0 Rec.wav"); }

    QTemporaryDir dir;
    QString dead;
};

// The Cancel while the share does not answer: the wait for the piece in
// hand ends once its grace has passed, the folder counts as not answering
// meanwhile (a later step is told busy at once) and no later piece of the
// work runs; once the share answers, the piece ends whole on its own and
// the folder answers again.
TEST_F(ShareWorkHaltTest, AHaltLeavesThePieceInHandToEndOnItsOwn) {
    SilentFolder share(dead);
    bool halted = false;
    const InputTakingStep step([&] { return halted; });
    FolderWork work(dead, true);
    QTimer::singleShot(FolderAnswer::kQuietMs, [&] { halted = true; });
    auto moved = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer took;
    took.start();
    const bool ran = work.Run([from = From(), to = To(), moved] {
        *moved = FileOps::MoveNoReplace(from, to) == MoveResult::Ok;
    });
    EXPECT_FALSE(ran);
    EXPECT_GE(took.elapsed(), kHaltGrace.count());
    EXPECT_TRUE(work.GaveUp());
    EXPECT_TRUE(FolderAnswer::Stuck(dead));
    EXPECT_FALSE(FolderAnswer::Answers(dead));
    bool later = false;
    EXPECT_FALSE(work.Run([&later] { later = true; }));
    EXPECT_FALSE(work.Get([] { return 1; }).has_value());

    share.Answer();
    ASSERT_TRUE(Eventually([&] { return !FolderAnswer::Stuck(dead); }));
    EXPECT_TRUE(*moved);
    EXPECT_FALSE(QFile::exists(From()));
    EXPECT_TRUE(QFile::exists(To()));
    EXPECT_FALSE(later);
    EXPECT_EQ(share.OnInterfaceThread(), 0);
}

// Without a halt, or outside a step the user may halt, the wait lasts as
// long as the share's silence: the step goes on with the piece's result.
TEST_F(ShareWorkHaltTest, WithoutAHaltThePieceIsWaitedFor) {
    for (const bool inStep : {false, true}) {
        SCOPED_TRACE(inStep ? "a step the user may halt, not halted" : "no such step");
        SilentFolder share(dead);
        bool halted = !inStep;
        std::optional<InputTakingStep> step;
        if (inStep) step.emplace([&] { return halted; });
        FolderWork work(dead, true);
        QTimer::singleShot(kHaltGrace.count() * 2, [&] { share.Answer(); });
        EXPECT_TRUE(work.Get([from = From()] { return FileOps::IsFile(from); }).value_or(false));
        EXPECT_FALSE(work.GaveUp());
        EXPECT_FALSE(FolderAnswer::Stuck(dead));
    }
}

// A listing of the folder read off the interface thread: a halt ends its
// wait the same way; its thread, left to end, holds the folder.
TEST_F(ShareWorkHaltTest, AHaltEndsTheWaitForAListing) {
    SilentFolder share(dead);
    bool halted = false;
    const InputTakingStep step([&] { return halted; });
    QTimer::singleShot(FolderAnswer::kQuietMs, [&] { halted = true; });
    EXPECT_FALSE(FolderRead::OffInterfaceThread(dead, QStringLiteral("*.*"), true).has_value());
    EXPECT_TRUE(FolderAnswer::Stuck(dead));
    share.Answer();
    ASSERT_TRUE(Eventually([&] { return !FolderAnswer::Stuck(dead); }));
    const std::optional<FolderRead> read =
        FolderRead::OffInterfaceThread(dead, QStringLiteral("*.*"), true);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->listed);
    EXPECT_EQ(read->names, QStringList{QStringLiteral("REC0001.wav")});
}

} // namespace
} // namespace velmora::test
