// One file at a time through each routine: where it ends on disk.
#include "routing_fixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

struct Place {
    const char* name;
    // The content matters for the DSS rows: an empty "empty.DSS" is quarantined, while "full.dss"
    // with some bytes goes on to DssQueue. Elsewhere "x" only has to arrive unchanged.
    QByteArray data;
    // Letter case counts, since the path is compared exactly. "talk.M4A" becomes "talk.M4v" but
    // "talk.m4a" becomes "talk.m4v", so the new extension keeps the case of its first letter,
    // while "memo.cu2" and "Memo.EU2" both end in "eU2".
    const char* expected; // relative to the program folder
    // Must not be null: the tests read its first character to tell whether a box is expected.
    const char* box;      // title of the one box expected, or ""
};

const char* kDs2Box = "Velmora - DS2 File";
const char* kDssBox = "Velmora - Zero Length DSS File";

// Names that fit no known kind, such as "readme", "ab" or "data.bin", land in Files/InQueue beside
// the playable files, so here a bare "wav" ends up where "talk.wav" does.
const Place kFtpPlaces[] = {
    {"memo.SU2", "x", "Files/PendingProcessing/eU2Queue/memo.eU2", ""},
    {"memo.cu2", "x", "Files/PendingProcessing/eU2Queue/memo.eU2", ""},
    {"Memo.EU2", "x", "Files/PendingProcessing/eU2Queue/Memo.eU2", ""},
    {"rec.DS2", "x", "Files/InQueue/UnplayableDS2/rec.DS2", kDs2Box},
    {"rec.ds2", "x", "Files/InQueue/UnplayableDS2/rec.ds2", kDs2Box},
    {"empty.DSS", "", "Files/InQueue/UnplayableDSS/empty.DSS", kDssBox},
    {"full.dss", "dss data", "Files/PendingProcessing/DssQueue/full.dss", ""},
    {"talk.wav", "x", "Files/InQueue/talk.wav", ""},
    {"clip.Mp4", "x", "Files/InQueue/clip.Mp4", ""},
    {"movie.DivX", "x", "Files/InQueue/movie.DivX", ""},
    {"tune.MIDI", "x", "Files/InQueue/tune.MIDI", ""},
    {"talk.M4A", "x", "Files/InQueue/talk.M4v", ""},
    {"talk.m4a", "x", "Files/InQueue/talk.m4v", ""},
    {"talk.M4v", "x", "Files/InQueue/talk.M4v", ""},
    {"letter.docx", "x", "Files/Documents/Clinic A/letter.docx", ""},
    {"note.TXT", "x", "Files/Documents/Clinic A/note.TXT", ""},
    {"scan.jpg", "x", "Files/Documents/Clinic A/scan.jpg", ""},
    {"page.HTML", "x", "Files/Documents/Clinic A/page.HTML", ""},
    {"readme", "x", "Files/InQueue/readme", ""},
    {"ab", "x", "Files/InQueue/ab", ""},
    {"wav", "x", "Files/InQueue/wav", ""},
    {"data.bin", "x", "Files/InQueue/data.bin", ""},
};

// The source folder is Files/InQueue itself, so a playable file stays put or is renamed in place.
// Unlike the FTP rows, "scan.jpg" and "page.HTML" do not count as documents here, and a bare "wav"
// without a dot is set aside although "talk.wav" stays.
const Place kSortPlaces[] = {
    {"memo.SU2", "x", "Files/PendingProcessing/eU2Queue/memo.eU2", ""},
    {"memo.cU2", "x", "Files/PendingProcessing/eU2Queue/memo.eU2", ""},
    {"rec.DS2", "x", "Files/InQueue/UnplayableDS2/rec.DS2", kDs2Box},
    {"empty.dss", "", "Files/InQueue/UnplayableDSS/empty.dss", kDssBox},
    {"full.DSS", "dss data", "Files/PendingProcessing/DssQueue/full.DSS", ""},
    {"talk.wav", "x", "Files/InQueue/talk.wav", ""},
    {"clip.MPEG", "x", "Files/InQueue/clip.MPEG", ""},
    {"talk.M4A", "x", "Files/InQueue/talk.M4v", ""},
    {"talk.m4a", "x", "Files/InQueue/talk.m4v", ""},
    {"letter.docx", "x", "Files/Documents/InQueue/letter.docx", ""},
    {"note.pdf", "x", "Files/Documents/InQueue/note.pdf", ""},
    {"scan.jpg", "x", "Files/InQueue/NonAudioVideoFiles/scan.jpg", ""},
    {"page.HTML", "x", "Files/InQueue/NonAudioVideoFiles/page.HTML", ""},
    {"readme", "x", "Files/InQueue/NonAudioVideoFiles/readme", ""},
    {"ab", "x", "Files/InQueue/NonAudioVideoFiles/ab", ""},
    {"wav", "x", "Files/InQueue/NonAudioVideoFiles/wav", ""},
};

// The documents routine moves documents only; anything else ends the pass
// and stays queued.
const Place kDocumentPlaces[] = {
    {"letter.docx", "x", "Files/Documents/Clinic A/letter.docx", ""},
    {"note.RTF", "x", "Files/Documents/Clinic A/note.RTF", ""},
    {"scan.JPG", "x", "Files/Documents/Clinic A/scan.JPG", ""},
    {"book.zip", "x", "Files/Documents/Clinic A/book.zip", ""},
    {"talk.wav", "x", "Files/PendingProcessing/FtpQueue/talk.wav", ""},
    {"rec.DS2", "x", "Files/PendingProcessing/FtpQueue/rec.DS2", ""},
    {"memo.SU2", "x", "Files/PendingProcessing/FtpQueue/memo.SU2", ""},
    {"talk.M4A", "x", "Files/PendingProcessing/FtpQueue/talk.M4A", ""},
    {"readme", "x", "Files/PendingProcessing/FtpQueue/readme", ""},
};

