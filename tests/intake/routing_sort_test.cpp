// The sort of the active source folder.
#include "routing_fixture.h"
#include "support/fault_injection.h"

#include "intake/parsed_status_reader.h"
#include "intake/source_housekeeping.h"
#include "platform/core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>

#include <cerrno>
#include <fcntl.h>

#include "dictation_names.h"

using namespace velmora;
using namespace velmora::test;

TEST_F(RoutingTest, EmptySourceFolderChangesNothing) {
    Routing().SortInQueueFiles();
    EXPECT_TRUE(AllFiles().isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(feedback.lights.isEmpty());
}

// A source folder that is missing or cannot be read is busy, not empty:
// nothing in it is moved.
TEST_F(RoutingTest, MissingOrUnreadableSourceFolderIsReportedBusy) {
    for (const bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "cannot be opened" : "missing");
        QDir(run.ActiveSourceFolder).removeRecursively();
        if (unreadable) Source("a.doc");
        dialogs = ScriptedDialogs();
        feedback = RecordingFeedback();
        ScopedListingFault fault(unreadable ? FolderCannotBeOpened(run.ActiveSourceFolder)
                                            : nullptr);
        Routing().SortInQueueFiles();
        if (unreadable) {
            EXPECT_EQ(AllFiles().keys(), QStringList{"Files/InQueue/a.doc"});
        }
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Path Busy");
        EXPECT_EQ(dialogs.shown()[0].text,
                  "The path " + run.ActiveSourceFolder +
                      " is busy.\n\n\rPlease wait a few seconds and then click Refresh.");
        EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Information);
        EXPECT_EQ(feedback.lights.value("shapeUpdateFileList"), LightColor::Red);
        EXPECT_FALSE(feedback.lights.contains("shapeFtp"));
    }
}

// An unset source folder is no folder at all: the sort never takes the
// files of the program's working folder for queue files.
TEST_F(RoutingTest, AnUnsetSourceFolderLeavesTheWorkingFolderAlone) {
    const QString here = drive.Path("Here");
    WriteOldFile(here + "/notes.doc", "mine");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here));
    run.ActiveSourceFolder.clear();
    Routing().SortInQueueFiles();
    QDir::setCurrent(before);
    EXPECT_EQ(ReadAll(here + "/notes.doc"), "mine");
}

// A folder of an office's size takes longer to read and sort than the
// interface may wait: the sort reads the source folder on a thread of its
// own, and moves what it must as before.
TEST_F(RoutingTest, TheSortReadsTheSourceFolderOffTheInterfaceThread) {
    Source("a.doc");
    Source(DictationName(1, "0"));
    std::atomic<int> onInterface{0}, elsewhere{0};
    ScopedListingFault probe([&](const QString& folder, ListingStep) {
        if (Paths::WithSlash(folder) == run.ActiveSourceFolder)
            ++(QThread::currentThread() == qApp->thread() ? onInterface : elsewhere);
        return 0;
    });
    const std::optional<FolderListing> listing = Routing().SortInQueueFiles();
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(onInterface, 0);
    EXPECT_GT(elsewhere, 0);
    EXPECT_EQ(listing->names, QStringList{DictationName(1, "0")});
    EXPECT_TRUE(Exists(P("Files/Documents/InQueue/a.doc")));
}

// A playable dictation stays where it is, untested: the in-use test opens
// and locks its file, and a folder of 100,000 of them would hold the
// interface thread for the whole sort.
TEST_F(RoutingTest, TheSortNeverTestsAPlayableFileOnTheInterfaceThread) {
    Source("a.doc");
    QStringList playable;
    for (int i = 1; i <= 5; ++i) {
        playable << DictationName(i, "0");
        Source(playable.last());
    }
    std::atomic<int> testedHere{0};
    SetOpenFault([&](const QString& path, int flags) {
        if ((flags & O_ACCMODE) == O_RDWR && QThread::currentThread() == qApp->thread() &&
            playable.contains(QFileInfo(path).fileName()))
            ++testedHere;
        return 0;
    });
    const std::optional<FolderListing> listing = Routing().SortInQueueFiles();
    SetOpenFault(nullptr);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(testedHere, 0);
    EXPECT_TRUE(Exists(P("Files/Documents/InQueue/a.doc")));
    for (const QString& name : playable)
        EXPECT_TRUE(Exists(run.ActiveSourceFolder + name)) << name.toStdString();
}

