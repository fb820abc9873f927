// The waits for second looks of the intake sort and the recorder queues, on
// a share whose change times cannot be trusted (the project's FUSE
// passthrough reporting none): each file's first look owes it a second one,
// one wait later. What the user does during that wait (a Cancel, another
// folder chosen) takes effect at once, and a recording that changed between
// its looks is left for a later pass.
#include "conversion_fixture.h"
#include "platform/core/file_system_clock.h"
#include "routing_fixture.h"
#include "support/open_watch.h"
#include "testfs/test_fs_mount.h"

#include <QFile>

#include <memory>

namespace velmora::test {
namespace {

std::unique_ptr<TestFsMount> ShareWithoutChangeTimes(const QString& work) {
    auto fs = std::make_unique<TestFsMount>(work);
    if (fs->mounted()) {
        EXPECT_TRUE(fs->setChangeTimes(TestFsMount::ChangeTimes::Zero));
    }
    ForgetFileSystemClocks();
    return fs;
}

void Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class SortWaitTest : public RoutingTest {
  protected:
    void SetUp() override {
        RoutingTest::SetUp();
        fs = ShareWithoutChangeTimes(drive.Path("fs"));
        if (!fs->mounted()) GTEST_SKIP() << fs->reason().toStdString();
        run.ActiveSourceFolder = fs->mountPoint() + "/";
    }
    // The sort, with `during` run at each turn of its wait.
    bool SortWith(const std::function<void()>& during) {
        return AfterTheFirstLooks(fs->backing(), {"Memo.xyz"}, during,
                                  [&] { Routing().SortInQueueFiles(); });
    }
    std::unique_ptr<TestFsMount> fs;
};

// Without a Cancel the file is sorted after the wait; with one pressed
// during it, the wait ends at once and the file waits for a later sort.
TEST_F(SortWaitTest, ACancelDuringTheWaitEndsItAtOnce) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "no Cancel");
        ForgetFileSystemClocks();
        QDir(fs->backing() + "/NonAudioVideoFiles").removeRecursively();
        WriteOldFile(fs->backing() + "/Memo.xyz", "memo");
        run.HaltAvailableRefresh = false;
        ASSERT_TRUE(SortWith([&] { run.HaltAvailableRefresh = cancel; }));
        if (!cancel) {
            EXPECT_EQ(ReadAll(fs->backing() + "/NonAudioVideoFiles/Memo.xyz"), "memo");
            continue;
        }
        EXPECT_EQ(ReadAll(fs->backing() + "/Memo.xyz"), "memo");
        EXPECT_TRUE(AwaitsItsSecondLook(run.ActiveSourceFolder + "Memo.xyz"));
    }
}

// Another folder chosen during the wait (a work filter of another source):
// the pass begun in the folder left ends there, and nothing of either
// folder moves, a file of the same name in the new one least of all.
TEST_F(SortWaitTest, AFolderLeftDuringTheWaitIsSortedNoFurther) {
    const QString other = drive.Path("other/");
    ASSERT_TRUE(QDir().mkpath(other));
    WriteOldFile(other + "Memo.xyz", "another");
    WriteOldFile(fs->backing() + "/Memo.xyz", "memo");
    ASSERT_TRUE(SortWith([&] { run.ActiveSourceFolder = other; }));
    EXPECT_EQ(ReadAll(fs->backing() + "/Memo.xyz"), "memo");
    EXPECT_EQ(ReadAll(other + "Memo.xyz"), "another");
    EXPECT_FALSE(QDir(other + "NonAudioVideoFiles").exists());
    EXPECT_FALSE(QDir(fs->backing() + "/NonAudioVideoFiles").exists());
}

class RecorderWaitTest : public ConversionTest {
  protected:
    void SetUp() override {
        fs = ShareWithoutChangeTimes(drive.Path("fs"));
        if (!fs->mounted()) GTEST_SKIP() << fs->reason().toStdString();
        conversion.SetConverter(fake.Call());
    }
    std::unique_ptr<TestFsMount> fs;
    FakeConverter fake;
};

// A Cancel pressed during the wait of a recorder's queue ends it at once:
// the recording stays queued for a later pass.
TEST_F(RecorderWaitTest, ACancelDuringAQueuesWaitEndsItAtOnce) {
    for (const RecorderQueue& row : kRecorderQueues) {
        SCOPED_TRACE(row.queue);
        ForgetFileSystemClocks();
        state.HaltAvailableRefresh = false;
        state.*row.folder = fs->mountPoint() + "/";
        const QString served = fs->backing() + "/" + row.recording;
        WriteOldFile(served, QByteArray(8000, char(0x80)));
        ASSERT_TRUE(AfterTheFirstLooks(
            fs->backing(), {row.recording}, [&] { state.HaltAvailableRefresh = true; },
            [&] { (conversion.*row.step)(); }));
        EXPECT_TRUE(Exists(served));
        EXPECT_TRUE(Entries(state.ActiveSourceFolder).isEmpty());
        EXPECT_TRUE(AwaitsItsSecondLook(state.*row.folder + row.recording));
        QFile::remove(served);
    }
    EXPECT_TRUE(fake.sources.isEmpty());
}

// Two DS2 recordings await their second looks: the finished one is
// converted after the wait, the one a recorder goes on writing meanwhile
// is not, and stays queued whole.
TEST_F(RecorderWaitTest, ADs2RecordingChangingBetweenItsLooksIsNotConverted) {
    state.Ds2QueueFolder = fs->mountPoint() + "/";
    WriteOldFile(fs->backing() + "/done.dS2", "done");
    WriteOldFile(fs->backing() + "/rec.dS2", "rec");
    QByteArray written = "rec";
    ASSERT_TRUE(AfterTheFirstLooks(
        fs->backing(), {"done.dS2", "rec.dS2"},
        [&] {
            Append(fs->backing() + "/rec.dS2", "more");
            written += "more";
        },
        [&] { conversion.ConvertDs2QueueFiles(); }));
    EXPECT_EQ(fake.sources.join(" | ").toStdString(), "done.dS2");
    EXPECT_EQ(Entries(state.ActiveSourceFolder), QStringList{"done.wav"});
    EXPECT_EQ(Entries(fs->backing()), QStringList{"rec.dS2"});
    EXPECT_EQ(ReadAll(fs->backing() + "/rec.dS2"), written);
}

} // namespace
} // namespace velmora::test
