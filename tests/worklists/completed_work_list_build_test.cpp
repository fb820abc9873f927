// The Completed list build over real folders: the extension repair that
// never replaces, what it lists, and its ends.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "intake/aux_length_file.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "support/fault_injection.h"
#include "support/silent_folder.h"
#include "support/unwritable_folder.h"
#include "worklist_fixture.h"
#include "worklists/completed_work_list_build.h"
#include "worklists/entry_questions.h"

namespace velmora::test {
namespace {

// Compared whole with the heading the view was given, so the spacing between label, count and time
// counts as well as the zeros.
const QString kZeroHeading = QStringLiteral("COMPLETED:     0     00:00:00");

// Stands in for the list on screen. The rows follow ClearRows and so show what is listed now,
// while sorts and headings pile up over all builds of a test; a test that builds more than once
// has to look at the last heading or count from a known start.
class RecordingCompletedView : public CompletedListView {
  public:
    void ClearRows() override { rows.clear(); }
    void AddRow(const CompletedRow& row) override {
        // The row goes in before the hook runs, so a hook that reads rows.size() counts the row it
        // was called for. The tests that act on the last row depend on this order.
        rows << row;
        if (onRow) onRow(row);
    }
    void EndRows() override {}
    // The sort is noted but not carried out: rows and FileNames() stay in the order in which the
    // build added them.
    void SortRows(const ListSort& sort) override { sorts << sort; }
    void ShowHeading(const QString& text) override { headings << text; }
    void ShowProgress(const QString& text) override { progress = text; }
    void ResetTimeLabels() override {}
    void ReleaseMediaFile() override {}
    QStringList FileNames() const {
        QStringList names;
        for (const CompletedRow& row : rows)
            names << row.FileName;
        return names;
    }
    QList<CompletedRow> rows;
    QList<ListSort> sorts;
    QStringList headings;
    QString progress;
    std::function<void(const CompletedRow&)> onRow;
};

// Fields not set here keep the defaults of Dictation. The tests take the file name on disk from
// Name(), so a changed argument changes the name too.
Dictation Completed(const char* fileNumber, const char* by = "Mary",
                    const char* extension = "wav") {
    Dictation d;
    d.fileNumber = QString::fromLatin1(fileNumber);
    d.status = QStringLiteral("Completed");
    d.transcriptionist = QString::fromLatin1(by);
    d.extension = QString::fromLatin1(extension);
    return d;
}

class CompletedBuildTest : public AvailableBuildTest {
  protected:
    void SetUp() override {
        AvailableBuildTest::SetUp();
        // Both paths end in a slash, because the tests form file paths by plain appending.
        completed = source + QStringLiteral("Completed/");
        QDir().mkpath(completed);
    }
    CompletedBuildEnd BuildCompleted() {
        // Each call makes a new build, so what carries over from one call to the next is what the
        // fixture holds: state, filter, dialogs and view. The last argument notes the seconds of a
        // pause and returns at once.
        CompletedWorkListBuild build(state, filter, live->database, dialogs, feedback, cview, clock,
                                     [this](double seconds) { pauses << seconds; });
        return build.RefreshCompletedWorkList();
    }
    // A completed dictation with a stored length, so nothing is measured.
    QString PutCompleted(const QString& name, double lengthMs = 1000,
                         const QByteArray& content = "x") {
        WriteOldFile(completed + name, content);
        // The length is stored against the source folder, although the dictation itself lies in
        // the Completed folder below it.
        AuxLengthFile::Write(source, name, lengthMs);
        return completed + name;
    }
    QString completed;
    RecordingCompletedView cview;
};

// No source folder is no source: the working folder's Completed folder is
// not listed, and no path is called busy.
TEST_F(CompletedBuildTest, NoSourceFolderGivesAnEmptyListWithoutAWord) {
    const QString working = QDir::currentPath();
    // With the source folder as working folder, a bare relative "Completed/" would lead to the
    // folder filled below. A build that joined an empty source path with that name would find a
    // file there, and the test would see its row.
    QDir::setCurrent(source);
    PutCompleted(Completed("0001").Name());
    state.ActiveSourceFolder.clear();
    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Empty);
    // The working folder belongs to the whole process, so it is put back before the remaining
    // checks. The EXPECT above does not leave the test when it fails, so this line is still
    // reached.
    QDir::setCurrent(working);
    EXPECT_TRUE(cview.rows.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The missing letters are added in lower case and the letters present keep theirs: W becomes Wav
// and WA becomes WAv. Two letters of mixed case, Wa or wA, are left alone, and such a file is
// still listed under its own name.
TEST_F(CompletedBuildTest, RepairTable) {
    const struct {
        const char* extension;
        const char* repaired;
    } cases[] = {
        {"w", "wav"}, {"W", "Wav"}, {"wa", "wav"},  {"WA", "WAv"},
        {"Wa", "Wa"}, {"wA", "wA"}, {"wav", "wav"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Starts each case with an empty folder; the file of the case before would otherwise add a
        // second file and a second row.
        QDir(completed).removeRecursively();
        QDir().mkpath(completed);
        // Pads the counter to four digits, 0001 for the first case and 0002 for the second, so no
        // two cases share a file name.
        const QString number = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
        const QString before = Completed(number.toLatin1().constData(), "Mary", c.extension).Name();
        const QString after = Completed(number.toLatin1().constData(), "Mary", c.repaired).Name();
        PutCompleted(before, 1000, "only");
        EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Normal) << c.extension;
        // The content under the new name, together with the single file counted next, shows a
        // rename and not a copy left beside the damaged file.
        EXPECT_EQ(ReadAll(completed + after), "only") << c.extension;
        EXPECT_EQ(QDir(completed).entryList(QDir::Files).size(), 1) << c.extension;
        // The row must carry the repaired name in the same build that made the repair, not only
        // after another refresh.
        EXPECT_EQ(cview.FileNames(), QStringList{after}) << c.extension;
    }
}

TEST_F(CompletedBuildTest, RepairNeverReplacesATakenName) {
    // The repaired name exists already, in the same or another case: both
    // files stay and the damaged name stays unrepaired.
    const struct {
        const char* damaged;
        // For example, w would be repaired to wav; in the third case that name is held only as
        // WAV, and this too must stop the repair.
        const char* taken;
    } cases[] = {{"w", "wav"}, {"WA", "WAv"}, {"w", "WAV"}, {"wa", "wav"}};
    for (const auto& c : cases) {
        QDir(completed).removeRecursively();
        QDir().mkpath(completed);
        const QString damaged = Completed("0001", "Mary", c.damaged).Name();
        const QString taken = Completed("0001", "Mary", c.taken).Name();
        PutCompleted(damaged, 1000, "damaged");
        PutCompleted(taken, 1000, "taken");
        EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Normal) << c.damaged;
        EXPECT_EQ(ReadAll(completed + damaged), "damaged") << c.damaged;
        EXPECT_EQ(ReadAll(completed + taken), "taken") << c.damaged;
        EXPECT_EQ(QDir(completed).entryList(QDir::Files).size(), 2) << c.damaged;
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}

// Files that give no row still make a Normal end; Empty is the end for a missing source or
// Completed folder. The heading is written and the sort asked for even so.
TEST_F(CompletedBuildTest, OnlyNonCompletedNamesGiveANormalEndWithNoRows) {
    Dictation fresh;
    Dictation saved;
    saved.fileNumber = "0002";
    saved.status = "12345";
    saved.transcriptionist = "Mary";
    PutCompleted(fresh.Name());
    PutCompleted(saved.Name());
    PutCompleted("stray notes.txt");
    // A file of the stray's name in the source folder is another file.
    WriteOldFile(source + "stray notes.txt", "other");

    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Normal);
    EXPECT_TRUE(cview.rows.isEmpty());
    EXPECT_EQ(state.CompletedRowCount, 0);
    EXPECT_EQ(cview.headings.last(), kZeroHeading);
    EXPECT_EQ(cview.sorts.size(), 1);
    EXPECT_TRUE(Exists(completed + "stray notes.txt"));
    EXPECT_EQ(ReadAll(source + "stray notes.txt"), "other");
    EXPECT_FALSE(state.ListRefreshInProgress);
}

// An empty box passes everyone. The saved-only tick does not narrow this list: "mary" gives 2 rows
// with or without it, and the empty box with it gives all 3.
TEST_F(CompletedBuildTest, TranscriptionistBoxMatchesWhoCompletedInAnyCase) {
    PutCompleted(Completed("0001", "MARY").Name());
    PutCompleted(Completed("0002", "Bob").Name());
    PutCompleted(Completed("0003", "mary").Name());
    const struct {
        const char* box;
        bool savedOnly;
        int rows;
    } cases[] = {
        {"mary", false, 2}, {"mary", true, 2}, {"BOB", false, 1}, {"", true, 3}, {"Ann", false, 0}};
    for (const auto& c : cases) {
        filter.txtInQueueFilterSaved = QString::fromLatin1(c.box);
        filter.chkInQueueFilterSavedOnly = c.savedOnly;
        EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Normal);
        // Counts this build's rows only if the build cleared the earlier ones: without that, the
        // second case would find 4 rows instead of 2.
        EXPECT_EQ(cview.rows.size(), c.rows) << c.box;
    }
}

// The limit is in minutes and the lengths are in milliseconds: 5 minutes are 300000, which passes,
// and 300001 does not. The total and the heading count only the listed file, hence 00:05:00.
TEST_F(CompletedBuildTest, LengthLimitPassesExactlyItsValue) {
    PutCompleted(Completed("0001").Name(), 300000);
    PutCompleted(Completed("0002").Name(), 300001);
    filter.txtInQueueFilterLength = "5";
    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Normal);
    EXPECT_EQ(cview.FileNames(), QStringList{Completed("0001").Name()});
    EXPECT_EQ(state.CompletedTotalMs, 300000);
    EXPECT_EQ(cview.headings.last(), "COMPLETED:     1     00:05:00");
}

