// The readers of the server's replies: which reply answers a command, and
// what a SIZE reply or a LIST line says of a file's size.
#include <gtest/gtest.h>

#include "platform/ftp/ftp_replies.h"

namespace velmora::test {
namespace {

using namespace velmora::ftp_replies;

TEST(FtpRepliesTest, TheLastReplyToTheLastCommandOfAVerbCounts) {
    struct Case {
        const char* what;
        const char* dialogue;
        const char* verb;
        const char* reply;
    } cases[] = {
        {"one answer", "> SIZE a.wav\n< 213 1000\r\n", "SIZE", "213 1000"},
        {"another verb's answer is not taken",
         "> MDTM a.wav\n< 213 20261215060102\n> SIZE a.wav\n< 550 No.\n", "SIZE", "550 No."},
        {"a verb that only begins the same", "> SIZES a.wav\n< 213 5\n", "SIZE", ""},
        {"a reply of several lines: its last", "> SIZE a.wav\n< 213-wait\n< 213 77\n", "SIZE",
         "213 77"},
        {"the later command unanswered", "> SIZE a.wav\n< 213 1000\n> SIZE b.wav\n", "SIZE", ""},
        {"the later command answered", "> SIZE a.wav\n< 213 1000\n> SIZE b.wav\n< 213 2000 \n",
         "SIZE", "213 2000"},
        {"no such command", "> PWD\n< 257 \"/\"\n", "SIZE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReplyTo(QByteArray(c.dialogue), c.verb), QByteArray(c.reply));
    }
}

TEST(FtpRepliesTest, OnlyA213WithDigitsIsASize) {
    struct Case {
        const char* reply;
        std::optional<qint64> size;
    } cases[] = {
        {"213 1000", 1000},
        {"213  1000 ", 1000},
        {"213 0", 0},
        {"213 abc", std::nullopt},
        {"213 ", std::nullopt},
        {"213 -5", std::nullopt},
        {"213 12a", std::nullopt},
        {"550 1000", std::nullopt},
        {"213 123456789012345678", 123456789012345678LL},
        {"213 1234567890123456789", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(SizeOfReply(c.reply), c.size);
    }
}

TEST(FtpRepliesTest, OnlyTheLineOfOneRegularFileGivesASize) {
    struct Case {
        const char* what;
        const char* body;
        std::optional<qint64> size;
    } cases[] = {
        {"a Unix line", "-rw-r--r-- 1 owner group 1000 Dec 15 06:01 a.wav\r\n", 1000},
        {"a DOS line", "12-15-26  06:01AM  2000 a.wav\r\n", 2000},
        {"after a total line", "total 8\r\n-rw-r--r-- 1 o g 3000 Dec 15 06:01 a.wav\r\n", 3000},
        {"a whole folder",
         "-rw-r--r-- 1 o g 1000 Dec 15 06:01 a.wav\r\n"
         "-rw-r--r-- 1 o g 2000 Dec 15 06:01 b.wav\r\n"
         "-rw-r--r-- 1 o g 3000 Dec 15 06:01 c.wav\r\n",
         std::nullopt},
        {"a DOS folder", "12-15-26  06:01AM  1000 a.wav\r\n12-15-26  06:02AM  2000 b.wav\r\n",
         std::nullopt},
        {"a link", "lrwxrwxrwx 1 o g 5 Dec 15 06:01 a.wav -> b.wav\r\n", std::nullopt},
        {"a folder", "drwxr-xr-x 2 o g 4096 Dec 15 06:01 a.wav\r\n", std::nullopt},
        {"a DOS folder line", "12-15-26  06:01AM  <DIR> a.wav\r\n", std::nullopt},
        {"an unreadable size", "-rw-r--r-- 1 o g 1k Dec 15 06:01 a.wav\r\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SizeOfListLine(QByteArray(c.body)), c.size);
    }
}

} // namespace
} // namespace velmora::test
