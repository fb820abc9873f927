/*
 * Runs the housekeeping sweeps of a source folder on real files in a temporary drive: the
 * relocation of completed dictations into Completed, the purge of AuxFileData, and the start-up
 * removal of stale move temps. The relocation asks a callback for the status of each listed name,
 * and the tests supply that callback to count calls, rename files or fail. Results are read back
 * from the folders, from the labels and turns that the feedback object records, and from the
 * shared RunState, above all ListRefreshInProgress. That flag outlives a call, so a test that runs
 * several sweeps has to reset it where a leftover value would hide the result.
 */
#include "intake/source_housekeeping.h"

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/dictation_moves.h"
#include "intake/intake_feedback.h"
#include "intake/job_renames.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_work.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <cerrno>

#include "dictation_names.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::ChildHold;
using velmora::test::DictationName;
using velmora::test::Exists;
using velmora::test::FolderCannotBeOpened;
using velmora::test::kExampleName;
using velmora::test::kExampleWithBlock;
using velmora::test::ListingFault;
using velmora::test::ListingStep;
using velmora::test::ReadAll;
using velmora::test::ScopedListingFault;
using velmora::test::SweepFeedback;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

// Recorded labels have the form "name=text". Each constant is one complete pair, so a sequence of
// announcements can be written as a sum of these lists.
const QStringList kRefreshing{"lblAutoRefreshQueueList1=Refreshing list...",
                              "lblAutoRefreshQueueList2=please wait"};
const QStringList kRelocating{"lblAutoRefreshQueueList1=Relocating completed files...",
                              "lblAutoRefreshQueueList2=please wait"};

// The order of the members matters: sweeps is built from state, feedback and clock, and feedback
// from clock, so they are declared first and destroyed last. The source folder exists before a
// test begins, but Completed and AuxFileData do not.
class HousekeepingTest : public ::testing::Test {
  protected:
    HousekeepingTest() {
        source = drive.Path("Source1/");
        QDir().mkpath(source);
        state.ActiveSourceFolder = source;
    }
    // Subfolders and hidden files are left out, and the names come sorted. A folder that does not
    // exist also gives an empty list, so an empty result alone does not prove that the folder is
    // there.
    QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

    TempDrive drive;
    QString source;
    RunState state;
    FakeClock clock;
    SweepFeedback feedback{clock};
    int examined = 0;
    // This callback takes the status from the name alone and never fails, so a sweep in these
    // tests ends early for some other reason. The counter shows how far the sweep got.
    SourceHousekeeping sweeps{state, feedback, clock,
                              [this](const QString&, const QString& name, const FolderWork&) {
                                  ++examined;
                                  return std::optional<QString>(JobNameStatus(name));
                              }};
};

} // namespace

TEST_F(HousekeepingTest, RelocatesCompletedDictationsAndLeavesTheRest) {
    WriteOldFile(source + DictationName(1, "0"), "one");
    WriteOldFile(source + DictationName(2, "Completed"), "two");
    WriteOldFile(source + DictationName(3, "61250"), "three");
    WriteOldFile(source + DictationName(4, "Completed"), "four");
    // A read-only dictation must be moved like any other, so this one is expected in Completed as
    // well.
    QFile::setPermissions(source + DictationName(4, "Completed"), QFile::ReadOwner);
    WriteOldFile(source + "memo.wav");
    ASSERT_TRUE(AuxLengthFile::Write(source, DictationName(2, "Completed"), 5000));

    sweeps.RelocateCompletedFiles(source);

    EXPECT_EQ(Files(source),
              (QStringList{DictationName(1, "0"), DictationName(3, "61250"), "memo.wav"}));
    EXPECT_EQ(Files(source + "Completed"),
              (QStringList{DictationName(2, "Completed"), DictationName(4, "Completed")}));
    EXPECT_EQ(ReadAll(source + "Completed/" + DictationName(2, "Completed")), QByteArray("two"));
    EXPECT_EQ(AuxLengthFile::Read(source, DictationName(2, "Completed")), 5000.0)
        << "the length file stays in AuxFileData";
    // Four dictations and memo.wav: a name without the dictation layout is put to the callback
    // too, and stays because its status is not Completed.
    EXPECT_EQ(examined, 5);
    EXPECT_FALSE(state.ListRefreshInProgress);
    // Two files move, so the Relocating pair is expected twice, followed by one Refreshing pair
    // for the end of the sweep.
    EXPECT_EQ(feedback.labels, kRelocating + kRelocating + kRefreshing);
}