// 61000 ms are 61 seconds, shown as 00:01:01. The file number is padded on the left to eight
// places, five spaces before 123. The red covers columns 0 to 15, while 16 to 18 keep the list's
// default colour.
TEST_F(CompletedBuildTest, RowCellsAndColours) {
    Dictation d = Completed("123");
    d.priority = "P";
    PutCompleted(d.Name(), 61000);
    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Normal);
    ASSERT_EQ(cview.rows.size(), 1);
    const CompletedRow& row = cview.rows[0];
    EXPECT_EQ(row.CellText(0), "Pri");
    EXPECT_EQ(row.CellText(1), "Saved");
    EXPECT_EQ(row.CellText(7), "00:01:01");
    EXPECT_EQ(row.CellText(10), "     123");
    EXPECT_EQ(row.CellText(11), "Mary");
    EXPECT_EQ(row.CellText(12), "989");
    EXPECT_EQ(row.CellText(15), d.Name());
    EXPECT_EQ(row.CellText(16), "Pri");
    EXPECT_EQ(row.CellText(17), "20240115093000");
    EXPECT_EQ(row.CellText(18), "Any");
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(row.CellColor(c), RowColor::Red) << c;
    for (int c = 16; c < 19; ++c)
        EXPECT_EQ(row.CellColor(c), RowColor::ListDefault) << c;
}

