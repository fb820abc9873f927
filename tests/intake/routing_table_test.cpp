/*
 * Checks how a file name is matched to its routing row by its tail, how two queue names are
 * rewritten, which FTP folder names are accepted and how a button caption tells the connection
 * state. The expected tails are listed separately from the table under test and compared with it
 * by lookup and by count. The tests share no fixture, so their order does not matter.
 */
#include "intake/routing.h"

#include <gtest/gtest.h>

using velmora::FindRoutingRow;
using velmora::RoutingRow;

namespace {

struct TailRow {
    RoutingRow row;
    std::vector<const char*> tails;
};

// The table as the routing must know it, written out here on its own.
const std::vector<TailRow> kExpected = {
    {RoutingRow::Eu2Family, {".EU2", ".CU2", ".SU2"}},
    {RoutingRow::Ds2, {".DS2"}},
    {RoutingRow::Dss, {".DSS"}},
    {RoutingRow::AudioVideo, {".VOX", ".WAV", ".EW2", ".MP3", ".WMA", ".AVI", ".MOV", ".MP4",
                              ".WMV", ".VOB", ".AMR", ".3GP", ".3G2", ".M4V", ".MP1", ".MP2",
                              ".FLV", ".ASF", "DIVX", "MPEG", ".MID", "MIDI", ".MSV"}},
    {RoutingRow::M4a, {".M4A"}},
    {RoutingRow::Documents, {".DOC", "DOCX", ".WPD", ".TXT", ".RTF", ".PDF"}},
    {RoutingRow::FurtherDocuments,
     {".DOT", "DOTX", "DOCM", ".XPS", ".XML", ".ODT", ".WPS", ".HTM", "HTML", ".MHT", "MHTM",
      ".ZIP", ".JPG", ".BMP"}},
};

} // namespace

TEST(RoutingTable, EveryTailFindsItsRowInAnyCase) {
    size_t tails = 0;
    for (const TailRow& r : kExpected) {
        for (const char* tail : r.tails) {
            ++tails;
            const QString upper = QStringLiteral("name") + tail;
            EXPECT_EQ(FindRoutingRow(upper), r.row) << tail;
            EXPECT_EQ(FindRoutingRow(upper.toLower()), r.row) << tail;
        }
    }
    // A lookup shows a missing or misplaced tail, but an extra one shows only in the total, so a
    // tail added to the routing table must be added to kExpected too.
    size_t tableTails = 0;
    for (const auto& r : velmora::RoutingExtensionTable())
        tableTails += r.tails.size();
    EXPECT_EQ(tableTails, tails); // nothing more in the table than the rows above
}

// The dot counts as one of the four: "page.htm" gives .HTM but "page.html" gives HTML, so each
// spelling needs its own entry.
TEST(RoutingTable, KeyIsTheLastFourCharactersOrTheWholeShortName) {
    struct Case {
        const char* name;
        const char* tail;
        RoutingRow row;
    };
    const Case cases[] = {
        {"memo.wav", ".WAV", RoutingRow::AudioVideo},
        {"film.divx", "DIVX", RoutingRow::AudioVideo},
        {"fdivx", "DIVX", RoutingRow::AudioVideo}, // no dot needed for four-letter tails
        {"wav", "WAV", RoutingRow::Other},         // shorter than four: whole name
        {"ab", "AB", RoutingRow::Other},
        {"readme", "ADME", RoutingRow::Other},
        {"x.ds", "X.DS", RoutingRow::Other},
        {"archive.tar.gz", "R.GZ", RoutingRow::Other},
        {"talk.M4v", ".M4V", RoutingRow::AudioVideo},
        {"talk.M4A", ".M4A", RoutingRow::M4a},
        {"page.htm", ".HTM", RoutingRow::FurtherDocuments},
        {"page.html", "HTML", RoutingRow::FurtherDocuments},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(velmora::RoutingTail(c.name), c.tail) << c.name;
        EXPECT_EQ(FindRoutingRow(c.name), c.row) << c.name;
    }
}

// Only the last characters change and the rest keeps its case: "x.M4A" becomes "x.M4v", with the
// capital M kept.
TEST(RoutingTable, RenamesOfRowsOneAndFive) {
    EXPECT_EQ(velmora::Eu2QueueName("memo.cU2"), "memo.eU2");
    EXPECT_EQ(velmora::Eu2QueueName("memo.SU2"), "memo.eU2");
    EXPECT_EQ(velmora::Eu2QueueName(".SU2"), ".eU2");
    EXPECT_EQ(velmora::M4vName("x.m4a"), "x.m4v");
    EXPECT_EQ(velmora::M4vName("x.M4A"), "x.M4v");
}

// A single dot inside a name is accepted, and so is the empty name; a leading dot, two dots in a
// row or either slash is refused.
TEST(RoutingTable, FtpFolderNamesThatStayOneFolder) {
    for (const char* ok : {"Clinic A", "Dr. Smith", "a.b", "", "x-y_z"})
        EXPECT_TRUE(velmora::IsSafeFtpFolderName(ok)) << ok;
    for (const char* bad : {"..", "../x", "a/b", "a\\b", ".hidden", "x..y", "/abs", "\\\\server"})
        EXPECT_FALSE(velmora::IsSafeFtpFolderName(bad)) << bad;
}

// An ampersand in a Qt caption marks the shortcut letter, so it must not affect the comparison
// wherever it stands.
TEST(RoutingTable, ConnectionIsOpenWhileTheButtonOffersDisconnect) {
    EXPECT_TRUE(velmora::IsFtpConnectionOpen("Disconnect"));
    EXPECT_TRUE(velmora::IsFtpConnectionOpen("Disconnec&t"));
    EXPECT_FALSE(velmora::IsFtpConnectionOpen("Connect"));
    EXPECT_FALSE(velmora::IsFtpConnectionOpen("C&onnect"));
    EXPECT_FALSE(velmora::IsFtpConnectionOpen(""));
}