// The flag is cleared when the sweep runs through, ends at its limit or
// finds the folder empty; a failure leaves it set for the list build that
// follows every sweep to clear.
TEST_F(HousekeepingTest, FlagIsClearedOnlyWhenTheSweepRunsThrough) {
    bool seenSet = false;
    // The flag is already cleared when the call returns, so it can only be seen set from inside a
    // turn. The value is latched because later turns must not erase an earlier sighting.
    feedback.onTurn = [&] { seenSet = seenSet || state.ListRefreshInProgress; };
    WriteOldFile(source + DictationName(1, "0"));
    sweeps.RelocateCompletedFiles(source);
    EXPECT_TRUE(seenSet);
    EXPECT_FALSE(state.ListRefreshInProgress);

    QDir().mkpath(drive.Path("Empty"));
    feedback.labels.clear();
    sweeps.RelocateCompletedFiles(drive.Path("Empty/"));
    EXPECT_FALSE(state.ListRefreshInProgress);
    // With nothing to move, the Relocating pair must not appear, but the closing Refreshing pair
    // still does.
    EXPECT_EQ(feedback.labels, kRefreshing);

    // A listing that fails, and a move that fails.
    feedback.labels.clear();
    // This folder was never created. The flag set here, with no label shown, is what separates a
    // failed listing from the empty folder above.
    sweeps.RelocateCompletedFiles(drive.Path("Missing/"));
    EXPECT_TRUE(state.ListRefreshInProgress);
    EXPECT_TRUE(feedback.labels.isEmpty());

    // The failed listing has just left the flag set; without this reset the last expectation would
    // hold even if the failed move did nothing to it.
    state.ListRefreshInProgress = false;
    WriteOldFile(source + DictationName(2, "Completed"));
    ChildHold hold(source + DictationName(2, "Completed"));
    ASSERT_TRUE(hold.IsHeld());
    sweeps.RelocateCompletedFiles(source);
    EXPECT_TRUE(state.ListRefreshInProgress);
}

// After a Cancel of the old-completed deletion each relocation handles the
// first entry of the listing only, and ends without clearing the flag.
TEST_F(HousekeepingTest, AHaltedDeletionHoldsTheRelocationToItsFirstEntry) {
    for (int i = 0; i < 3; ++i)
        WriteOldFile(source + DictationName(i, "Completed"));
    state.HaltOldCompletedDeletion = true;
    sweeps.RelocateCompletedFiles(source);
    // Of three completed files one is examined and moved and two remain. The missing Refreshing
    // label shows that the sweep broke off and did not run through.
    EXPECT_EQ(examined, 1);
    EXPECT_EQ(Files(source).size(), 2);
    EXPECT_EQ(Files(source + "Completed").size(), 1);
    EXPECT_TRUE(state.ListRefreshInProgress);
    EXPECT_FALSE(feedback.labels.contains(kRefreshing[0]));
}

TEST_F(HousekeepingTest, ExaminesAtMostAThousandEntriesACall) {
    // 1500 entries; every hundredth is completed.
    for (int i = 0; i < 1500; ++i)
        WriteOldFile(source + DictationName(i, i % 100 == 50 ? "Completed" : "0"));

    sweeps.RelocateCompletedFiles(source);
    EXPECT_EQ(examined, 1000);
    EXPECT_FALSE(state.ListRefreshInProgress);
    EXPECT_EQ(Files(source + "Completed").size(), 10) << "the ten among the first 1000";
    EXPECT_EQ(Files(source).size(), 1490);
    EXPECT_FALSE(feedback.labels.contains(kRefreshing[0])) << "ended at the limit, no pause";

    // The next call starts again from the beginning of the listing.
    examined = 0;
    sweeps.RelocateCompletedFiles(source);
    // The ten moved files have left the listing, so these 1000 entries are the 990 that stayed and
    // numbers 1000 to 1009. The next completed one is 1050, just out of reach, and the count in
    // Completed stays at ten.
    EXPECT_EQ(examined, 1000);
    EXPECT_EQ(Files(source + "Completed").size(), 10);
}