// Takes every file found after the run, so a copy left behind at the origin fails the row just as
// a wrong destination does.
void ExpectOnlyFile(const QMap<QString, QByteArray>& files, const Place& p) {
    EXPECT_EQ(files.keys(), QStringList{p.expected}) << p.name;
    // For an empty file this line alone proves nothing, because value() also gives an empty array
    // for a missing key; the key check above covers that case.
    EXPECT_EQ(files.value(p.expected), p.data) << p.name;
}

} // namespace

TEST_F(RoutingTest, FtpQueueFilesGoToTheirPlaces) {
    for (const Place& p : kFtpPlaces) {
        // Rows share target names: "memo.SU2" and "memo.cu2" both become "memo.eU2". Without a
        // clean tree the second would meet the first one's file.
        QDir(P("Files")).removeRecursively();
        QDir().mkpath(run.ActiveSourceFolder);
        QDir().mkpath(run.DssQueueFolder);
        QDir().mkpath(run.FtpQueueFolder);
        // Boxes and label changes add up over passes, so both recorders start afresh for each row;
        // the exact counts below depend on it.
        dialogs = ScriptedDialogs();
        feedback = RecordingFeedback();
        Queue(p.name, p.data);

        Routing().RouteFtpQueueFiles();

        ExpectOnlyFile(AllFiles(), p);
        // Compares the whole list of titles, so an unexpected box fails a row with "" and a
        // repeated one fails a quarantine row.
        EXPECT_EQ(Titles(), *p.box ? QStringList{p.box} : QStringList{}) << p.name;
        EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Green) << p.name;
        EXPECT_TRUE(feedback.LabelsHidden()) << p.name;
        EXPECT_EQ(feedback.labelChanges.size(), 4) << p.name; // shown, then hidden
    }
}

TEST_F(RoutingTest, SourceFolderFilesGoToTheirPlaces) {
    for (const Place& p : kSortPlaces) {
        QDir(P("Files")).removeRecursively();
        QDir().mkpath(run.ActiveSourceFolder);
        QDir().mkpath(run.DssQueueFolder);
        dialogs = ScriptedDialogs();
        feedback = RecordingFeedback();
        Source(p.name, p.data);

        Routing().SortInQueueFiles();

        ExpectOnlyFile(AllFiles(), p);
        EXPECT_EQ(Titles(), *p.box ? QStringList{p.box} : QStringList{}) << p.name;
        // A sort that can read its folder touches neither lights nor labels, even when it shows a
        // quarantine box.
        EXPECT_TRUE(feedback.lights.isEmpty()) << p.name;
        EXPECT_TRUE(feedback.labelChanges.isEmpty()) << p.name;
    }
}

TEST_F(RoutingTest, FtpQueueDocumentsGoToTheFtpFoldersDocuments) {
    for (const Place& p : kDocumentPlaces) {
        QDir(P("Files")).removeRecursively();
        // Only the queue is made again; the documents folder went with the tree, so the run must
        // also succeed when its destination does not exist yet.
        QDir().mkpath(run.FtpQueueFolder);
        dialogs = ScriptedDialogs();
        feedback = RecordingFeedback();
        Queue(p.name, p.data);

        Routing().MoveFtpQueueDocuments();

        ExpectOnlyFile(AllFiles(), p);
        EXPECT_TRUE(Titles().isEmpty()) << p.name;
        // Derived from the expected path: "letter.docx" under Files/Documents/ gives true,
        // "talk.wav" still under FtpQueue gives false.
        const bool moved = QString(p.expected).startsWith("Files/Documents/");
        // A document runs the pass to its end; anything else ends it at once,
        // the labels shown and the light as it was.
        EXPECT_EQ(feedback.lights.contains("shapeFtp"), moved) << p.name;
        EXPECT_EQ(feedback.LabelsHidden(), moved) << p.name;
        EXPECT_EQ(feedback.LabelsShown(), !moved) << p.name;
    }
}

TEST_F(RoutingTest, QuarantineWarningsReadAsGiven) {
    Queue("rec.DS2");
    Queue("zero.DSS", "");
    Routing().RouteFtpQueueFiles();
    // Fatal on purpose, as the lines below index both entries. Their order is that of the files in
    // the pass, "rec.DS2" before "zero.DSS".
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].text,
              "DS2 files can not be played.\n\r\rSet the recorder to DSS recording mode!\n\n\r"
              "rec.DS2 has been moved to Velmora\\Files\\InQueue\\UnplayableDS2");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::Ok);
    EXPECT_EQ(dialogs.shown()[1].title, "Velmora - Zero Length DSS File");
    EXPECT_EQ(dialogs.shown()[1].text,
              "The following .DSS file has zero Length.\n\rzero.DSS\n\n\r"
              "It has been moved to Velmora's \\InQueue\\UnplayableDSS folder.");
    EXPECT_EQ(dialogs.shown()[1].icon, DialogIcon::Warning);
}

TEST_F(RoutingTest, LastMovesPathsStayInTheSharedPaths) {
    Queue("a.wav");
    Queue("b.doc");
    Routing().RouteFtpQueueFiles();
    // Each move overwrites both paths, so after the pass they describe "b.doc", the later of the
    // two, and nothing of "a.wav" remains.
    EXPECT_EQ(run.OldFilePath, run.FtpQueueFolder + "b.doc");
    EXPECT_EQ(run.NewFilePath, P("Files/Documents/Clinic A/b.doc"));
}