TEST_F(RoutingTest, SortPassesOverHeldFilesWithoutAWord) {
    Source("a.doc");
    Source("b.doc");
    ChildHold hold(run.ActiveSourceFolder + "a.doc");
    ASSERT_TRUE(hold.IsHeld());
    Routing().SortInQueueFiles();
    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "a.doc"));
    EXPECT_TRUE(Exists(P("Files/Documents/InQueue/b.doc")));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RoutingTest, FileStillBeingWrittenIsLeftForTheNextPass) {
    QDir().mkpath(run.ActiveSourceFolder);
    QFile f(run.ActiveSourceFolder + "fresh.doc");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    Routing().SortInQueueFiles();
    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "fresh.doc"));
    MakeOld(run.ActiveSourceFolder + "fresh.doc");
    Routing().SortInQueueFiles();
    EXPECT_TRUE(Exists(P("Files/Documents/InQueue/fresh.doc")));
}

TEST_F(RoutingTest, SortKeepsADifferentTargetAndLeavesAReadOnlyOne) {
    WriteOldFile(P("Files/Documents/InQueue/a.doc"), "old");
    WriteOldFile(P("Files/Documents/InQueue/b.doc"), "old");
    QFile::setPermissions(P("Files/Documents/InQueue/b.doc"), QFileDevice::ReadOwner);
    Source("a.doc", "new");
    Source("b.doc", "new");
    Source("talk.M4A", "new");
    Source("talk.M4v", "old");

    Routing().SortInQueueFiles();

    EXPECT_EQ(ReadAll(P("Files/Documents/InQueue/a.doc")), "old");
    EXPECT_EQ(ReadAll(P("Files/Documents/InQueue/a_1.doc")), "new");
    EXPECT_FALSE(Exists(run.ActiveSourceFolder + "a.doc"));
    EXPECT_EQ(ReadAll(P("Files/Documents/InQueue/b.doc")), "old");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "b.doc"), "new");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.M4v"), "old");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk_1.M4v"), "new");
    EXPECT_FALSE(Exists(run.ActiveSourceFolder + "talk.M4A"));
    EXPECT_EQ(run.NewFilePath, run.ActiveSourceFolder + "talk_1.M4v");
}

// A file already at the target stays unless it is the same file: of another
// spelling it is another file; of the same name its content decides.
TEST_F(RoutingTest, SortNeverLosesTheFileAtTheTarget) {
    struct Case {
        const char* arriving;
        QByteArray arrivingData;
        const char* existing; // relative to the program folder
        QByteArray existingData;
        QMap<QString, QByteArray> expected;
    };
    const Case cases[] = {
        {"Letter.docx",
         "new",
         "Files/Documents/InQueue/letter.docx",
         "old",
         {{"Files/Documents/InQueue/letter.docx", "old"},
          {"Files/Documents/InQueue/Letter_1.docx", "new"}}},
        {"pic.JPG",
         "same",
         "Files/InQueue/NonAudioVideoFiles/pic.jpg",
         "same",
         {{"Files/InQueue/NonAudioVideoFiles/pic.jpg", "same"},
          {"Files/InQueue/NonAudioVideoFiles/pic_1.JPG", "same"}}},
        {"talk.m4a",
         "new",
         "Files/InQueue/TALK.m4v",
         "dictation",
         {{"Files/InQueue/TALK.m4v", "dictation"}, {"Files/InQueue/talk_1.m4v", "new"}}},
        {"note.M4A",
         "new",
         "Files/InQueue/note.M4v",
         "dictation",
         {{"Files/InQueue/note.M4v", "dictation"}, {"Files/InQueue/note_1.M4v", "new"}}},
        {"memo.SU2",
         "new",
         "Files/PendingProcessing/eU2Queue/memo.eU2",
         "old",
         {{"Files/PendingProcessing/eU2Queue/memo.eU2", "old"},
          {"Files/PendingProcessing/eU2Queue/memo_1.eU2", "new"}}},
        {"rec.dss",
         "new",
         "Files/PendingProcessing/DssQueue/rec.dss",
         "old",
         {{"Files/PendingProcessing/DssQueue/rec.dss", "old"},
          {"Files/PendingProcessing/DssQueue/rec_1.dss", "new"}}},
        // The same content under the same name: simply replaced.
        {"same.M4A",
         "sound",
         "Files/InQueue/same.M4v",
         "sound",
         {{"Files/InQueue/same.M4v", "sound"}}},
        {"a.doc",
         "text",
         "Files/Documents/InQueue/a.doc",
         "text",
         {{"Files/Documents/InQueue/a.doc", "text"}}},
    };
    for (const Case& c : cases) {
        QDir(P("Files")).removeRecursively();
        QDir().mkpath(run.ActiveSourceFolder);
        QDir().mkpath(run.DssQueueFolder);
        WriteOldFile(P(c.existing), c.existingData);
        Source(c.arriving, c.arrivingData);

        Routing().SortInQueueFiles();

        EXPECT_EQ(AllFiles(), c.expected) << c.arriving;
    }
}

