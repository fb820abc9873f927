#include "platform/core/file_ops.h"
#include "support/fault_injection.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_drive.h"

using velmora::FileOps;
using velmora::MoveResult;
using velmora::test::ReadAll;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

class FileOpsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        velmora::test::SetRenameFault(nullptr);
        velmora::test::SetDeleteFault(nullptr);
    }
    TempDrive drive;
};

} // namespace

TEST_F(FileOpsTest, ListsOrdinaryFilesMatchingWithoutRegardToCase) {
    const QString dir = drive.Path("src");
    WriteOldFile(dir + "/b.WAV");
    WriteOldFile(dir + "/A.wav");
    WriteOldFile(dir + "/c.dss");
    WriteOldFile(dir + "/noext");
    WriteOldFile(dir + "/.hidden.wav");
    QDir().mkpath(dir + "/folder.wav");
    QFile::link(dir + "/A.wav", dir + "/link.wav");

    EXPECT_EQ(FileOps::ListFiles(dir, "*.wav"), (QStringList{"A.wav", "b.WAV"}));
    EXPECT_EQ(FileOps::ListFiles(dir, "*.*"), (QStringList{"A.wav", "b.WAV", "c.dss", "noext"}));
    EXPECT_EQ(FileOps::ListFiles(dir, "?.DSS"), (QStringList{"c.dss"}));
    bool ok = true;
    EXPECT_TRUE(FileOps::ListFiles(drive.Path("missing"), "*", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST_F(FileOpsTest, ExtensionTestIgnoresCase) {
    EXPECT_TRUE(FileOps::HasExtension("Memo.DS2", "ds2"));
    EXPECT_TRUE(FileOps::HasExtension("Memo.ds2", ".DS2"));
    EXPECT_FALSE(FileOps::HasExtension(".ds2", "ds2"));
    EXPECT_FALSE(FileOps::HasExtension("Memods2", "ds2"));
}

TEST_F(FileOpsTest, NoReplaceMoveRefusesAnExistingTargetInAnyCase) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "source");
    WriteOldFile(dir + "/B.WAV", "target");
    for (const char* target : {"B.WAV", "b.wav", "b.Wav"}) {
        EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/" + target),
                  MoveResult::TargetExists)
            << target;
    }
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "source");
    EXPECT_EQ(ReadAll(dir + "/B.WAV"), "target");
    EXPECT_EQ(FileOps::ListFiles(dir).size(), 2);
}

TEST_F(FileOpsTest, NoReplaceMoveMovesAndRenamesOnlyInCase) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/Completed");
    WriteOldFile(dir + "/a.wav", "data");
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/Completed/x.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/Completed/x.wav"), "data");
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));
    // Changing only the letter case of a name is a rename, not a clash.
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/Completed/x.wav", dir + "/Completed/X.WAV"),
              MoveResult::Ok);
    EXPECT_EQ(FileOps::ListFiles(dir + "/Completed"), (QStringList{"X.WAV"}));
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/gone.wav", dir + "/y.wav"), MoveResult::SourceMissing);
}

TEST_F(FileOpsTest, CrossFileSystemMoveCopiesSyncsAndDeletesTheSource) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/other");
    WriteOldFile(dir + "/a.wav", QByteArray(200000, 'z'));
    int calls = 0;
    // The first, direct rename fails as it would across devices.
    velmora::test::SetRenameFault(
        [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : 0; });
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/b.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/other/b.wav"), QByteArray(200000, 'z'));
    EXPECT_FALSE(QFile::exists(dir + "/a.wav"));
    // No temp file is left behind.
    EXPECT_EQ(QDir(dir + "/other").entryList(QDir::Files | QDir::Hidden), (QStringList{"b.wav"}));
}