// A halt set before the start still lets one entry through, then ends the build without a sort or
// a new heading. The build leaves the flag set, so clearing it falls to the caller, but it does
// end the refresh in progress.
TEST_F(CompletedBuildTest, HaltPresetHandlesTheFirstEntryOnly) {
    for (const char* n : {"0001", "0002", "0003"})
        PutCompleted(Completed(n).Name());
    // A mark placed by hand: if it is still the only heading afterwards, the build wrote none.
    cview.headings << "COMPLETED:     9     00:00:09";
    state.HaltCompletedRefresh = true;
    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Halt);
    EXPECT_EQ(cview.rows.size(), 1);
    EXPECT_EQ(cview.headings.size(), 1); // the heading keeps its text
    EXPECT_TRUE(cview.sorts.isEmpty());
    EXPECT_TRUE(state.HaltCompletedRefresh);
    EXPECT_FALSE(state.ListRefreshInProgress);
}

TEST_F(CompletedBuildTest, FolderVanishingMidBuildIsPathBusy) {
    for (const char* n : {"0001", "0002", "0003"})
        PutCompleted(Completed(n).Name());
    // Takes the folder away at the first row, with two files still to come. The row already added
    // must go again, along with the count and the total.
    cview.onRow = [&](const CompletedRow&) { QDir(completed).removeRecursively(); };
    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::PathBusy);
    EXPECT_TRUE(state.CompletedRefreshFailed);
    EXPECT_TRUE(cview.rows.isEmpty());
    EXPECT_EQ(state.CompletedRowCount, 0);
    EXPECT_EQ(state.CompletedTotalMs, 0);
    EXPECT_FALSE(state.ListRefreshInProgress);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Path Busy");
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("The path " + completed + " is busy."));
}

