/*
 * Checks the side file that keeps a dictation's length in milliseconds: first its name, its text
 * form and the parsing of that text, then the file operations on a temporary drive. The long file
 * test is one chain in which each step needs the state left by the step before: the length written
 * for a.wav is read back, outlives a refused rename, moves to c.wav and is deleted there. Source
 * folders end in a slash because the expected paths are built by plain joining.
 */
#include "intake/aux_length_file.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/temp_drive.h"

using velmora::AuxLengthFile;
using velmora::test::Exists;
using velmora::test::ReadAll;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

TEST(AuxLengthFileTest, NameIsTheDictationLessItsExtensionInAuxFileData) {
    EXPECT_EQ(AuxLengthFile::FileName("1 0 A 1 3 7 2026 9 5 7 1 0 0 R 0 0_.wav"),
              "1 0 A 1 3 7 2026 9 5 7 1 0 0 R 0 0_.aux");
    EXPECT_EQ(AuxLengthFile::FileName("memo.DSS"), "memo.aux");
    EXPECT_EQ(AuxLengthFile::PathOf("/s/Source1/", "memo.wav"), "/s/Source1/AuxFileData/memo.aux");
}

TEST(AuxLengthFileTest, FormatsMillisecondsOnOneCrLfLine) {
    const struct {
        double ms;
        const char* text;
    } cases[] = {{83000, "83000\r\n"}, {83000.5, "83000.5\r\n"}, {0.25, "0.25\r\n"}, {1, "1\r\n"}};
    for (const auto& c : cases)
        EXPECT_EQ(AuxLengthFile::Format(c.ms), QByteArray(c.text)) << c.ms;
}

TEST(AuxLengthFileTest, ReadsTheLeadingNumberOfTheFirstItem) {
    // Parsing stops at the first character that cannot belong to the number, so "1234,5678" gives
    // 1234 and "7\r\n99" gives 7. An empty first item is not skipped: "\r\n42" gives 0, not 42.
    // Negative input also ends as 0, the value a missing file gives.
    const struct {
        const char* content;
        double ms;
    } cases[] = {
        {"83000\r\n", 83000},
        {"83000.5\r\n", 83000.5},
        {"1234,5678\r\n", 1234},
        {" 12abc", 12},
        {"1e3", 1000},
        {"7\r\n99\r\n", 7},
        {"abc", 0},
        {"0\r\n", 0},
        {"-5\r\n", 0},
        {"", 0},
        {"\r\n42", 0},
        {",42", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AuxLengthFile::Parse(c.content), c.ms) << c.content;
}

TEST(AuxLengthFileTest, WritesReadsRenamesAndDeletes) {
    TempDrive drive;
    const QString source = drive.Path("Source1/");
    QDir().mkpath(source);
    EXPECT_EQ(AuxLengthFile::Read(source, "a.wav"), 0.0) << "missing means unknown";

    ASSERT_TRUE(AuxLengthFile::Write(source, "a.wav", 83000));
    EXPECT_EQ(ReadAll(source + "AuxFileData/a.aux"), QByteArray("83000\r\n"));
    EXPECT_EQ(AuxLengthFile::Read(source, "a.wav"), 83000.0);
    // Hidden files are listed too, because a leftover whose name starts with a dot would otherwise
    // go unnoticed on Unix.
    EXPECT_TRUE(QDir(source + "AuxFileData").entryList(QDir::Hidden | QDir::Files).size() == 1)
        << "no temporary file left behind";

    // A rename never replaces another dictation's length file.
    WriteOldFile(source + "AuxFileData/b.aux", "500\r\n");
    EXPECT_FALSE(AuxLengthFile::Rename(source, "a.wav", "b.wav"));
    EXPECT_EQ(AuxLengthFile::Read(source, "b.wav"), 500.0);
    // This second rename can only succeed if the refused one left a.aux in place.
    EXPECT_TRUE(AuxLengthFile::Rename(source, "a.wav", "c.wav"));
    EXPECT_FALSE(Exists(source + "AuxFileData/a.aux"));
    EXPECT_EQ(AuxLengthFile::Read(source, "c.wav"), 83000.0);

    EXPECT_TRUE(AuxLengthFile::Delete(source, "c.wav"));
    EXPECT_FALSE(Exists(source + "AuxFileData/c.aux"));
    EXPECT_FALSE(AuxLengthFile::Delete(source, "c.wav"));
}

// A length file is written whole whether it is new, replaces one of other
// content, or its folder is still to be made; a folder in its place is no
// length file and stays.
TEST(AuxLengthFileTest, WriteMakesReplacesOrRefuses) {
    TempDrive drive;
    const QString source = drive.Path("Source1/");
    QDir().mkpath(source);
    ASSERT_TRUE(AuxLengthFile::Write(source, "first.wav", 2500)) << "no AuxFileData yet";
    EXPECT_EQ(ReadAll(source + "AuxFileData/first.aux"), QByteArray("2500\r\n"));
    // The old content is longer than the new on purpose: writing "7\r\n" over its start without
    // cutting the rest would leave "7\r\n456789\r\n".
    WriteOldFile(source + "AuxFileData/longer.aux", "123456789\r\n");
    ASSERT_TRUE(AuxLengthFile::Write(source, "longer.wav", 7));
    EXPECT_EQ(ReadAll(source + "AuxFileData/longer.aux"), QByteArray("7\r\n"));
    QDir().mkpath(source + "AuxFileData/folder.aux");
    EXPECT_FALSE(AuxLengthFile::Write(source, "folder.wav", 7));
    EXPECT_TRUE(QFileInfo(source + "AuxFileData/folder.aux").isDir());
    EXPECT_EQ(QDir(source + "AuxFileData").entryList(QDir::Files | QDir::Hidden),
              (QStringList{"first.aux", "longer.aux"}))
        << "no temporary file left behind";
}
