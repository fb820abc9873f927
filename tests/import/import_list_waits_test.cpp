// The import list of a DSS queue on a share whose change times cannot be
// trusted (the project's FUSE passthrough reporting none): each file's first
// look owes it a second one, one wait later. Only a file there at both looks
// and unchanged between them is listed; a Cancel during the wait ends it at
// once.
#include <QFile>

#include "import_fixture.h"
#include "platform/core/file_system_clock.h"
#include "support/open_watch.h"
#include "testfs/test_fs_mount.h"

#include <memory>

namespace velmora::test {
namespace {

class ImportListWaitTest : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        fs = std::make_unique<TestFsMount>(drive.Path("fs"));
        if (!fs->mounted()) GTEST_SKIP() << fs->reason().toStdString();
        ASSERT_TRUE(fs->setChangeTimes(TestFsMount::ChangeTimes::Zero));
        ForgetFileSystemClocks();
        state.DssQueueFolder = fs->mountPoint() + "/";
    }
    QString Served(const QString& name) const { return fs->backing() + "/" + name; }
    // The list refreshed, with `during` run at each turn of its wait.
    bool RefreshWith(const QStringList& names, const std::function<void()>& during) {
        return AfterTheFirstLooks(fs->backing(), names, during,
                                  [&] { import->cmdRefreshImportList_Click(); });
    }
    std::unique_ptr<TestFsMount> fs;
};

TEST_F(ImportListWaitTest, ACancelDuringTheWaitEndsItAtOnce) {
    WriteOldFile(Served("memo.wav"), "memo");
    ASSERT_TRUE(RefreshWith({"memo.wav"}, [&] { state.HaltAvailableRefresh = true; }));
    EXPECT_TRUE(ListedNames().isEmpty());
    EXPECT_TRUE(AwaitsItsSecondLook(state.DssQueueFolder + "memo.wav"));
    EXPECT_FALSE(state.ListRefreshInProgress);
}

// Three files await their second looks: the finished one is listed; one a
// recorder goes on writing during the wait, and one deleted during it, are
// not.
TEST_F(ImportListWaitTest, OnlyAFileThereAndUnchangedAtBothLooksIsListed) {
    for (const char* name : {"done.wav", "gone.wav", "rec.wav"})
        WriteOldFile(Served(name), name);
    // Each file's first look is followed by a pause: the one before the
    // wait finds all three still there.
    bool allThereAtLastPause = false;
    surroundings.onPause = [&] { allThereAtLastPause = QFile::exists(Served("gone.wav")); };
    ASSERT_TRUE(RefreshWith({"done.wav", "gone.wav", "rec.wav"}, [&] {
        QFile::remove(Served("gone.wav"));
        QFile rec(Served("rec.wav"));
        ASSERT_TRUE(rec.open(QIODevice::WriteOnly | QIODevice::Append));
        rec.write("more");
    }));
    surroundings.onPause = nullptr;
    EXPECT_TRUE(allThereAtLastPause);
    EXPECT_EQ(ListedNames().join(" | ").toStdString(), "done.wav");
    EXPECT_FALSE(state.ListRefreshInProgress);
}

} // namespace
} // namespace velmora::test