TEST_F(FileOpsTest, CrossFileSystemMoveThatCannotFinishLeavesTheSource) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/other");
    WriteOldFile(dir + "/a.wav", "keep");
    // Every rename fails: first as across devices, then the temp's rename.
    int calls = 0;
    velmora::test::SetRenameFault(
        [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : EACCES; });
    EXPECT_EQ(FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/b.wav"), MoveResult::Failed);
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "keep");
    EXPECT_TRUE(QDir(dir + "/other").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FileOpsTest, FailedRenameLeavesBothFiles) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "a");
    WriteOldFile(dir + "/b.wav", "b");
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EACCES; });
    EXPECT_EQ(FileOps::MoveReplacing(dir + "/a.wav", dir + "/b.wav"), MoveResult::Failed);
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "a");
    EXPECT_EQ(ReadAll(dir + "/b.wav"), "b");
}

TEST_F(FileOpsTest, ReplacingMoveReplacesInOneStepAlsoAcrossCase) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "new");
    WriteOldFile(dir + "/B.wav", "old");
    EXPECT_EQ(FileOps::MoveReplacing(dir + "/a.wav", dir + "/b.wav"), MoveResult::Ok);
    EXPECT_EQ(FileOps::ListFiles(dir), (QStringList{"b.wav"}));
    EXPECT_EQ(ReadAll(dir + "/b.wav"), "new");
}

TEST_F(FileOpsTest, CopyNoReplaceKeepsTheSourceAndRefusesATarget) {
    const QString dir = drive.Path("f");
    WriteOldFile(dir + "/a.wav", "a");
    WriteOldFile(dir + "/T.wav", "t");
    EXPECT_EQ(FileOps::CopyNoReplace(dir + "/a.wav", dir + "/t.WAV"), MoveResult::TargetExists);
    EXPECT_EQ(FileOps::CopyNoReplace(dir + "/a.wav", dir + "/c.wav"), MoveResult::Ok);
    EXPECT_EQ(ReadAll(dir + "/c.wav"), "a");
    EXPECT_EQ(ReadAll(dir + "/a.wav"), "a");
}

TEST_F(FileOpsTest, AtomicWriteReplacesWholeAndLeavesNoTemp) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir);
    EXPECT_TRUE(FileOps::WriteFileAtomic(dir + "/x.aux", "1234\r\n"));
    EXPECT_TRUE(FileOps::WriteFileAtomic(dir + "/x.aux", "99\r\n"));
    EXPECT_EQ(ReadAll(dir + "/x.aux"), "99\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"x.aux"}));
    EXPECT_FALSE(FileOps::WriteFileAtomic(drive.Path("missing/x.aux"), "1"));
}

TEST_F(FileOpsTest, CrossFileSystemMoveWhoseSourceCannotGoKeepsOneOrBothCopies) {
    const QString dir = drive.Path("f");
    QDir().mkpath(dir + "/other");
    velmora::test::SetDeleteFault(
        [](const QString& path) { return path.endsWith("/a.wav") ? EACCES : 0; });
    struct Case {
        bool replace;
        bool targetExists;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replace ? (c.targetExists ? "replace existing" : "replace") : "no-replace");
        WriteOldFile(dir + "/a.wav", "new");
        QFile::remove(dir + "/other/b.wav");
        if (c.targetExists) WriteOldFile(dir + "/other/b.wav", "old");
        int calls = 0;
        velmora::test::SetRenameFault(
            [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : 0; });
        const MoveResult r = c.replace
                                 ? FileOps::MoveReplacing(dir + "/a.wav", dir + "/other/b.wav")
                                 : FileOps::MoveNoReplace(dir + "/a.wav", dir + "/other/b.wav");
        EXPECT_EQ(r, MoveResult::Failed);
        EXPECT_EQ(ReadAll(dir + "/a.wav"), "new");
        // Without replacing, one file remains; a replaced target keeps the new data.
        if (c.replace)
            EXPECT_EQ(ReadAll(dir + "/other/b.wav"), "new");
        else
            EXPECT_FALSE(QFile::exists(dir + "/other/b.wav"));
    }
}
