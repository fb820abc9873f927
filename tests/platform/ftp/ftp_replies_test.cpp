// The readers of the server's replies: which reply answers a command, and
// what a SIZE reply or a LIST line says of a file's size.
#include <gtest/gtest.h>

#include "platform/ftp/ftp_replies.h"

namespace velmora::test {
namespace {

using namespace velmora::ftp_replies;

// Each case hands ReplyTo a log of the control connection and names the verb whose answer is
// wanted. An answer belongs to the command above it, so a 213 under MDTM must not be read as a
// SIZE, and a 213 for a.wav must not be returned once SIZE b.wav has been sent and is still
// waiting: it would give the wrong file's size.
TEST(FtpRepliesTest, TheLastReplyToTheLastCommandOfAVerbCounts) {
    // In the dialogue a line sent starts with "> " and a line received with "< ". Line ends are LF
    // in some cases and CR LF in others, and both have to be accepted.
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
        {"a command without an argument, its line ended by CR LF",
         "> PWD\r\n< 257 \"/in\" is the current directory.\r\n", "PWD",
         "257 \"/in\" is the current directory."},
    };
    for (const Case& c : cases) {
        // The cases share one EXPECT line, so the trace is what tells in a failure which of them
        // it was.
        SCOPED_TRACE(c.what);
        // The reply comes back without its marker, line end or trailing blank: "< 213 2000 " gives
        // "213 2000".
        EXPECT_EQ(ReplyTo(QByteArray(c.dialogue), c.verb), QByteArray(c.reply));
    }
}

// The folder a 257 reply names: between its first quote and the next one
// that is not doubled.
TEST(FtpRepliesTest, APwdReplyNamesTheFolderBetweenItsQuotes) {
    // A doubled quote stands for one quote inside the name, so /a ""b"" c is read as /a "b" c. A
    // reply whose quote is never closed, one with no quotes and one with a code other than 257
    // name no folder, even if a quoted path follows the code.
    struct Case {
        const char* reply;
        const char* path;
    } cases[] = {
        {"257 \"/\" is the current directory.", "/"},
        {"257 \"/in/old\"", "/in/old"},
        {"257 \"/a \"\"b\"\" c\" is current", "/a \"b\" c"},
        {"257 \"/unclosed", ""},
        {"257 /no/quotes", ""},
        {"550 \"/in\" refused", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(PathOfReply(c.reply), QByteArray(c.path));
    }
}

// Blanks around the number are allowed, but a sign, a letter after the digits or another reply
// code is not. The last two numbers mark the length limit: 18 digits are read, 19 are refused even
// though 1234567890123456789 would still fit a qint64.
TEST(FtpRepliesTest, OnlyA213WithDigitsIsASize) {
    struct Case {
        const char* reply;
        // The optional keeps an empty file apart from an unknown size: "213 0" gives 0, "213 abc"
        // gives no value.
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

// The body is what LIST sent for one name. Some servers answer with a whole folder instead, and
// with two or more file lines nothing says which size is meant, so none is given. A "total" line
// does not count as an entry. The 5 in the link's line is the length of its target's name,
// "b.wav", and not the size of a sound file.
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

// The entries of a listing with facts: MLSD and MLST lines, and LIST lines
// of the Unix and the DOS form. Only a regular file counts as a file; the
// time is kept with its kind; a name keeps its blanks.
TEST(FtpRepliesTest, ListingLinesGiveTheEntriesOfFiles) {
    struct Case {
        const char* what;
        // Chooses the reader: true for MlsxEntry, false for ListLineEntry.
        bool mlsx;
        const char* line;
        // The two are independent: folders and links are parsed, but with file false. Only a line
        // without a name and the "total" line give no entry here.
        bool parsed, file;
        // A size alone does not mark a file: the Unix folder keeps its 4096 and the link its 5. An
        // unreadable size such as "1k" leaves the entry valid and only the size empty.
        std::optional<qint64> size;
        // The prefix tells the kind of time, "modify=" for a fact and "list=" for the date columns
        // of a LIST line, so the two forms are never equal by accident. Runs of blanks in a listed
        // date shrink to one: "Dec 15  2025" becomes "list=Dec 15 2025".
        const char* time;
        // Exactly one blank separates the name from what precedes it; a further one belongs to the
        // name, so "size=7;  lead.wav" names " lead.wav". A semicolon after that separator is part
        // of the name too, as in "a b;c.wav".
        const char* name;
    } cases[] = {
        {"an MLSD file", true, "type=file;size=1000;modify=20261215060102; a.wav\r\n", true, true,
         1000, "modify=20261215060102", "a.wav"},
        {"facts in capitals, a name with blanks and ;", true,
         "Type=File;Size=7;Modify=20261215060102.5;perm=r; a b;c.wav", true, true, 7,
         "modify=20261215060102.5", "a b;c.wav"},
        {"a leading blank kept", true, "type=file;size=7;  lead.wav", true, true, 7, "",
         " lead.wav"},
        {"an MLSD folder", true, "type=dir;modify=20261215060102; sub", true, false, std::nullopt,
         "modify=20261215060102", "sub"},
        {"the folder itself", true, "type=cdir; .", true, false, std::nullopt, "", "."},
        {"a link", true, "type=OS.unix=slink:/x;size=1; l.wav", true, false, 1, "", "l.wav"},
        {"no type", true, "size=5; n.wav", true, true, 5, "", "n.wav"},
        {"an unreadable size", true, "type=file;size=1k; a.wav", true, true, std::nullopt, "",
         "a.wav"},
        {"no name", true, "type=file;size=5;", false, false, std::nullopt, "", ""},
        {"a Unix file", false, "-rw-r--r--   1 owner group     1000 Dec 15 06:01 a.wav\r\n", true,
         true, 1000, "list=Dec 15 06:01", "a.wav"},
        {"a Unix file, an old one", false, "-rw-r--r-- 1 o g 1000 Dec 15  2025 a b.wav", true, true,
         1000, "list=Dec 15 2025", "a b.wav"},
        {"a Unix name with a leading blank", false, "-rw-r--r-- 1 o g 9 Dec 15 06:01  lead.wav",
         true, true, 9, "list=Dec 15 06:01", " lead.wav"},
        {"a Unix folder", false, "drwxr-xr-x 2 o g 4096 Dec 15 06:01 sub", true, false, 4096,
         "list=Dec 15 06:01", "sub"},
        {"a Unix link", false, "lrwxrwxrwx 1 o g 5 Dec 15 06:01 l.wav -> b.wav", true, false, 5,
         "list=Dec 15 06:01", "l.wav"},
        {"a Unix link whose name shows an arrow", false,
         "lrwxrwxrwx 1 o g 5 Dec 15 06:01 a -> b.wav -> c.wav", true, false, 5, "list=Dec 15 06:01",
         "a"},
        {"a DOS file", false, "12-15-26  06:01AM       2000 a.wav", true, true, 2000,
         "list=12-15-26 06:01AM", "a.wav"},
        {"a DOS folder", false, "12-15-26  06:01AM       <DIR>          sub", true, false,
         std::nullopt, "list=12-15-26 06:01AM", "sub"},
        {"a total line", false, "total 8", false, false, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers return the same type, so one set of checks serves the two forms.
        const std::optional<ListedEntry> entry = c.mlsx ? MlsxEntry(c.line) : ListLineEntry(c.line);
        ASSERT_EQ(entry.has_value(), c.parsed);
        // Reached without an entry only where none was expected; the assertion above has already
        // ended the test otherwise.
        if (!entry) continue;
        EXPECT_EQ(entry->file, c.file);
        EXPECT_EQ(entry->size, c.size);
        EXPECT_EQ(entry->time, QString::fromLatin1(c.time));
        EXPECT_EQ(entry->name, QByteArray(c.name));
    }
    // A link's line stands for each name before one of its arrows.
    const std::optional<ListedEntry> link =
        ListLineEntry("lrwxrwxrwx 1 o g 5 Dec 15 06:01 a -> b.wav -> c.wav");
    ASSERT_TRUE(link);
    // With two arrows the line can mean a link "a" to "b.wav -> c.wav" or a link "a -> b.wav" to
    // "c.wav". The text cannot settle it, so both names are offered, the shortest first.
    EXPECT_EQ(LinkNames(*link), (QList<QByteArray>{"a", "a -> b.wav"}));
    // In the line of a regular file the arrow is simply part of the name, so there are no link
    // names to offer.
    EXPECT_TRUE(LinkNames(*ListLineEntry("-rw-r--r-- 1 o g 9 Dec 15 06:01 a -> b.wav")).isEmpty());
    // MLST's answer: the facts line of its reply.
    const std::optional<ListedEntry> mlst =
        MlstEntry("> SIZE a.wav\n< 213 1000\n> MLST /in/a.wav\n< 250-Listing /in/a.wav\n"
                  "<  type=file;size=1000;modify=20261215060102; /in/a.wav\n< 250 End.\n");
    // The facts stand on the indented line between the opening "250-" and the closing "250 ". The
    // earlier SIZE exchange in the same log must be passed over.
    ASSERT_TRUE(mlst);
    EXPECT_EQ(mlst->size, std::optional<qint64>(1000));
    // The time appears in the facts line alone, whereas the size also stands in the 213 reply, so
    // this check shows which line was read.
    EXPECT_EQ(mlst->time, QStringLiteral("modify=20261215060102"));
    EXPECT_FALSE(MlstEntry("> MLST /in/a.wav\n< 550 No such file.\n"));
}

} // namespace
} // namespace velmora::test