// The files are asked ahead of the walk: by the walk itself in a small
// folder, by threads of their own in a larger one. A folder gone once the
// last of them was asked and its row is in ends the build as a busy path,
// as the next file's question would have met it, never as a good list.
TEST_F(CompletedBuildTest, AFolderGoneAfterTheLastQuestionIsPathBusy) {
    // Three files stay below the number from which threads are used and the second size lies 16
    // above it, so both ways of asking are run.
    for (const int files : {3, int(EntryQuestions::kFewestForThreads) + 16}) {
        SCOPED_TRACE(testing::Message() << files << " files");
        // The pass before removed the folder, so it has to be made again.
        ASSERT_TRUE(QDir().mkpath(completed));
        for (int n = 1; n <= files; ++n)
            PutCompleted(
                Completed(QByteArray::number(n).rightJustified(4, '0').constData()).Name());
        // Dialogs and the failed flag outlast a build. Left as they were, the second pass would
        // count two dialogs and could take the first pass's flag for its own.
        dialogs = ScriptedDialogs();
        state.CompletedRefreshFailed = false;
        cview.onRow = [&](const CompletedRow&) {
            if (cview.rows.size() == files) QDir(completed).removeRecursively();
        };
        EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::PathBusy);
        // The hook refers to this pass's own file count, so it is dropped before that variable
        // ends.
        cview.onRow = nullptr;
        EXPECT_FALSE(QFileInfo::exists(completed));
        EXPECT_TRUE(state.CompletedRefreshFailed);
        EXPECT_TRUE(cview.rows.isEmpty());
        EXPECT_EQ(state.CompletedRowCount, 0);
        EXPECT_EQ(state.CompletedTotalMs, 0);
        EXPECT_FALSE(state.ListRefreshInProgress);
        EXPECT_EQ(dialogs.shown().size(), 1);
        // A failed EXPECT does not stop the test, so this keeps the lines below from reading the
        // first entry of an empty list.
        if (dialogs.shown().isEmpty()) continue;
        EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Path Busy");
        EXPECT_TRUE(dialogs.shown()[0].text.startsWith("The path " + completed + " is busy."));
    }
}

// The walk tells its questions asked ahead of each of its own turns of the
// interface: a dictation whose question the threads answered ahead, written
// while the walk let the interface run, is asked again in its turn and not
// listed as its question found it.
TEST_F(CompletedBuildTest, ADictationWrittenDuringTheWalksTurnIsNotListedAsAskedAhead) {
    const int files = int(EntryQuestions::kFewestForThreads) + 16;
    for (int n = 1; n <= files; ++n)
        PutCompleted(Completed(QByteArray::number(n).rightJustified(4, '0').constData()).Name());
    // Gives the test the names in the order of the walk. As each file gives a row until the one
    // written to, the number of rows is also the index of the next entry.
    const QStringList listed = FileOps::ListFiles(completed, QStringLiteral("*.*"));
    ASSERT_EQ(listed.size(), files);
    // A question ends with its length file, read off the interface thread
    // only by the threads asking ahead.
    std::mutex mutex;
    // The asking threads fill the set below while the interface thread waits on it, so both sides
    // hold the mutex when they touch it.
    std::condition_variable cv;
    QSet<QString> askedAhead;
    // Used here only to watch: it returns 0 on each path and so reports no error for any open.
    // Opens on the interface thread are passed over, since they say nothing about what was asked
    // ahead.
    SetOpenFault([&](const QString& path, int) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) return 0;
        const std::lock_guard<std::mutex> guard(mutex);
        askedAhead.insert(QDir::cleanPath(path));
        cv.notify_all();
        return 0;
    });
    // The threads ask from the entry after the walk's own first ones; the
    // interface runs after the next entry at the latest.
    const int threadsFrom = int(EntryQuestions::kAskedAlone) + 1;
    cview.onRow = [&](const CompletedRow&) {
        // Uses up a whole interface slice on the test's clock, which brings the build to give the
        // interface a turn without any real waiting. The row count meets this value once, so the
        // clock is moved once.
        if (cview.rows.size() == threadsFrom + 1) clock.Advance(WorkListBuild::kInterfaceSliceMs);
    };
    QString written;
    feedback.onTurn = [&] {
        const int next = int(cview.rows.size());
        // Acts a single time, only once the walk is among the entries the threads ask, and only
        // while the entry four places on is still inside the list. With 10 rows in, the target is
        // listed[14], whose turn has yet to come.
        if (!written.isEmpty() || next < threadsFrom || next + 4 >= files) return;
        const QString target = listed[next + 4];
        {
            // Cleaned in the same way as the paths put into the set, because the lookup compares
            // exact strings.
            const QString aux = QDir::cleanPath(AuxLengthFile::PathOf(source, target));
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [&] { return askedAhead.contains(aux); });
        }
        // The file is closed when this function returns, so the added byte is on disk before the
        // walk goes on. A failed ASSERT leaves only this function, not the test, and written then
        // stays empty.
        QFile f(completed + target);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("y");
        written = target;
    };
    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Normal);
    // The watcher refers to locals of this test and must not outlive them.
    SetOpenFault(nullptr);
    // Makes sure the write took place; an empty name would be absent from the list for no reason
    // worth testing.
    ASSERT_FALSE(written.isEmpty());
    EXPECT_FALSE(cview.FileNames().contains(written));
    // Only the dictation written to is missing; the change must not cost any other row.
    EXPECT_EQ(cview.rows.size(), files - 1);
}