// The hold is on the first file of the listing. The second is free, yet it stays as well, because
// a failed move ends the whole sweep instead of skipping one file.
TEST_F(HousekeepingTest, AHeldDictationEndsTheSweepUntilItIsFree) {
    WriteOldFile(source + DictationName(1, "Completed"));
    WriteOldFile(source + DictationName(2, "Completed"));
    // Kept behind a pointer so that the hold can be released in the middle of the test, before the
    // second sweep.
    auto hold = std::make_unique<ChildHold>(source + DictationName(1, "Completed"));
    ASSERT_TRUE(hold->IsHeld());

    sweeps.RelocateCompletedFiles(source);
    EXPECT_EQ(Files(source),
              (QStringList{DictationName(1, "Completed"), DictationName(2, "Completed")}));
    EXPECT_EQ(examined, 1);

    hold.reset();
    sweeps.RelocateCompletedFiles(source);
    EXPECT_TRUE(Files(source).isEmpty());
    EXPECT_EQ(Files(source + "Completed").size(), 2);
}

// A file already in Completed is replaced only by a dictation of the same
// name and the same content; any other stays, and the arriving dictation is
// numbered beside it.
TEST_F(HousekeepingTest, RelocationNeverLosesAFileAlreadyInCompleted) {
    const QString name = DictationName(7, "Completed");
    QString lower = name;
    // This spelling differs from the arriving name in one letter's case only. It counts as a clash
    // but not as the same name, so even equal content does not allow a replacement.
    lower.replace("Author", "author");
    const QString numbered = KeptDictationName(name, 1);
    struct Case {
        const char* what;
        QString existing;
        QByteArray existingData;
        QMap<QString, QByteArray> expected;
        QString landed;
    } cases[] = {
        {"same name, same content", name, "dictation", {{name, "dictation"}}, name},
        {"same name, other content",
         name,
         "other",
         {{name, "other"}, {numbered, "dictation"}},
         numbered},
        {"other spelling",
         lower,
         "dictation",
         {{lower, "dictation"}, {numbered, "dictation"}},
         numbered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(source).removeRecursively();
        WriteOldFile(source + name, "dictation");
        WriteOldFile(source + "Completed/" + c.existing, c.existingData);

        sweeps.RelocateCompletedFiles(source);

        EXPECT_TRUE(Files(source).isEmpty());
        QMap<QString, QByteArray> completed;
        // Hidden files are included here, unlike in Files(), because a leftover temporary copy has
        // a name that begins with a dot and would otherwise go unnoticed.
        for (const QString& f : QDir(source + "Completed").entryList(QDir::Files | QDir::Hidden))
            completed.insert(f, ReadAll(source + "Completed/" + f));
        EXPECT_EQ(completed, c.expected) << "and no temporary copy left";
        // NewFilePath must name the place where the dictation really landed, numbered name
        // included, since later code can learn the number only from there.
        EXPECT_EQ(state.NewFilePath, source + "Completed/" + c.landed);
    }
}

// A kept copy's name parses to the fields of the name it stands beside,
// with or without a completion block, whatever copy number it takes.
TEST_F(HousekeepingTest, AKeptCopyInCompletedParsesToTheSameFields) {
    // A fixed time keeps the parses comparable: the original and each copy are parsed against the
    // same moment, so a difference in the fields can come only from the name.
    const QDateTime now(QDate(2026, 3, 9), QTime(8, 0));
    QString withBlock = kExampleWithBlock;
    // The status field is changed to Completed in both names, because the sweep would leave them
    // in the source folder otherwise.
    withBlock.replace(" 61250 ", " Completed ");
    QString withoutBlock = kExampleName;
    withoutBlock.replace(" 0 P_", " Completed P_");
    for (const QString& name : {withBlock, withoutBlock}) {
        SCOPED_TRACE(name.toStdString());
        const DemographicParse original = ParseDemographicName(name, "MMDDYY", "Typist2", now);
        ASSERT_EQ(original.Outcome, ParseOutcome::Ok);
        QDir(source).removeRecursively();
        WriteOldFile(source + "Completed/" + name, "first");
        QStringList copies;
        for (int copy = 1; copy <= 3; ++copy) {
            const QByteArray content = "arriving " + QByteArray::number(copy);
            // Each round brings the same name with new content, so it can replace neither "first"
            // nor an earlier copy and must take a fresh number. After three rounds Completed holds
            // the original and three copies, four files in all.
            WriteOldFile(source + name, content);
            sweeps.RelocateCompletedFiles(source);
            EXPECT_TRUE(Files(source).isEmpty());
            const QString kept = QFileInfo(state.NewFilePath).fileName();
            ASSERT_NE(kept, name);
            EXPECT_EQ(ReadAll(state.NewFilePath), content);
            const DemographicParse parsed = ParseDemographicName(kept, "MMDDYY", "Typist2", now);
            EXPECT_EQ(parsed.Outcome, ParseOutcome::Ok) << kept.toStdString();
            EXPECT_EQ(parsed.Fields, original.Fields) << kept.toStdString();
            copies << kept;
        }
        EXPECT_EQ(QSet<QString>(copies.begin(), copies.end()).size(), 3);
        EXPECT_EQ(ReadAll(source + "Completed/" + name), "first");
        EXPECT_EQ(Files(source + "Completed").size(), 4);
    }
}

// A name in the dictation layout carries the number in its second field;
// without the layout there is no such field, and it goes before the
// extension.
TEST_F(HousekeepingTest, KeptCopyNameTakesTheNumberWhereTheLayoutAllows) {
    // The second field is overwritten, not counted up: "0" becomes 2 and "abc" becomes 1. In the
    // last case the underscore in Author_x breaks the layout, so "_1" goes before the extension,
    // and after the underscore already there it reads "0__1.wav".
    const struct {
        QString name;
        int n;
        QString kept;
    } cases[] = {
        {DictationName(7, "Completed"), 2,
         "0007 2 Author 4711 3 7 2026 9 5 7 12 0 3 R Completed 0_.wav"},
        {"0007 abc Author 4711 3 7 2026 9 5 7 12 0 3 R Completed 0_.wav", 1,
         "0007 1 Author 4711 3 7 2026 9 5 7 12 0 3 R Completed 0_.wav"},
        {"b.wav", 1, "b_1.wav"},
        {"0007 0 Author_x 4711 3 7 2026 9 5 7 12 0 3 R Completed 0_.wav", 1,
         "0007 0 Author_x 4711 3 7 2026 9 5 7 12 0 3 R Completed 0__1.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptDictationName(c.name, c.n), c.kept) << c.name.toStdString();
}

// A folder that cannot be opened, or whose listing fails part way, is not
// taken for an empty or a short one: neither sweep moves or deletes a file.
TEST_F(HousekeepingTest, AFolderThatCannotBeReadIsLeftAlone) {
    const QString aux = AuxLengthFile::FolderPath(source);
    // Builds a fault that returns EIO at the fourth read of one folder and 0, meaning no fault,
    // for everything else. The read counter lives in the lambda, hence mutable, and moves only for
    // read steps on that folder. By then some entries may already have been delivered, which is
    // the short listing that must not be acted on.
    auto partWay = [](const QString& folder) -> ListingFault {
        return [folder = QDir::cleanPath(folder), reads = 0](const QString& listed,
                                                             ListingStep step) mutable {
            return step == ListingStep::Read && QDir::cleanPath(listed) == folder && ++reads == 4
                       ? EIO
                       : 0;
        };
    };
    const struct {
        const char* what;
        ListingFault fault;
        bool relocation;
    } cases[] = {
        {"relocation, folder cannot be opened", FolderCannotBeOpened(source), true},
        {"relocation, listing fails part way", partWay(source), true},
        {"length-file purge, folder cannot be opened", FolderCannotBeOpened(aux), false},
        {"length-file purge, listing fails part way", partWay(aux), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(source).removeRecursively();
        QStringList files;
        // Every file here is one that a working sweep would take, completed dictations for the
        // relocation and length files for the purge, so any survivor shows that the sweep held
        // back.
        for (int i = 1; i <= 4; ++i) {
            files << source + DictationName(i, "Completed");
            WriteOldFile(files.last());
            files << aux + QStringLiteral("%1.aux").arg(i);
            WriteOldFile(files.last());
        }
        state.ListRefreshInProgress = false;
        // Set only after the files are written and lifted at the end of each round, so that the
        // fault does not touch the preparation of this case or the removal that starts the next.
        ScopedListingFault fault(c.fault);
        if (c.relocation)
            sweeps.RelocateCompletedFiles(source);
        else
            sweeps.PurgeAuxFileData();
        for (const QString& f : files)
            EXPECT_TRUE(Exists(f)) << f.toStdString();
        EXPECT_FALSE(QDir(source + "Completed").exists());
        // A relocation that cannot run through leaves the flag to the list
        // build that follows it; the length-file purge never sets it.
        EXPECT_EQ(state.ListRefreshInProgress, c.relocation);
    }
}

TEST_F(HousekeepingTest, TheStatusComesFromTheParseItIsGiven) {
    WriteOldFile(source + "a.wav");
    WriteOldFile(source + "b.wav");
    WriteOldFile(source + "c.wav");
    QStringList seen;
    SourceHousekeeping parsed(
        state, feedback, clock,
        [&](const QString& folder, const QString& name,
            const FolderWork&) -> std::optional<QString> {
            seen.append(name);
            if (name == "a.wav") {
                // A parse that renames a non-conforming name on the way.
                QFile::rename(folder + name, folder + DictationName(9, "0"));
                return QStringLiteral("0");
            }
            if (name == "b.wav") return QStringLiteral("Completed");
            return std::nullopt; // a parse that failed beyond mending ends the sweep
        });
    parsed.RelocateCompletedFiles(source);
    // The renamed file is not offered a second time: the sweep walks the names it listed at the
    // start, not the folder as it changes.
    EXPECT_EQ(seen, (QStringList{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(Files(source), (QStringList{DictationName(9, "0"), "c.wav"}));
    EXPECT_EQ(Files(source + "Completed"), QStringList{"b.wav"});
    EXPECT_TRUE(state.ListRefreshInProgress); // ended by the failed parse
    EXPECT_FALSE(feedback.labels.contains(kRefreshing[0]));
}

// The listing handed in (a list build's own, which it walks afterwards) is
// brought up to date with what the relocation did: its moves into Completed
// and the renames of its parse, as a new listing would give it, whether the
// sweep runs through or ends early.
TEST_F(HousekeepingTest, TheListingHandedInFollowsTheMovesAndRenames) {
    const QString renamed = DictationName(9, "0");
    for (const bool endsEarly : {false, true}) {
        SCOPED_TRACE(endsEarly ? "ends at a failed parse" : "runs through");
        QDir(source).removeRecursively();
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
            WriteOldFile(source + name);
        // Taken before the sweep, so it still holds a.wav and b.wav; whatever is right in it
        // afterwards was put right by the sweep.
        FolderListing listing{source, FileOps::ListFiles(source, "*.*")};
        SourceHousekeeping parsed(state, feedback, clock,
                                  [&](const QString& folder, const QString& name,
                                      const FolderWork&) -> std::optional<QString> {
                                      if (name == "a.wav") {
                                          // A parse renames a non-conforming name and tells it.
                                          EXPECT_TRUE(
                                              QFile::rename(folder + name, folder + renamed));
                                          // The callback returns only a status, so the new name
                                          // reaches the sweep through DirEntry, from which the
                                          // entry for a.wav can be replaced.
                                          state.DirEntry = renamed;
                                          return QStringLiteral("0");
                                      }
                                      if (name == "b.wav") return QStringLiteral("Completed");
                                      if (name == "c.wav" && endsEarly) return std::nullopt;
                                      return QStringLiteral("0");
                                  });
        parsed.RelocateCompletedFiles(source, &listing);
        // The first comparison demands the same names in the same order as a fresh listing; the
        // second pins the actual names, so that two equally wrong lists cannot pass. In the early
        // ending c.wav and d.wav must remain, although d.wav was never examined.
        EXPECT_EQ(listing.names, FileOps::ListFiles(source, "*.*"));
        EXPECT_EQ(listing.names, (QStringList{renamed, "c.wav", "d.wav"}));
    }
}

TEST_F(HousekeepingTest, PurgeEmptiesAuxFileDataInBatches) {
    const QString aux = AuxLengthFile::FolderPath(source);
    QDir().mkpath(aux);
    for (int i = 0; i < 2500; ++i) {
        QFile f(aux + QStringLiteral("%1.aux").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1000\r\n");
    }
    // A read-only length file must not stop the purge; the last batch could not reach zero if this
    // one stayed.
    QFile::setPermissions(aux + "0001.aux", QFile::ReadOwner);

    // Each call deletes at most 1000 files: 2500 shrinks to 1500, then to 500, and the third call
    // takes the rest.
    const int expectedLeft[] = {1500, 500, 0};
    for (int left : expectedLeft) {
        sweeps.PurgeAuxFileData();
        EXPECT_EQ(Files(aux).size(), left);
    }
    // The figure is 999 + 999 + 499, one turn fewer than the deletions of each batch, so the
    // program keeps handling events throughout a long purge.
    EXPECT_GE(feedback.turns, 2497);
    EXPECT_TRUE(Exists(source)) << "only the AuxFileData files go";

    // The purge takes no folder argument and works on ActiveSourceFolder, so pointing that at a
    // missing folder is the way to test an absent AuxFileData.
    state.ActiveSourceFolder = drive.Path("NoSuchSource/");
    sweeps.PurgeAuxFileData(); // nothing to list: nothing happens
}

// The purge ends at the first entry of the listing that is not a length
// file (letter case counts), also when length files follow it.
TEST_F(HousekeepingTest, PurgeStopsAtTheFirstEntryThatIsNotALengthFile) {
    const QString aux = AuxLengthFile::FolderPath(source);
    for (const char* kind : {"%1.txt", "%1.AUX"}) {
        SCOPED_TRACE(kind);
        QDir(aux).removeRecursively();
        QDir().mkpath(aux);
        for (int i = 0; i < 40; ++i)
            WriteOldFile(aux + QStringLiteral("%1.aux").arg(i, 4, 10, QLatin1Char('0')));
        // A foreign entry that the listing meets before some length file.
        QString foreign;
        QStringList listed;
        // The unsorted order is up to the file system, so a name's place in it cannot be chosen.
        // Names are tried until one lands at an index below 40; with 41 entries that leaves at
        // least one length file behind it. The failed tries are removed so that only one foreign
        // entry remains.
        for (int n = 0; n < 100 && foreign.isEmpty(); ++n) {
            const QString name = QString::fromLatin1(kind).arg(n);
            WriteOldFile(aux + name);
            listed = QDir(aux).entryList(QDir::Files, QDir::NoSort);
            if (listed.indexOf(name) < 40)
                foreign = name;
            else
                QFile::remove(aux + name);
        }
        ASSERT_FALSE(foreign.isEmpty());
        // These are the length files listed ahead of the foreign entry, the only ones the purge
        // may delete. The list can be empty, and then nothing may go.
        const QStringList before = listed.mid(0, listed.indexOf(foreign));

        sweeps.PurgeAuxFileData();

        QStringList left = listed;
        for (const QString& gone : before)
            left.removeOne(gone);
        // The listing was taken unsorted, while Files() returns names in order, so the two could
        // not be compared without this.
        left.sort();
        EXPECT_EQ(Files(aux), left);
        EXPECT_TRUE(Exists(aux + foreign));
    }
}

// The start-up clean-up of dot-temp partials covers the folders the program
// writes and nothing else; a temp that may still be in progress stays.
TEST(StaleMoveTempsTest, GoFromTheFoldersTheProgramWritesOnly) {
    TempDrive drive;
    const QString prog = drive.ProgramFolder();
    RunState state;
    state.SourceFolder1 = drive.Path("Pool1/");
    state.SourceFolder2 = drive.Path("Pool2/");
    state.SourceFolder3 = drive.Path("Pool1/"); // the same folder twice
    state.SourceFolder4 = drive.Path("Pool4/");
    state.FtpQueueFolder = prog + "/Files/PendingProcessing/FtpQueue/";
    state.DssQueueFolder = prog + "/Files/PendingProcessing/dssQueue/";
    state.Ds2QueueFolder = prog + "/Files/PendingProcessing/dS2Queue/";
    state.Eu2QueueFolder = prog + "/Files/PendingProcessing/eU2Queue/";
    state.Ew2QueueFolder = drive.Path("Ew2/");
    const QDateTime now = QDateTime::currentDateTime();
    // The pattern is a leading dot, the file's own name, then ".vtmp-" and a suffix. The
    // ".keep.Ab12Cd" files below are just as old but lack ".vtmp-", and must stay.
    const QString temp = ".memo.wav.vtmp-Ab12Cd";

    // Clinic A is named nowhere in the state, so the sweep has to find the subfolders of Documents
    // by itself.
    const QStringList cleaned{state.SourceFolder1,
                              state.SourceFolder1 + "Completed/",
                              state.SourceFolder1 + "AuxFileData/",
                              state.SourceFolder2,
                              state.SourceFolder4 + "Completed/",
                              state.FtpQueueFolder,
                              state.DssQueueFolder,
                              state.Ds2QueueFolder,
                              state.Eu2QueueFolder,
                              state.Ew2QueueFolder,
                              prog + "/Files/Documents/InQueue/",
                              prog + "/Files/Documents/Clinic A/"};
    // Being inside a cleaned folder is not enough: NonAudioVideoFiles lies under SourceFolder2,
    // which is cleaned, yet its temp must stay.
    const QStringList untouched{drive.Path("Elsewhere/"), prog + "/Files/InQueue/UnplayableDSS/",
                                state.SourceFolder2 + "NonAudioVideoFiles/"};
    for (const QString& folder : cleaned + untouched) {
        WriteOldFile(folder + temp);
        // Ages are in seconds: 7200 is two hours and old enough to go, while the 3540 used below
        // is one minute short of an hour.
        velmora::test::MakeOld(folder + temp, 2 * 3600);
        // Changed 59 minutes ago: another workstation may still be copying.
        WriteOldFile(folder + ".recent.wav.vtmp-Ab12Cd");
        velmora::test::MakeOld(folder + ".recent.wav.vtmp-Ab12Cd", 59 * 60);
        WriteOldFile(folder + ".keep.Ab12Cd");
        velmora::test::MakeOld(folder + ".keep.Ab12Cd", 2 * 3600);
    }

    const auto sweep = StaleMoveTempSweep(state, prog, now);
    // The sweep works in portions and Step returns false once nothing is left, so the folders can
    // be judged only after this loop.
    while (sweep->Step(7)) {
    }

    for (const QString& folder : cleaned) {
        EXPECT_FALSE(Exists(folder + temp)) << folder.toStdString();
        EXPECT_TRUE(Exists(folder + ".recent.wav.vtmp-Ab12Cd")) << folder.toStdString();
        EXPECT_TRUE(Exists(folder + ".keep.Ab12Cd")) << folder.toStdString();
    }
    for (const QString& folder : untouched)
        EXPECT_TRUE(Exists(folder + temp)) << folder.toStdString();
}
