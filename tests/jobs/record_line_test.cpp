/*
 * These tests check how a record line is built from texts and appended to a file. Each item is
 * cleaned of line ends, put between quotes, joined with commas and encoded as Windows-1252, and
 * the line closes with CR LF. Appending may create the file, but neither a folder nor the target
 * of a link.
 */
#include "jobs/record_line.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::Exists;
using velmora::test::ReadAll;
using velmora::test::TempDrive;

namespace {

struct CleanCase {
    const char* text;
    const char* cleaned;
};

// CR and LF are replaced one for one, so a CR LF pair leaves two blanks. Quotes, commas and tabs
// pass through unchanged.
TEST(RecordLineTest, ItemsKeepQuotesAndLoseLineEnds) {
    const CleanCase cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"say \"hi\"", "say \"hi\""},
        {"a\r\nb", "a  b"},
        {"a\nb\rc", "a b c"},
        {"x\",\"x@evil", "x\",\"x@evil"},
        {"tab\tstays, comma too", "tab\tstays, comma too"},
    };
    for (const CleanCase& c : cases)
        EXPECT_EQ(CleanRecordItem(QString::fromUtf8(c.text)), QString::fromUtf8(c.cleaned))
            << c.text;
}

// A null text still takes its place as empty quotes, and a character without a Windows-1252 code
// becomes "?".
TEST(RecordLineTest, QuotedCommaSeparatedCp1252WithCrLf) {
    EXPECT_EQ(RecordLine({QStringLiteral("VM"), QString(), QStringLiteral("M\u00fcller \u20ac"),
                          QStringLiteral("\u65e5")}),
              QByteArray("\"VM\",\"\",\"M\xfcller \x80\",\"?\"\r\n"));
    EXPECT_EQ(RecordLine({QStringLiteral("a\"b\r\nc")}), QByteArray("\"a\"b  c\"\r\n"));
}

// The last separator of either kind decides, so "a/b\c" gives "c", and a path ending in a
// separator gives an empty name.
TEST(RecordLineTest, BaseNameAfterEitherSeparator) {
    const CleanCase cases[] = {
        {"name.wav", "name.wav"},
        {"/media/disk/name.wav", "name.wav"},
        {"c:\\Media\\name.wav", "name.wav"},
        {"../../x.wav", "x.wav"},
        {"a/b\\c", "c"},
        {"folder/", ""},
        {"", ""},
    };
    for (const CleanCase& c : cases)
        EXPECT_EQ(RecordBaseName(QString::fromUtf8(c.text)), QString::fromUtf8(c.cleaned))
            << c.text;
}

TEST(RecordLineTest, AppendCreatesTheFileAndAddsLines) {
    TempDrive drive;
    const QString path = drive.Path(QStringLiteral("r.txt"));
    ASSERT_TRUE(AppendRecordLine(path, "\"a\"\r\n"));
    ASSERT_TRUE(AppendRecordLine(path, "\"b\"\r\n"));
    EXPECT_EQ(ReadAll(path), QByteArray("\"a\"\r\n\"b\"\r\n"));
}

TEST(RecordLineTest, AppendNeverCreatesAFolder) {
    TempDrive drive;
    EXPECT_FALSE(AppendRecordLine(drive.Path(QStringLiteral("missing/r.txt")), "\"a\"\r\n"));
    EXPECT_FALSE(Exists(drive.Path(QStringLiteral("missing"))));
}

TEST(RecordLineTest, AppendDoesNotFollowALink) {
    TempDrive drive;
    const QString target = drive.Path(QStringLiteral("elsewhere.txt"));
    const QString link = drive.Path(QStringLiteral("r.txt"));
    // The link's target does not exist yet, so an append that followed the link would create it,
    // and the last check would fail.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(AppendRecordLine(link, "\"a\"\r\n"));
    EXPECT_FALSE(Exists(target));
}

} // namespace
