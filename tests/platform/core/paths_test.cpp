/*
 * Checks that stored paths with drive letters and backslashes become paths with forward slashes
 * under one drive root, which comes from VELMORA_DRIVE or, when that is unset, from the home
 * folder.
 */
#include "platform/core/paths.h"

#include <QDir>
#include <gtest/gtest.h>

#include "support/temp_drive.h"

using velmora::Paths;

// The letter itself is dropped, so c: and d: share one root, and "c:relative\x" is taken from that
// root too. Without a letter only the backslashes turn: a server path keeps its two leading
// slashes, and an empty path stays empty.
TEST(Paths, MapsDriveLetterPathsToTheDriveRoot) {
    velmora::test::TempDrive drive;
    const QString root = drive.Root();
    struct Case {
        const char* stored;
        QString expected;
    } cases[] = {
        {"c:\\Kelmor\\Velmora\\Files\\InQueue\\", root + "/Kelmor/Velmora/Files/InQueue/"},
        {"C:\\Kelmor\\Mirotan\\Dictation Files", root + "/Kelmor/Mirotan/Dictation Files"},
        {"d:\\work", root + "/work"},
        {"c:", root + "/"},
        {"c:\\", root + "/"},
        {"c:relative\\x", root + "/relative/x"},
        {"\\\\server\\share\\In", "//server/share/In"},
        {"/srv/dictations", "/srv/dictations"},
        {"relative\\folder", "relative/folder"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::MapStoredPath(QString::fromUtf8(c.stored)), c.expected) << c.stored;
}

TEST(Paths, FolderVariablesAlwaysEndWithOneSeparator) {
    velmora::test::TempDrive drive;
    EXPECT_EQ(Paths::FolderVariable("c:\\Kelmor\\In"), drive.Root() + "/Kelmor/In/");
    EXPECT_EQ(Paths::FolderVariable("c:\\Kelmor\\In\\"), drive.Root() + "/Kelmor/In/");
    EXPECT_EQ(Paths::FolderVariable("/srv/x/"), "/srv/x/");
}

TEST(Paths, ProgramFolderFollowsTheDriveRoot) {
    velmora::test::TempDrive drive;
    EXPECT_EQ(Paths::ProgramFolder(), drive.Root() + "/Kelmor/Velmora");
    // Slashes at the end of the variable are cut, or joined paths would hold several in a row.
    qputenv("VELMORA_DRIVE", QFile::encodeName(drive.Root() + "///"));
    EXPECT_EQ(Paths::DriveRoot(), drive.Root());
}

TEST(Paths, UnsetDriveRootIsTheHomeFolder) {
    velmora::test::TempDrive drive;
    // A root remembered from an earlier test in the same process would fail here.
    qunsetenv("VELMORA_DRIVE");
    EXPECT_EQ(Paths::DriveRoot(), QDir::homePath());
    EXPECT_EQ(Paths::MapStoredPath("c:\\Kelmor"), QDir::homePath() + "/Kelmor");
}

// Both a letter and the colon after it are needed: "1:\x" fails on the first, "c" on the second.
TEST(Paths, DriveLetterDetection) {
    EXPECT_TRUE(Paths::HasDriveLetter("c:\\x"));
    EXPECT_TRUE(Paths::HasDriveLetter("Z:"));
    EXPECT_FALSE(Paths::HasDriveLetter("1:\\x"));
    EXPECT_FALSE(Paths::HasDriveLetter("\\\\srv\\x"));
    EXPECT_FALSE(Paths::HasDriveLetter("c"));
}