TEST_F(RoutingTest, SortNeverDeletesATargetWhoseRenameFailed) {
    WriteOldFile(P("Files/PendingProcessing/DssQueue/rec.DSS"), "old");
    Source("rec.DSS", "new");
    Source("talk.M4A", "new");
    Source("talk.M4v", "old");
    velmora::test::SetRenameFault([](const QString&, const QString&) { return EACCES; });
    Routing().SortInQueueFiles();
    velmora::test::SetRenameFault(nullptr);
    EXPECT_EQ(ReadAll(P("Files/PendingProcessing/DssQueue/rec.DSS")), "old");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "rec.DSS"), "new");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.M4v"), "old");
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.M4A"), "new");
    // Met again at the next pass, and kept beside the other file.
    Routing().SortInQueueFiles();
    EXPECT_EQ(ReadAll(P("Files/PendingProcessing/DssQueue/rec.DSS")), "old");
    EXPECT_EQ(ReadAll(P("Files/PendingProcessing/DssQueue/rec_1.DSS")), "new");
}

TEST_F(RoutingTest, SortGoesThroughAMixedFolderInOnePass) {
    Source("a.SU2", "1");
    Source("b.ds2", "2");
    Source("c.dss", "");
    Source("d.DSS", "4");
    Source("e.wav", "5");
    Source("f.m4a", "6");
    Source("g.docx", "7");
    Source("h.zip", "8");
    Source("i", "9");
    Routing().SortInQueueFiles();
    const QMap<QString, QByteArray> expected = {
        {"Files/PendingProcessing/eU2Queue/a.eU2", "1"},
        {"Files/InQueue/UnplayableDS2/b.ds2", "2"},
        {"Files/InQueue/UnplayableDSS/c.dss", ""},
        {"Files/PendingProcessing/DssQueue/d.DSS", "4"},
        {"Files/InQueue/e.wav", "5"},
        {"Files/InQueue/f.m4v", "6"},
        {"Files/Documents/InQueue/g.docx", "7"},
        {"Files/InQueue/NonAudioVideoFiles/h.zip", "8"},
        {"Files/InQueue/NonAudioVideoFiles/i", "9"},
    };
    EXPECT_EQ(AllFiles(), expected);
    EXPECT_EQ(Titles(), (QStringList{"Velmora - DS2 File", "Velmora - Zero Length DSS File"}));
}

namespace {

QString WithExtension(const QString& name, const QString& extension) {
    return name.left(name.lastIndexOf(QLatin1Char('.')) + 1) + extension;
}

} // namespace

