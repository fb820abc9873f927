// A call into a share that stopped answering, made on a thread of a step's
// own, holds that call alone: no question of the index of folders or of the
// age rule made meanwhile by another thread (the interface thread's, of a
// folder of its own disk) waits for it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// Holds the calls the fault picks, from threads other than the interface
// thread, until let go.
struct Hold {
    std::mutex mutex;
    std::condition_variable letGo;
    bool going = false;
    int held = 0;
    int ended = 0;
    int Call() {
        std::unique_lock<std::mutex> lock(mutex);
        if (going || QThread::currentThread() == QCoreApplication::instance()->thread()) return 0;
        ++held;
        letGo.notify_all();
        // Only keeps a question that waits for this one from holding the
        // test: the call then goes on.
        letGo.wait_for(lock, std::chrono::seconds(10), [this] { return going; });
        ++ended;
        return 0;
    }
    // Whether a held call has gone on.
    bool AnyEnded() {
        const std::lock_guard<std::mutex> guard(mutex);
        return ended > 0;
    }
    void LetGo() {
        const std::lock_guard<std::mutex> guard(mutex);
        going = true;
        letGo.notify_all();
    }
    bool AwaitHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        return letGo.wait_for(lock, std::chrono::seconds(30), [this] { return held > 0; });
    }
};

TEST(HeldShareCallsTest, ACallHeldByAShareHoldsNoQuestionOfAnotherFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString share = dir.filePath("Share"), own = dir.filePath("Own");
    for (const QString& folder : {share, own}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteOldFile(folder + "/Rec.wav");
        MakeOld(folder + "/Rec.wav", 3600);
        AwaitSettledNow(folder + "/Rec.wav");
    }
    const struct {
        const char* what;
        // Whether the fault holds the call on `path`.
        std::function<bool(const QString& path)> holds;
        std::function<void()> held, own;
    } rows[] = {
        {"the index of folders: the share's folder read",
         [&](const QString& path) { return QDir::cleanPath(path) == share; },
         [&] { FileOps::FindCaseVariant(share, "rec.wav"); },
         [&] { EXPECT_EQ(FileOps::FindCaseVariant(own, "rec.wav"), "Rec.wav"); }},
        {"the age rule: the share's clock read from a stamp made there",
         [&](const QString& path) { return path.contains(".velmora-clock.vtmp-"); },
         [&] { IsFileInUse(share + "/Rec.wav", "Standard"); },
         [&] { EXPECT_FALSE(IsFileInUse(own + "/Rec.wav", "Standard")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ForgetFileSystemClocks();
        auto hold = std::make_shared<Hold>();
        SetFileSystemTypeFault(OnAShare(share));
        SetFileSystemFault([hold, holds = row.holds](const QString& path) {
            return holds(path) ? hold->Call() : 0;
        });
        std::atomic<bool> returned{false};
        std::thread step([&] {
            row.held();
            returned = true;
        });
        ASSERT_TRUE(hold->AwaitHeld());
        row.own();
        EXPECT_FALSE(hold->AnyEnded()) << "the question waited for the share";
        EXPECT_FALSE(returned);
        hold->LetGo();
        step.join();
        SetFileSystemFault(nullptr);
        SetFileSystemTypeFault(nullptr);
    }
}

} // namespace
} // namespace velmora::test
