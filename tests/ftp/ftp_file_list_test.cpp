/*
 * Pins the texts and orders that the FTP list functions give: how a raw listing becomes names, how
 * names become list rows with or without a size in front, and how a row is turned back into its
 * file name. It also covers the filter and sort applied to rows, the size total, the reworded
 * status lines, the byte counter and the staging names. Nothing here opens a connection, and the
 * cases share no state. Most tests run a table of inputs and expected results, printing the input
 * on failure so that the broken row can be told from the others.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_transfer.h"

namespace velmora::test {
namespace {

// A line may end in CR LF or in LF alone, blank lines give no names, and the last line counts even
// without an ending. Blanks inside a name are kept, so a name is the whole line and not a column
// of it.
TEST(FtpFileListTest, ListingsSplitIntoNames) {
    struct Case {
        const char* listing;
        QStringList names;
    } cases[] = {
        {"a.wav\r\nb.dss\r\n", {"a.wav", "b.dss"}},
        {"a.wav\nb.dss\n", {"a.wav", "b.dss"}},
        {"a.wav\r\nb.dss", {"a.wav", "b.dss"}},
        {"a.wav\r\n\r\n\nb.dss\r\n\r\n", {"a.wav", "b.dss"}},
        {"one name with blanks.wav", {"one name with blanks.wav"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFtpNameList(QString::fromLatin1(c.listing)), c.names) << c.listing;
    // No cap on the listing's length.
    QString big;
    for (int i = 0; i < 5000; ++i)
        big += QStringLiteral("dictation number %1.wav\r\n").arg(i);
    // The 5000 lines come to 133,890 characters, well past what a 16-bit length could hold, so a
    // cap near that size would lose names.
    ASSERT_GT(big.size(), 65000);
    EXPECT_EQ(ParseFtpNameList(big).size(), 5000);
}

// Sizes are shown in units of 1,000,000 bytes with two decimals, which are dropped when the
// rounded value is whole: 3000000 gives "3", but 12300000 gives "12.30". Ties go to the even
// digit, so 1225000 (1.225) gives "1.22" while 1235000 (1.235) gives "1.24". An absent, zero or
// negative size gives "0.00", whereas 4000 bytes round to nothing and give "0". Rounding comes
// before the test for a whole value: 999999999 becomes "1000".
TEST(FtpFileListTest, SizeTexts) {
    struct Case {
        std::optional<qint64> bytes;
        const char* text;
    } cases[] = {
        {std::nullopt, "0.00"}, {0, "0.00"},         {-5, "0.00"},      {4000, "0"},
        {500000, "0.50"},       {1234567, "1.23"},   {3000000, "3"},    {12300000, "12.30"},
        {1225000, "1.22"},      {1235000, "1.24"},   {1215000, "1.22"}, {5000, "0"},
        {15000, "0.02"},        {999999999, "1000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpSizeText(c.bytes), QLatin1String(c.text)) << c.bytes.value_or(-1);
    EXPECT_EQ(FtpListItemText(QStringLiteral("a b.wav"), true, 500000),
              QStringLiteral("[0.50 MB] a b.wav"));
    EXPECT_EQ(FtpListItemText(QStringLiteral("a b.wav"), false, 500000), QStringLiteral("a b.wav"));
}

// Only the first bracketed part is taken off, and only when sizes are shown. "[0 MB] [1] a.wav"
// therefore gives "[1] a.wav", and brackets in the file's own name survive. With sizes off, the
// row is the name, even where it begins like a size.
TEST(FtpFileListTest, ItemsGiveTheirFileNames) {
    struct Case {
        const char* item;
        bool withSize;
        const char* name;
    } cases[] = {
        {"[1.23 MB] one two.wav", true, "one two.wav"},
        {"[0 MB] [1] a.wav", true, "[1] a.wav"},
        {"[0 MB] a]b.wav", true, "a]b.wav"},
        {"one two.wav", true, "one two.wav"},
        {"one two.wav", false, "one two.wav"},
        {"[1] a.wav", false, "[1] a.wav"},
        {"a]b.wav", false, "a]b.wav"},
        {"[1.23 MB] x.wav", false, "[1.23 MB] x.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpItemFileName(QString::fromLatin1(c.item), c.withSize),
                  QString::fromLatin1(c.name))
            << c.item << " " << c.withSize;
}

// Extensions match whatever their case, but the priority mark "P_" and the filter's own label must
// match exactly: "p_" is no priority file, and "all files" lists nothing. A label that is not
// known lists nothing either, rather than everything. Some filters take more than the extension
// they name: WAV also lists ew2, and DSS also lists ds2.
TEST(FtpFileListTest, FileTypeFilter) {
    struct Case {
        const char* filter;
        const char* text;
        bool listed;
    } cases[] = {
        {"ALL FILES", "anything", true},
        {"PRIORITY FILES", "0001 0 A 1 1 1 2026 9 5 7 12 0 3 R 0 P_.wav", true},
        {"PRIORITY FILES", "0001 0 A 1 1 1 2026 9 5 7 12 0 3 R 0 p_.wav", false},
        {"PRIORITY FILES", "[0.50 MB] x P_y.wav", true},
        {"WAV FILES", "a.WAV", true},
        {"WAV FILES", "a.eW2", true},
        {"WAV FILES", "a.ew2", true},
        {"WAV FILES", "a.mp3", false},
        {"MP3 FILES", "a.Mp3", true},
        {"WMA FILES", "a.wma", true},
        {"DSS FILES", "a.DSS", true},
        {"DSS FILES", "a.ds2", true},
        {"DOCUMENT FILES", "letter.DOCX", true},
        {"DOCUMENT FILES", "letter.Pdf", true},
        {"DOCUMENT FILES", "letter.doc", true},
        {"DOCUMENT FILES", "letter.rtf", true},
        {"DOCUMENT FILES", "notes.md", false},
        {"DOCUMENT FILES", "a.wav", false},
        {"all files", "anything", false},
        {"OTHER", "anything", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesFtpFileTypeFilter(QLatin1String(c.filter), QLatin1String(c.text)), c.listed)
            << c.filter << " / " << c.text;
}

// The mark "P_" counts anywhere in the row, so "m P_.wav" comes before "a.wav". "c p_.wav" stays
// among the ordinary rows, because the mark is compared with case although the sort is not.
TEST(FtpFileListTest, PriorityRowsComeFirst) {
    const QStringList sorted = SortedPriorityFirst(
        {QStringLiteral("b.wav"), QStringLiteral("z P_.wav"), QStringLiteral("a.wav"),
         QStringLiteral("c p_.wav"), QStringLiteral("m P_.wav")});
    EXPECT_EQ(sorted, (QStringList{"m P_.wav", "z P_.wav", "a.wav", "b.wav", "c p_.wav"}));
}

// The order is that of a comparison without regard to case, equal texts
// keeping their order, whatever the letters: the sort folds each text once.
TEST(FtpFileListTest, TheOrderIsTheCaseBlindComparisonsOrder) {
    // The pairs that differ only in case stand in both orders, so a sort that swapped ties would
    // be seen. Sharp s, the sigma forms and letters stored as surrogate pairs are where folding a
    // whole text could part from Qt's own comparison.
    const QStringList texts = {QStringLiteral("B.wav"),
                               QStringLiteral("a.wav"),
                               QStringLiteral("A.wav"),
                               QStringLiteral("\u00c9t\u00e9.wav"),
                               QStringLiteral("\u00e9t\u00e9.wav"),
                               QStringLiteral("stra\u00dfe.wav"),
                               QStringLiteral("STRASSE.wav"),
                               QStringLiteral("\u03a3\u03bf\u03c6.wav"),
                               QStringLiteral("\u03c3\u03bf\u03c6.wav"),
                               QStringLiteral("\U00010400.wav"),
                               QStringLiteral("\U00010428.wav"),
                               QStringLiteral("\uffff.wav"),
                               QStringLiteral("[1 MB] x P_.wav"),
                               QStringLiteral("[1 MB] X P_.wav"),
                               QStringLiteral("x\u03c3.wav"),
                               QStringLiteral("x\u03c2.wav"),
                               QStringLiteral("a"),
                               QStringLiteral("a.wav P_"),
                               QStringLiteral(""),
                               QStringLiteral("_a.wav")};
    QStringList expected = texts;
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Partitioning after the sort, and stably, leaves both groups in sorted order. The other way
    // round, the sort would mix the priority rows back in.
    std::stable_partition(expected.begin(), expected.end(), IsPriorityFtpItem);
    const QStringList sorted = SortedPriorityFirst(texts);
    // Joined into one text, the two orders compare letter by letter, case included, and a failure
    // prints both in full.
    EXPECT_EQ(sorted.join(u'|').toStdString(), expected.join(u'|').toStdString());
    EXPECT_TRUE(IsSortedPriorityFirst(sorted));
    EXPECT_FALSE(IsSortedPriorityFirst(texts));
    // These two are in alphabetical order, yet an ordinary row before a priority row makes the
    // list unsorted.
    EXPECT_FALSE(IsSortedPriorityFirst({QStringLiteral("a.wav"), QStringLiteral("b P_.wav")}));
    // Neighbours equal but for case count as sorted.
    EXPECT_TRUE(IsSortedPriorityFirst(
        {QStringLiteral("b P_.wav"), QStringLiteral("A.wav"), QStringLiteral("a.wav")}));
    EXPECT_TRUE(IsSortedPriorityFirst({}));

    // Made a slice at a time (runs sorted, then merged pairwise), the order
    // is the same, ties included.
    for (const qsizetype rowsPerStep : {1, 2, 3, 7, 19, 20, 64}) {
        PriorityFirstSort sliced(rowsPerStep);
        // Adding the list twice puts ties into different runs: "a.wav", "A.wav", "a.wav", "A.wav"
        // must come out in just that order, which holds only if the merge takes the earlier run
        // first on a tie.
        for (const QString& text : texts + texts)
            sliced.Add(text);
        // Counting starts at 1 because the call that returns true, and so ends the loop, is a step
        // too.
        int steps = 1;
        while (!sliced.Step())
            ++steps;
        EXPECT_EQ(sliced.Sorted(), SortedPriorityFirst(texts + texts)) << rowsPerStep;
        // There are 40 rows, so each limit below 40 must need more than one step. A limit of 64
        // can hold them all, and nothing is asked of its step count.
        if (rowsPerStep < 40) EXPECT_GT(steps, 1) << rowsPerStep;
    }
}

// The total is read back from the rows' own text, so it adds rounded figures. A row without a
// bracket adds nothing, but "x]b", which has a bracket and no number, empties the whole total even
// after a good row. A total of zero also gives an empty text. Whole totals lose their decimals:
// 1.50 and 1.50 give "3".
TEST(FtpFileListTest, MegabyteTotals) {
    struct Case {
        QStringList rows;
        const char* total;
    } cases[] = {
        {{"[1.50 MB] a", "[2.00 MB] b", "c"}, "  [3.50 MB]"},
        {{"[1.50 MB] a", "[1.50 MB] b"}, "  [3 MB]"},
        {{"a", "b"}, ""},
        {{"[3.25 MB] a"}, "  [3.25 MB]"},
        {{"[12.5 MB] a"}, "  [12.50 MB]"},
        {{"[0.50 MB] a"}, "  [0.50 MB]"},
        {{"[0.05 MB] a"}, "  [0.05 MB]"},
        {{"[0.01 MB] a", "[0.02 MB] b"}, "  [0.03 MB]"},
        {{"[0.00 MB] a"}, ""},
        {{"[1.00 MB] a", "x]b"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SumFtpListMegabytes(c.rows), QLatin1String(c.total))
            << c.rows.join('|').toStdString();
    // Any number of rows.
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QStringLiteral("[1 MB] file %1").arg(i);
    EXPECT_EQ(SumFtpListMegabytes(many), QStringLiteral("  [300 MB]"));
}

// The known messages are matched from their start, with the leading blank and the case counting,
// and whatever follows is dropped: the version with a full stop gives the same text. Anything else
// passes through unchanged.
TEST(FtpFileListTest, StatusRewording) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {" Socket address not available", " CHECK SETTINGS: socket address not available"},
        {" Cannot find PASV port", " FTP CONNECTION TIMED-OUT: can not find PASV port"},
        {" Cannot find PASV port.", " FTP CONNECTION TIMED-OUT: can not find PASV port"},
        {" cannot find PASV port", " cannot find PASV port"},
        {" Cannot reach network (unknown server).", " CHECK SETTINGS: can not reach network"},
        {"Cannot reach network", "Cannot reach network"},
        {" CONNECTED", " CONNECTED"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewordFtpStatus(QLatin1String(c.text)), QLatin1String(c.shown)) << c.text;
}

// The percentage is both read and written by the call, so the caller must keep it between calls.
// With a total of 0 it stays at 7, and the text has a leading blank, no digit grouping and no
// percentage.
TEST(FtpFileListTest, ByteCounts) {
    qint64 percent = 7;
    EXPECT_EQ(FtpByteCountText(1234, 0, percent), QStringLiteral(" 1234 bytes"));
    EXPECT_EQ(percent, 7);
    // The percentage is cut, not rounded: 999 of 2000 is 49.95 and shows 49.
    EXPECT_EQ(FtpByteCountText(999, 2000, percent), QStringLiteral("999 bytes  49%"));
    EXPECT_EQ(FtpByteCountText(1000, 2000, percent), QStringLiteral("1,000 bytes  50%"));
    EXPECT_EQ(FtpByteCountText(1234567, 2743400, percent), QStringLiteral("1,234,567 bytes  45%"));
    EXPECT_EQ(FtpByteCountText(1234567890, 1234567800, percent),
              QStringLiteral("1,234,567,890 bytes  100%"));
    // Under 50 bytes the percentage keeps its last value.
    percent = 12;
    // A quarter has arrived here, yet the 12 set above is shown and not 25.
    EXPECT_EQ(FtpByteCountText(10, 40, percent), QStringLiteral("10 bytes  12%"));
}

// Staging names live in the queue folder's staging folder only.
TEST(FtpFileListTest, StagingNamesAreInTheirOwnFolderAndFit) {
    EXPECT_EQ(FtpStagingName(QStringLiteral("a.wav"), QStringLiteral("abc123")),
              QStringLiteral("a.wav.part-abc123"));
    EXPECT_EQ(FtpStagingFolder(QStringLiteral("/q/FtpQueue/")),
              QStringLiteral("/q/FtpQueue/.staging"));
    EXPECT_EQ(FtpStagingFolder(QStringLiteral("/q/FtpQueue")),
              QStringLiteral("/q/FtpQueue/.staging"));
    // The suffix ".part-abc123" adds 12 characters, so 250 would become 262, past the 255 bytes
    // that common file systems allow a name. The name must be shortened and still be recognised as
    // a staging name.
    const QString staging = FtpStagingName(QString(250, u'x'), QStringLiteral("abc123"));
    EXPECT_TRUE(IsFtpStagingName(staging));
    EXPECT_LE(staging.toUtf8().size(), 255);
}

} // namespace
} // namespace velmora::test