// The names the sort hands on are the names a new listing of the folder
// would give: files it moved away are gone, a renamed ".m4a" is there under
// the name it took. A sort that showed a message or could not list the
// folder hands on nothing.
TEST_F(RoutingTest, SortHandsOnTheListingANewListingWouldGive) {
    struct Case {
        const char* what;
        QList<QPair<QString, QByteArray>> placed;
        bool busy;
        bool handedOn;
    };
    const QString open = DictationName(2, "0");
    const QList<Case> cases = {
        {"dictations, a document and another file",
         {{DictationName(1, "Completed"), "1"}, {open, "2"}, {"letter.doc", "3"}, {"x.zip", "4"}},
         false,
         true},
        {"an .m4a renamed in place",
         {{WithExtension(DictationName(3, "Completed"), "m4a"), "5"}, {"a.m4a", "6"}},
         false,
         true},
        {"an .m4a renamed beside an .m4v of its name",
         {{"talk.M4A", "new"}, {"talk.M4v", "old"}, {"Talk_1.wav", "7"}},
         false,
         true},
        {"only documents", {{"a.doc", "8"}, {"b.txt", "9"}}, false, true},
        {"nothing", {}, false, true},
        {"a DS2 recording, with its message", {{"rec.DS2", "10"}, {open, "2"}}, false, false},
        {"a busy folder", {{open, "2"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(run.ActiveSourceFolder).removeRecursively();
        QDir().mkpath(run.ActiveSourceFolder);
        for (const auto& [name, data] : c.placed)
            Source(name, data);
        std::optional<FolderListing> listing;
        {
            ScopedListingFault fault(c.busy ? FolderCannotBeOpened(run.ActiveSourceFolder)
                                            : nullptr);
            listing = Routing().SortInQueueFiles();
        }
        ASSERT_EQ(listing.has_value(), c.handedOn);
        if (!listing) continue;
        EXPECT_EQ(listing->folder, run.ActiveSourceFolder);
        EXPECT_EQ(listing->names, FileOps::ListFiles(run.ActiveSourceFolder));
    }
}

// At start-up the relocation of Source 1 follows the sort of the same
// folder at once and takes the sort's listing: it lists nothing itself and
// does what it does with a listing of its own.
TEST_F(RoutingTest, TheRelocationAfterTheSortTakesItsListing) {
    const QString before = DictationName(1, "Completed");
    const QString open = DictationName(2, "0");
    const QString m4a = WithExtension(DictationName(3, "Completed"), "m4a");
    const QString m4v = WithExtension(m4a, "m4v");
    for (const QString& name : {before, open, m4a, QString("letter.doc")})
        Source(name);
    run.SourceFolder1 = run.ActiveSourceFolder;
    run.SourceFolder2 = drive.Path("Source2/");
    WriteOldFile(run.SourceFolder2 + DictationName(4, "Completed"));

    std::optional<FolderListing> listing = Routing().SortInQueueFiles();
    ASSERT_TRUE(listing.has_value());
    FakeClock clock;
    SweepFeedback sweep(clock);
    SourceHousekeeping relocation(run, sweep, clock, ParsedStatusReader(run, clock));
    QStringList listed;
    // The source folders' listings; the letter-case rule reads each
    // Completed folder once on its own.
    ScopedListingFault counter([&](const QString& folder, ListingStep step) {
        if (step == ListingStep::Open && !Paths::WithSlash(folder).endsWith("/Completed/"))
            listed << Paths::WithSlash(folder);
        return 0;
    });
    relocation.RelocateCompletedFiles(run.SourceFolder1, &*listing);
    EXPECT_TRUE(listed.isEmpty()) << listed.join(", ").toStdString();
    // A listing of another folder is not that folder's listing.
    relocation.RelocateCompletedFiles(run.SourceFolder2, &*listing);
    EXPECT_EQ(listed, QStringList{run.SourceFolder2});

    EXPECT_EQ(QDir(run.SourceFolder1).entryList(QDir::Files), QStringList{open});
    // The listing handed in is brought up to date with what the relocation
    // moved: what a new listing would give.
    EXPECT_EQ(listing->names, QStringList{open});
    EXPECT_EQ(QDir(run.SourceFolder1 + "Completed").entryList(QDir::Files),
              (QStringList{before, m4v}));
    EXPECT_EQ(QDir(run.SourceFolder2 + "Completed").entryList(QDir::Files),
              QStringList{DictationName(4, "Completed")});
    EXPECT_FALSE(run.ListRefreshInProgress);
}