// A Completed folder that exists but cannot be read, or whose share does
// not answer (told within the bound, touched by nothing of the build), is a
// busy path, not an empty list.
TEST_F(CompletedBuildTest, UnreadableCompletedFolderIsPathBusy) {
    PutCompleted(Completed("0001").Name());
    const struct {
        const char* what;
        ListingFault fault;
        bool unreadable;
        bool silent;
    } cases[] = {
        {"cannot be opened", FolderCannotBeOpened(completed), false, false},
        {"may not be read", nullptr, true, false},
        {"does not answer", nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This guard and the two below live for one pass, also when it ends by continue, so each
        // case meets only its own hindrance.
        ScopedListingFault fault(c.fault);
        std::optional<UnreadableFolder> locked;
        if (c.unreadable) locked.emplace(drive.Root(), completed);
        std::unique_ptr<SilentFolder> share;
        if (c.silent) share = std::make_unique<SilentFolder>(completed);
        QElapsedTimer took;
        took.start();
        dialogs = ScriptedDialogs();
        // A leftover row and count, as from an earlier refresh, so that the zeros checked below
        // show real clearing and not an untouched start.
        cview.rows << CompletedRow();
        state.CompletedRowCount = 3;
        EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::PathBusy);
        EXPECT_TRUE(state.CompletedRefreshFailed);
        EXPECT_TRUE(cview.rows.isEmpty());
        EXPECT_EQ(state.CompletedRowCount, 0);
        EXPECT_FALSE(state.ListRefreshInProgress);
        EXPECT_EQ(dialogs.shown().size(), 1);
        if (dialogs.shown().isEmpty()) continue;
        EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Path Busy");
        // The whole text is compared here, line breaks included; the other busy-path tests check
        // only its beginning.
        EXPECT_EQ(dialogs.shown()[0].text,
                  "The path " + completed +
                      " is busy.\n\n\rPlease wait a few seconds and then click Refresh.");
        // Time and thread are checked for the silent share only. The 1500 ms on top of the bound
        // leave room for the rest of the build, and just one call may be held by the share, none
        // of them on the interface thread.
        if (!share) continue;
        EXPECT_LT(took.elapsed(), FolderAnswer::kBoundMs + 1500);
        EXPECT_EQ(share->Held(), 1);
        EXPECT_EQ(share->OnInterfaceThread(), 0);
    }
}

// A folder missing before the build starts is an ordinary empty list with a fresh zero heading;
// one that goes away during the build is a busy path.
TEST_F(CompletedBuildTest, NoCompletedFolderYetIsAnEmptyList) {
    QDir(completed).removeRecursively();
    EXPECT_EQ(BuildCompleted(), CompletedBuildEnd::Empty);
    EXPECT_EQ(cview.headings.last(), kZeroHeading);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(state.CompletedRefreshFailed);
}

} // namespace
} // namespace velmora::test
