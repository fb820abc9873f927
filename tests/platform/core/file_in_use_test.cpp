#include "platform/core/file_in_use.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_drive.h"

using velmora::FileHold;
using velmora::IsFileInUse;
using velmora::test::ChildHold;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {
const QString kStandard = QStringLiteral("Standard");
const QString kBypass = QStringLiteral("Bypass");
} // namespace

TEST(FileInUse, SettledFileIsFree) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

TEST(FileInUse, FileHeldByAnotherProcessIsTakenUntilReleased) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    ChildHold other(f);
    ASSERT_TRUE(other.IsHeld());
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsFileInUse(f, kBypass));
    other.Release();
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

TEST(FileInUse, HoldInThisProcessCountsAsTaken) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    {
        FileHold hold(f);
        ASSERT_TRUE(hold.IsHeld());
        EXPECT_TRUE(IsFileInUse(f, kStandard));
        FileHold moved = std::move(hold);
        EXPECT_FALSE(hold.IsHeld());
        EXPECT_TRUE(IsFileInUse(f, kStandard));
    }
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

// Two workstations that both found a dictation free: only the first hold
// is granted, whether the other holder is this process or another.
TEST(FileInUse, AHeldFileCannotBeTakenBySecondHolder) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    {
        ChildHold other(f);
        ASSERT_TRUE(other.IsHeld());
        FileHold hold;
        EXPECT_FALSE(hold.Take(f));
        EXPECT_FALSE(hold.IsHeld());
    }
    FileHold first(f);
    ASSERT_TRUE(first.IsHeld());
    FileHold second;
    EXPECT_FALSE(second.Take(f));
    EXPECT_FALSE(ChildHold(f).IsHeld());
    first.Release();
    EXPECT_TRUE(second.Take(f));
}

TEST(FileInUse, OnlyBypassInExactCaseSwitchesTheTestOff) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    FileHold hold(f);
    struct Case {
        QString mode;
        bool taken;
    } cases[] = {
        {"Bypass", false}, {"bypass", true}, {"BYPASS", true}, {"Standard", true}, {"", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsFileInUse(f, c.mode), c.taken) << c.mode.toStdString();
}

TEST(FileInUse, ReadOnlyFileIsTakenAndKeepsItsMode) {
    TempDrive drive;
    const QString f = drive.Path("ro.wav");
    WriteOldFile(f);
    ::chmod(QFile::encodeName(f).constData(), 0444);
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(FileInUse, MissingFileOrFolderIsTakenAndNothingIsCreated) {
    TempDrive drive;
    EXPECT_TRUE(IsFileInUse(drive.Path("none.wav"), kStandard));
    EXPECT_TRUE(IsFileInUse(drive.Path("nofolder/none.wav"), kStandard));
    EXPECT_FALSE(QFile::exists(drive.Path("none.wav")));
    EXPECT_FALSE(QDir(drive.Path("nofolder")).exists());
    EXPECT_TRUE(IsFileInUse(drive.Root(), kStandard)); // a folder is not a dictation
}

TEST(FileInUse, FileStillBeingWrittenIsTaken) {
    TempDrive drive;
    const QString f = drive.Path("new.wav");
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    velmora::test::MakeOld(f, 3);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

// The lock test alone: a new file is free of holders, a held or missing one
// is not.
TEST(FileInUse, LockedForMoveIgnoresOnlyTheAge) {
    TempDrive drive;
    const QString fresh = drive.Path("fresh.wav");
    QFile file(fresh);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    file.close();
    EXPECT_TRUE(velmora::IsHeldForMove(fresh));
    EXPECT_FALSE(velmora::IsLockedForMove(fresh));
    {
        ChildHold other(fresh);
        ASSERT_TRUE(other.IsHeld());
        EXPECT_TRUE(velmora::IsLockedForMove(fresh));
    }
    EXPECT_FALSE(velmora::IsLockedForMove(fresh));
    EXPECT_TRUE(velmora::IsLockedForMove(drive.Path("missing.wav")));
}
