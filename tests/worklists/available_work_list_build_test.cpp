// The Available list build over real folders: what it lists, what it
// tidies on the way, and its four ends.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "intake/aux_length_file.h"
#include "intake/parsed_status_reader.h"
#include "intake/source_housekeeping.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_index.h"
#include "platform/core/folder_work.h"
#include "support/dropped_capabilities.h"
#include "support/fault_injection.h"
#include "support/silent_folder.h"
#include "support/unwritable_folder.h"
#include "support/wav_fixture.h"
#include "worklist_fixture.h"
#include "worklists/entry_questions.h"
#include "worklists/list_counters.h"

namespace velmora::test {
namespace {

const QString kZeroHeading = QStringLiteral("AVAILABLE:     0     00:00:00");

QString Named(const char* fileNumber, const char* reference = "R1") {
    Dictation d;
    d.fileNumber = QString::fromLatin1(fileNumber);
    d.reference = QString::fromLatin1(reference);
    return d.Name();
}

TEST_F(AvailableBuildTest, EmptyFolderEndsWithTheZeroHeading) {
    view.headings << "AVAILABLE:     4     00:01:00";
    state.AvailableRowCount = 4;
    state.AvailableTotalMs = 60000;
    EXPECT_EQ(Build(), AvailableBuildEnd::Empty);
    EXPECT_TRUE(view.rows.isEmpty());
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(view.headings.last(), kZeroHeading);
    EXPECT_EQ(feedback.lights.value(IntakeLight::UpdateFileList), LightColor::Green);
    EXPECT_EQ(state.AvailableRowCount, 0);
    EXPECT_EQ(state.AvailableTotalMs, 0);
    EXPECT_TRUE(view.sorts.isEmpty());
    EXPECT_EQ(view.releases, 0);
    EXPECT_FALSE(state.ListRefreshInProgress);
    EXPECT_EQ(relocations, QStringList{source});
    EXPECT_EQ(feedback.labels.value(IntakeLabel::AutoRefresh1), "Refreshing list...");
    EXPECT_EQ(view.timeLabelResets, 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A folder that is missing, that exists but cannot be read, or whose share
// does not answer (told within the bound, and touched by nothing of the
// build), is a busy path and never an empty folder.
TEST_F(AvailableBuildTest, UnreachableFolderIsPathBusy) {
    Put(Named("0001"));
    const struct {
        const char* what;
        QString folder;
        ListingFault fault;
        bool unreadable;
        bool silent;
    } cases[] = {
        {"missing", drive.Path("Gone/"), nullptr, false, false},
        {"cannot be opened", source, FolderCannotBeOpened(source), false, false},
        {"may not be read", source, nullptr, true, false},
        {"does not answer", source, nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = c.folder;
        ScopedListingFault fault(c.fault);
        std::optional<UnreadableFolder> locked;
        if (c.unreadable) locked.emplace(drive.Root(), source);
        std::unique_ptr<SilentFolder> share;
        if (c.silent) {
            share = std::make_unique<SilentFolder>(source);
            relocations.clear();
        }
        QElapsedTimer took;
        took.start();
        state.ActiveSourceFolder = folder;
        feedback.lights.clear();
        state.AvailableRowCount = 3;
        view.rows << AvailableRow();
        const int shown = int(dialogs.shown().size());
        EXPECT_EQ(Build(), AvailableBuildEnd::PathBusy);
        EXPECT_EQ(dialogs.shown().size(), shown + 1);
        if (dialogs.shown().size() == shown) continue;
        const auto& box = dialogs.shown().last();
        EXPECT_EQ(box.title, "Velmora - Path Busy");
        EXPECT_EQ(box.text, "The path " + folder +
                                " is busy.\n\n\rPlease wait a few seconds and then click Refresh.");
        EXPECT_EQ(box.icon, DialogIcon::Information);
        EXPECT_EQ(feedback.lights.value(IntakeLight::UpdateFileList), LightColor::Red);
        EXPECT_TRUE(view.rows.isEmpty());
        EXPECT_EQ(state.AvailableRowCount, 0);
        EXPECT_EQ(view.headings.last(), kZeroHeading);
        EXPECT_FALSE(state.ListRefreshInProgress);
        if (!share) continue;
        EXPECT_LT(took.elapsed(), FolderAnswer::kBoundMs + 1500);
        EXPECT_TRUE(relocations.isEmpty());
        EXPECT_EQ(share->Held(), 1);
        EXPECT_EQ(share->OnInterfaceThread(), 0);
    }
}

// No source folder is no source: an empty list, nothing is listed
// (not the working folder) and no path is called busy.
TEST_F(AvailableBuildTest, NoSourceFolderGivesEmptyListsWithoutAWord) {
    const QString working = QDir::currentPath();
    QDir::setCurrent(source);
    Put(Named("0001"));
    state.ActiveSourceFolder.clear();
    view.rows << AvailableRow();
    EXPECT_EQ(Build(), AvailableBuildEnd::Empty);
    QDir::setCurrent(working);
    EXPECT_TRUE(view.rows.isEmpty());
    EXPECT_EQ(view.headings.last(), kZeroHeading);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(Exists(source + Named("0001")));
}

TEST_F(AvailableBuildTest, EveryFileFilteredOutLeavesTheZeroHeading) {
    Put(Named("0001"));
    Put(Named("0002"));
    filter.txtInQueueFilterAuthor = QStringLiteral("Nobody");
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    EXPECT_TRUE(view.rows.isEmpty());
    EXPECT_EQ(view.headings.last(), kZeroHeading);
    EXPECT_EQ(feedback.lights.value(IntakeLight::UpdateFileList), LightColor::Green);
    EXPECT_EQ(feedback.labels.value(IntakeLabel::AutoRefresh2), "0 of 2 files processed");
    EXPECT_EQ(pauses, (QList<double>{0.1, 0.5, 0.1}));
    EXPECT_TRUE(Exists(source + Named("0001")));
}

TEST_F(AvailableBuildTest, ListsWhatPassesWithLengthsNamesAndSort) {
    WriteSineWav(source + Named("0001"), 8000, 2000);
    Dictation saved;
    saved.fileNumber = "0002";
    saved.status = "61250";
    saved.priority = "P";
    saved.transcriptionist = "Typist1";
    saved.work = 2;
    saved.dept = 3;
    Put(saved.Name());
    WriteOldFile(AuxOf(saved.Name()), "1500\r\n");
    Dictation done = saved;
    done.fileNumber = "0003";
    done.status = "Completed";
    Put(done.Name());
    state.AvailableSortSetByUser = true;
    state.AvailableSortColumn = 3;
    state.AvailableSortOrder = 1;
    view.onRow = [this](const AvailableRow&) { EXPECT_TRUE(state.ListRefreshInProgress); };

    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.FileNames(), (QStringList{Named("0001"), saved.Name()}));
    const AvailableRow& fresh = view.rows[0];
    EXPECT_NEAR(fresh.LengthMs, 2000, 0.5);
    EXPECT_EQ(fresh.LengthText, "00:00:02");
    EXPECT_EQ(fresh.WorkName, "Letter");
    EXPECT_EQ(fresh.DeptName, "Administration");
    EXPECT_NEAR(ReadAll(AuxOf(Named("0001"))).trimmed().toDouble(), fresh.LengthMs, 0.001);
    const AvailableRow& held = view.rows[1];
    EXPECT_EQ(held.LengthMs, 1500);
    EXPECT_TRUE(held.Priority && held.Saved);
    EXPECT_EQ(held.Transcriptionist, "Typist1");
    EXPECT_EQ(held.WorkName, "Memo");
    EXPECT_EQ(held.DeptName, "Sales");
    EXPECT_EQ(state.AvailableRowCount, 2);
    EXPECT_NEAR(state.AvailableTotalMs, 3500, 0.5);
    EXPECT_EQ(view.headings.last(), AvailableHeading(2, state.AvailableTotalMs));
    // The sort shows the rows at the normal end; EndRows is the halt end's.
    EXPECT_EQ(view.ends, 0);
    ASSERT_EQ(view.sorts.size(), 1);
    EXPECT_TRUE(view.sorts[0].SetByUser);
    EXPECT_EQ(view.sorts[0].Column, 3);
    EXPECT_EQ(view.sorts[0].Order, 1);
    EXPECT_EQ(view.releases, 1);
    EXPECT_EQ(feedback.labels.value(IntakeLabel::AutoRefresh2), "2 of 3 files processed");
    EXPECT_TRUE(state.DirEntry.isEmpty());
    EXPECT_FALSE(state.ListRefreshInProgress);
}

TEST_F(AvailableBuildTest, NameOutOfLayoutIsRenamedAndListedUnderItsNewName) {
    Put("my talk.wav", "talk");
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.rows.size(), 1);
    const QString renamed = view.rows[0].FileName;
    EXPECT_TRUE(renamed.contains(" my-talk ")) << renamed.toStdString();
    EXPECT_EQ(ReadAll(source + renamed), "talk");
    EXPECT_FALSE(Exists(source + "my talk.wav"));
    EXPECT_EQ(view.rows[0].LengthMs, 0); // no recording: listed without a length
    EXPECT_FALSE(Exists(AuxOf(renamed)));
}

// Files of another user, for which no lease answers (CAP_LEASE dropped), of
// which every one needs the fallback rename, while another process holds a
// file open for writing on a share whose server stopped answering. The
// build renames and lists them all; the open files of the processes are
// read at most once a second (not again for a file our own rename just
// changed), and nothing asks that share.
TEST_F(AvailableBuildTest, RenamesWithoutLeasesReadTheOpenFilesOnceASecondAndNeverAskADeadShare) {
    QStringList recorded;
    const QByteArray wav = MakeSineWav(8000, 200);
    for (int i = 0; i < 8; ++i) {
        recorded << QStringLiteral("rec %1.wav").arg(i);
        const QString path = Put(recorded.last(), wav);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    const QString dead = drive.Path(QStringLiteral("share/held.wav"));
    WriteOldFile(dead);
    ChildWriter deadWriter(dead, 0);
    ASSERT_TRUE(deadWriter.IsOpen());
    DroppedCapabilities noLease({CAP_LEASE});
    ASSERT_TRUE(noLease.Dropped());
    int asked = 0;
    SetFileSystemFault([&, share = drive.Path(QStringLiteral("share/"))](const QString& path) {
        if (!path.startsWith(share)) return 0;
        ++asked;
        return EIO;
    });
    int tableReads = 0;
    ScopedListingFault countReads([&](const QString& folder, ListingStep step) {
        if (step == ListingStep::Open && folder == QLatin1String("/proc")) ++tableReads;
        return 0;
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    const qint64 elapsedMs = timer.elapsed();
    SetFileSystemFault(nullptr);
    ASSERT_EQ(view.rows.size(), recorded.size());
    for (const AvailableRow& row : view.rows)
        EXPECT_FALSE(recorded.contains(row.FileName)) << row.FileName.toStdString();
    EXPECT_GE(tableReads, 1);
    EXPECT_LE(tableReads, 1 + elapsedMs / 1000) << elapsedMs << " ms";
    EXPECT_EQ(asked, 0);
}

TEST_F(AvailableBuildTest, LengthFiles) {
    const struct {
        const char* number;
        const char* aux; // null: none
        double length;
        bool rewritten;
    } cases[] = {
        {"0001", "123.5\r\n", 123.5, false},
        {"0002", "0\r\n", 2000, true},
        {"0003", "abc\r\n", 2000, true},
        {"0004", nullptr, 2000, true},
    };
    for (const auto& c : cases) {
        WriteSineWav(source + Named(c.number), 8000, 2000);
        if (c.aux) WriteOldFile(AuxOf(Named(c.number)), c.aux);
    }
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        EXPECT_NEAR(view.rows[i].LengthMs, c.length, 0.5) << c.number;
        const QByteArray aux = ReadAll(AuxOf(Named(c.number)));
        if (c.rewritten)
            EXPECT_EQ(aux, AuxLengthFile::Format(view.rows[i].LengthMs)) << c.number;
        else
            EXPECT_EQ(aux, c.aux) << c.number;
    }
}

TEST_F(AvailableBuildTest, Ew2RecordingTakesThePlaceOfTheOlderWav) {
    Dictation d;
    d.extension = "eW2";
    const QString ew2 = d.Name();
    const QString wav = Named("0012");
    WriteSineWav(source + ew2, 8000, 3000);
    Put(wav, "older");
    WriteOldFile(AuxOf(wav), "1000\r\n"); // the older recording's length
    Dictation upper = d;
    upper.fileNumber = "0099";
    upper.extension = "EW2";
    Put(upper.Name(), "upper");

    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    EXPECT_FALSE(Exists(source + ew2));
    EXPECT_EQ(ReadAll(source + wav), MakeSineWav(8000, 3000));
    ASSERT_EQ(view.rows.size(), 2);
    EXPECT_EQ(view.FileNames().count(wav), 1);
    EXPECT_TRUE(view.FileNames().contains(upper.Name())); // a.EW2 keeps its name
    const AvailableRow& row = view.rows[view.FileNames().indexOf(wav)];
    EXPECT_NEAR(row.LengthMs, 3000, 0.5);
}

// The older recording held by another workstation: the new one waits, under
// its own name, for a later build; the rest of the folder is listed.
TEST_F(AvailableBuildTest, Ew2RenameSparesAWavThatIsHeld) {
    Dictation d;
    d.extension = "eW2";
    const QString ew2 = d.Name();
    const QString wav = Named("0012");
    const QString other = Named("0013");
    Put(ew2, "newer");
    Put(wav, "older");
    WriteSineWav(source + other, 8000, 1000);
    ChildHold hold(source + wav);
    ASSERT_TRUE(hold.IsHeld());

    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    EXPECT_EQ(ReadAll(source + wav), "older");
    EXPECT_EQ(ReadAll(source + ew2), "newer");
    EXPECT_EQ(view.FileNames(), QStringList{other});
    EXPECT_EQ(feedback.lights.value(IntakeLight::UpdateFileList), LightColor::Green);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A closed dictation saved as ".eW2" that arrives while the list is built:
// still written (its writer has it open), or just closed (younger than the
// age rule). The build passes it over, lists the rest and tells nothing; a
// later build renames and lists it whole.
TEST_F(AvailableBuildTest, AnEw2StillBeingWrittenIsPassedOverAndListedByALaterBuild) {
    const QString other = Named("0013");
    WriteSineWav(source + other, 8000, 1000);
    MakeOld(source + other, 120);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "its writer has it open" : "just closed");
        const qsizetype boxes = dialogs.shown().size();
        Dictation d;
        d.fileNumber = open ? "0041" : "0042";
        d.extension = "eW2";
        const QString ew2 = d.Name();
        d.extension = "wav";
        const QString wav = d.Name();
        const QByteArray recording = MakeSineWav(8000, 3000);
        {
            ChildWriter writer(source + ew2, 0);
            ASSERT_TRUE(writer.IsOpen());
            ASSERT_TRUE(writer.Write(recording));
            if (!open) {
                ASSERT_TRUE(writer.Close());
            }
            EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
            EXPECT_FALSE(view.FileNames().contains(wav));
            EXPECT_TRUE(view.FileNames().contains(other));
            EXPECT_TRUE(Exists(source + ew2));
            EXPECT_FALSE(Exists(source + wav));
            EXPECT_EQ(dialogs.shown().size(), boxes);
            EXPECT_EQ(feedback.lights.value(IntakeLight::UpdateFileList), LightColor::Green);
            if (open) {
                ASSERT_TRUE(writer.Close());
            }
        }
        QThread::msleep(kStillWritingMs + 100);
        EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
        EXPECT_EQ(view.FileNames().count(wav), 1);
        EXPECT_EQ(view.FileNames().count(other), 1);
        EXPECT_EQ(ReadAll(source + wav), recording);
        EXPECT_FALSE(Exists(source + ew2));
    }
}

// A folder that refuses this workstation's renames and deletes (no
// permission, a read-only share): a lone ".eW2", and one beside an older
// ".wav" that cannot be removed, are passed over and the rest of the folder
// is listed, never an empty list or "Path Busy". The user is told once,
// naming them and the folder; a box a key typed ahead closed unread is
// shown again by the next build; the builds after it tell nothing more.
// Once the folder lets them be changed, a build renames and lists them.
TEST_F(AvailableBuildTest, AnEw2TheFolderWillNotLetBeRenamedIsPassedOverAndToldOnce) {
    const QString other = Named("0013");
    WriteSineWav(source + other, 8000, 1000);
    MakeOld(source + other, 120);
    const QByteArray recording = MakeSineWav(8000, 2000);
    for (const auto& [cause, errorNumber] :
         {std::pair{"no permission", EACCES}, std::pair{"a read-only share", EROFS}}) {
        SCOPED_TRACE(cause);
        const qsizetype boxes = dialogs.shown().size();
        Dictation lone;
        lone.fileNumber = errorNumber == EACCES ? "0061" : "0071";
        lone.extension = "eW2";
        Dictation beside = lone;
        beside.fileNumber = errorNumber == EACCES ? "0062" : "0072";
        const QString loneEw2 = lone.Name();
        const QString besideEw2 = beside.Name();
        lone.extension = beside.extension = "wav";
        const QString loneWav = lone.Name();
        const QString besideWav = beside.Name();
        for (const QString& name : {loneEw2, besideEw2}) {
            ASSERT_TRUE(FileOps::WriteFileAtomic(source + name, recording));
            MakeOld(source + name, 120);
        }
        Put(besideWav, "older");
        MakeOld(source + besideWav, 120);
        const auto refused = [&, errorNumber = errorNumber](const QString& path) {
            return path.startsWith(source) ? errorNumber : 0;
        };
        SetRenameFault([&](const QString& from, const QString&) { return refused(from); });
        SetLinkFault([&](const QString& from, const QString&) { return refused(from); });
        SetDeleteFault(refused);
        dialogs.CloseUnread(1);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round == 0 ? "first build" : round == 1 ? "second build" : "third build");
            EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
            EXPECT_TRUE(view.FileNames().contains(other));
            EXPECT_TRUE(view.FileNames().contains(besideWav));
            EXPECT_FALSE(view.FileNames().contains(loneWav));
            EXPECT_EQ(feedback.lights.value(IntakeLight::UpdateFileList), LightColor::Green);
            EXPECT_NE(view.headings.last(), kZeroHeading);
        }
        SetRenameFault(nullptr);
        SetLinkFault(nullptr);
        SetDeleteFault(nullptr);
        EXPECT_TRUE(Exists(source + loneEw2));
        EXPECT_TRUE(Exists(source + besideEw2));
        EXPECT_EQ(ReadAll(source + besideWav), "older");
        ASSERT_EQ(dialogs.shown().size(), boxes + 2);
        const auto& box = dialogs.shown().last();
        EXPECT_EQ(dialogs.shown()[boxes].text, box.text);
        EXPECT_EQ(box.title, "Velmora - Recording Not Renamed");
        EXPECT_TRUE(box.text.contains(loneEw2)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(besideEw2)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(" in the folder " + source + " ")) << box.text.toStdString();
        EXPECT_EQ(box.icon, DialogIcon::Information);

        EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
        EXPECT_EQ(view.FileNames().count(loneWav), 1);
        EXPECT_EQ(view.FileNames().count(besideWav), 1);
        EXPECT_EQ(ReadAll(source + loneWav), recording);
        EXPECT_EQ(ReadAll(source + besideWav), recording);
        EXPECT_EQ(dialogs.shown().size(), boxes + 2);
    }
}

// A share whose change time is the time of asking: by it nothing would
// ever look settled. Its files are judged by two looks instead: five
// finished dictations are all listed by a build kStillWritingMs after the
// first.
// A share whose change time is the time of asking cannot show a file
// settled: each file's first look owes it a second, which the build gives
// after one wait for them all, so its first build lists every finished
// dictation (an eW2 recording renamed too); a Cancel during that wait ends
// the build as a halt, with the rows found so far.
TEST_F(AvailableBuildTest,
       AShareWhoseChangeTimeIsTheTimeOfAskingListsFinishedFilesAtTheFirstBuild) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled during the wait" : "not cancelled");
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        view = RecordingListView();
        QStringList names;
        for (const char* number : {"0051", "0052", "0053", "0054", "0055"}) {
            names << Named(number);
            WriteSineWav(source + names.back(), 8000, 1000);
            MakeOld(source + names.back(), 120);
        }
        const QString recorded = Named("0056");
        WriteSineWav(source + recorded.chopped(3) + "eW2", 8000, 1000);
        MakeOld(source + recorded.chopped(3) + "eW2", 120);
        names << recorded;
        names.sort();
        ForgetFileSystemClocks();
        SetFileSystemTypeFault(OnAShare(source));
        SetStatFault([&](const QString& path, struct stat& st) {
            if (path.startsWith(source)) ::clock_gettime(CLOCK_REALTIME, &st.st_ctim);
        });
        state.HaltAvailableRefresh = false;
        // The user's Cancel, while the interface runs in the wait.
        QTimer cancel;
        cancel.setSingleShot(true);
        QObject::connect(&cancel, &QTimer::timeout, [&] { state.HaltAvailableRefresh = true; });
        if (cancelled) cancel.start(kStillWritingMs / 4);
        const AvailableBuildEnd end = Build();
        SetStatFault(nullptr);
        SetFileSystemTypeFault(nullptr);
        if (cancelled) {
            EXPECT_EQ(end, AvailableBuildEnd::Halt);
            EXPECT_TRUE(view.FileNames().isEmpty());
            continue;
        }
        EXPECT_EQ(end, AvailableBuildEnd::Normal);
        QStringList listed = view.FileNames();
        listed.sort();
        EXPECT_EQ(listed, names);
    }
}

// A Cancel pressed while the build waits for its files' second looks ends
// the wait at its next reading of the flag (every tenth of a second, the
// interface running) and the build: no second pass, and the rows found so
// far stay.
TEST_F(AvailableBuildTest, ACancelDuringTheSecondLookWaitEndsTheBuild) {
    for (const char* number : {"0061", "0062", "0063"}) {
        WriteSineWav(source + Named(number), 8000, 1000);
        MakeOld(source + Named(number), 120);
    }
    ForgetFileSystemClocks();
    SetFileSystemTypeFault(OnAShare(source));
    SetStatFault([&](const QString& path, struct stat& st) {
        if (path.startsWith(source)) ::clock_gettime(CLOCK_REALTIME, &st.st_ctim);
    });
    AvailableBuildSteps steps;
    steps.relocateCompletedFiles = [this](const QString&, FolderListing&, const FolderWork&) {
        state.ListRefreshInProgress = false;
    };
    QList<double> waited;
    steps.pause = [&](double seconds) {
        waited << seconds;
        // The user's click, handled inside the wait for the second looks.
        if (waited.size() == 2) state.HaltAvailableRefresh = true;
    };
    const AvailableBuildEnd end =
        AvailableWorkListBuild(state, filter, live->database, dialogs, feedback, view, clock, steps)
            .RefreshAvailableWorkList();
    SetStatFault(nullptr);
    SetFileSystemTypeFault(nullptr);
    EXPECT_EQ(end, AvailableBuildEnd::Halt);
    // The listing's pause, then one slice of the wait.
    ASSERT_EQ(waited.size(), 2);
    EXPECT_LE(waited[1], WorkListBuildCore::kHaltReadSeconds);
    EXPECT_TRUE(view.rows.isEmpty());
}

TEST_F(AvailableBuildTest, EmptyFilesGoOnlyWhenSettledAndFree) {
    const QString old = Put(Named("0001"), QByteArray());
    MakeOld(old, 120);
    const QString fresh = source + Named("0002");
    QFile(fresh).open(QIODevice::WriteOnly); // just made: a recorder may be writing
    const QString held = Put(Named("0003"), QByteArray());
    MakeOld(held, 120);
    ChildHold hold(held);
    ASSERT_TRUE(hold.IsHeld());

    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(view.rows.isEmpty());
}

// A dictation written over a share whose server clock runs 3 s ahead is not
// listed (nor measured, nor its length file written) while it is written,
// nor until it is 2 s old by the server's clock; then it is listed with its
// whole length. One stamped more than a minute ahead and closed is listed
// once its change time is 2 s old, as any other.
TEST_F(AvailableBuildTest, ADictationWrittenOnAShareWhoseClockRunsAheadWaitsUntilWhole) {
    const QString name = Named("0021");
    const QString path = source + name;
    const QByteArray wav = MakeSineWav(8000, 3000);
    {
        ChildWriter writer(path, 3000);
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_EQ(Build(), AvailableBuildEnd::Normal); // created, nothing written yet
        EXPECT_TRUE(view.rows.isEmpty());
        ASSERT_TRUE(writer.Write(wav.left(wav.size() / 2)));
        EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
        EXPECT_TRUE(view.rows.isEmpty());
        ASSERT_TRUE(writer.Write(wav.mid(wav.size() / 2)));
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(Build(), AvailableBuildEnd::Normal); // 1 s old by the server's clock
        EXPECT_TRUE(view.rows.isEmpty());
        EXPECT_FALSE(Exists(AuxOf(name)));
        EXPECT_EQ(ReadAll(path), wav);
    }
    // Stamped 3 s ahead: 2 s old by the server's clock 5 s after it closed.
    constexpr qint64 kAheadMs = 3000;
    QElapsedTimer sinceFirstClosed;
    sinceFirstClosed.start();
    const QString stamped = Named("0022");
    {
        ChildWriter writer(source + stamped, 90 * 1000);
        ASSERT_TRUE(writer.Write(wav));
        ASSERT_TRUE(writer.Close());
    }
    // Its stamp, further ahead than a server's clock runs, does not hold it;
    // its change time does, for as long as any file's.
    QElapsedTimer sinceClosed;
    sinceClosed.start();
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    if (sinceClosed.elapsed() < kStillWritingMs / 2) {
        EXPECT_FALSE(view.FileNames().contains(stamped));
    }
    QThread::msleep(kStillWritingMs);
    QThread::msleep(
        quint64(qMax<qint64>(0, kAheadMs + kStillWritingMs - sinceFirstClosed.elapsed())));
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.FileNames(), (QStringList{name, stamped}));
    for (const AvailableRow& row : view.rows)
        EXPECT_NEAR(row.LengthMs, 3000, 0.5);
}

// A recorder on this workstation records into the source folder, keeping
// the file open without a lock and pausing 3 s and 10 s: the list leaves it
// out and measures nothing until it closes; then it is listed whole.
TEST_F(AvailableBuildTest, ADictationARecorderKeepsOpenIsListedOnlyWhenItCloses) {
    const QString name = Named("0031");
    const QString path = source + name;
    const QByteArray wav = MakeSineWav(8000, 3000);
    {
        ChildWriter writer(path, 0);
        ASSERT_TRUE(writer.IsOpen());
        const qsizetype third = wav.size() / 3;
        int burst = 0;
        for (const qint64 pauseMs : {3000, 10000}) {
            ASSERT_TRUE(writer.Write(wav.mid(third * burst++, third)));
            DateFile(path, pauseMs); // the pause, as the file's time tells it
            EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
            EXPECT_TRUE(view.rows.isEmpty());
            EXPECT_FALSE(Exists(AuxOf(name)));
        }
        ASSERT_TRUE(writer.Write(wav.mid(third * burst)));
        ASSERT_TRUE(writer.Close());
    }
    DateFile(path, 10000);
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.FileNames(), QStringList{name});
    EXPECT_NEAR(view.rows[0].LengthMs, 3000, 0.5);
    EXPECT_EQ(ReadAll(path), wav);
}

TEST_F(AvailableBuildTest, OmitFileLengthsKeepsEmptyAndHeldFilesAndMeasuresNothing) {
    const QString empty = Put(Named("0001"), QByteArray());
    MakeOld(empty, 120);
    const QString held = source + Named("0002");
    WriteSineWav(held, 8000, 2000);
    ChildHold hold(held);
    ASSERT_TRUE(hold.IsHeld());

    // Without the setting the held file is passed over.
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    EXPECT_TRUE(view.rows.isEmpty());
    EXPECT_FALSE(Exists(empty));

    const QString emptyAgain = Put(Named("0003"), QByteArray());
    MakeOld(emptyAgain, 120);
    state.OmitFileLengths = true;
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.FileNames(), (QStringList{Named("0002"), Named("0003")}));
    for (const AvailableRow& row : view.rows) {
        EXPECT_EQ(row.LengthMs, 0);
        EXPECT_EQ(row.LengthText, "00:00:00");
    }
    EXPECT_TRUE(Exists(emptyAgain));
    EXPECT_FALSE(Exists(AuxOf(Named("0002"))));
    EXPECT_EQ(view.headings.last(), "AVAILABLE:     2     00:00:00");
}

TEST_F(AvailableBuildTest, LengthLimitOfTheFilter) {
    WriteSineWav(source + Named("0001"), 8000, 2000);
    Put(Named("0002"));
    WriteOldFile(AuxOf(Named("0002")), "60000.5\r\n");
    filter.txtInQueueFilterLength = QStringLiteral("1");
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    EXPECT_EQ(view.FileNames(), QStringList{Named("0001")});
}

TEST_F(AvailableBuildTest, HaltKeepsTheRowsSoFarAndTouchesNothingElse) {
    for (const char* n : {"0001", "0002", "0003", "0004"}) {
        Put(Named(n));
        WriteOldFile(AuxOf(Named(n)), "1000\r\n");
    }
    view.headings << "AVAILABLE:     9     00:09:00";
    feedback.lights[IntakeLight::UpdateFileList] = LightColor::Yellow;
    view.onRow = [this](const AvailableRow&) {
        if (view.rows.size() == 2) state.HaltAvailableRefresh = true;
    };
    EXPECT_EQ(Build(), AvailableBuildEnd::Halt);
    EXPECT_EQ(view.rows.size(), 2);
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(view.pendingRows, 0);
    EXPECT_EQ(state.AvailableRowCount, 2);
    EXPECT_EQ(state.AvailableTotalMs, 2000);
    EXPECT_EQ(view.headings, QStringList{"AVAILABLE:     9     00:09:00"});
    EXPECT_EQ(feedback.lights.value(IntakeLight::UpdateFileList), LightColor::Yellow);
    EXPECT_TRUE(view.sorts.isEmpty());
    EXPECT_EQ(view.releases, 0);
    EXPECT_TRUE(state.HaltAvailableRefresh); // its callers clear it
    EXPECT_FALSE(state.ListRefreshInProgress);
}

TEST_F(AvailableBuildTest, NamesAndFilterChangedWhileTheInterfaceRunsApplyToLaterFiles) {
    for (const char* n : {"0001", "0002", "0003"}) {
        Put(Named(n));
        WriteOldFile(AuxOf(Named(n)), "1000\r\n");
    }
    Dictation other;
    other.fileNumber = "0004";
    other.author = "Ann-Other";
    Put(other.Name());
    WriteOldFile(AuxOf(other.Name()), "1000\r\n");
    // After the first row the interface runs: a name is renamed and the
    // author filter set, as the settings dialog would do meanwhile.
    view.onRow = [this](const AvailableRow&) {
        if (view.rows.size() == 1) clock.Advance(AvailableWorkListBuild::kInterfaceSliceMs);
    };
    feedback.onTurn = [this] {
        if (feedback.turns != 1) return;
        QSqlQuery edit(live->database.Connection());
        ASSERT_TRUE(edit.exec("UPDATE WorkXRef SET WorkXRef = 'Dictated letter' "
                              "WHERE NumericSorter = '1'"));
        filter.txtInQueueFilterAuthor = QStringLiteral("john-smith");
    };
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.FileNames(), (QStringList{Named("0001"), Named("0002"), Named("0003")}));
    EXPECT_EQ(view.rows[0].WorkName, "Letter");
    EXPECT_EQ(view.rows[1].WorkName, "Dictated letter");
    EXPECT_EQ(view.rows[2].WorkName, "Dictated letter");
    EXPECT_GE(feedback.turns, 1);
}

// A new dictation on a share whose server clock agrees with ours is listed
// after as many refreshes as one on this computer's disk: a settled one at
// the first, one written just now at the first refresh two seconds after.
TEST_F(AvailableBuildTest, ANewDictationOnAShareWithACorrectClockIsListedAsSoonAsOnTheDisk) {
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "share" : "disk");
        // What is known of the folder's file system and clock goes too.
        ForgetFileSystemClocks();
        SetFileSystemTypeFault(share ? OnAShare(source) : nullptr);
        const long probes = FileSystemClockProbes();
        const QString settled = Named(share ? "0011" : "0001");
        const QString fresh = Named(share ? "0012" : "0002");
        Put(settled);
        AwaitSettledNow(source + settled);
        QElapsedTimer sinceWritten;
        sinceWritten.start();
        QFile written(source + fresh);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("x");
        written.close();
        EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
        const qint64 buildMs = sinceWritten.elapsed();
        EXPECT_TRUE(view.FileNames().contains(settled));
        if (buildMs < kStillWritingMs / 2) {
            EXPECT_FALSE(view.FileNames().contains(fresh));
        }
        // Settled by the share's clock too: read from a stamp made within
        // the build, it seems behind by no more than the build took, and
        // the stamp's tick.
        QThread::msleep(quint64(qMax<qint64>(0, kStillWritingMs + buildMs + kShareClockSlackMs -
                                                    sinceWritten.elapsed())));
        EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
        EXPECT_TRUE(view.FileNames().contains(settled));
        EXPECT_TRUE(view.FileNames().contains(fresh));
        // The share's clock was read from a stamp; the disk's is ours.
        EXPECT_EQ(FileSystemClockProbes() > probes, share);
        SetFileSystemTypeFault(nullptr);
    }
}

bool OnInterfaceThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A folder of an office's size takes longer to read than the interface may
// wait: neither the build's listing (which the relocation walks too) nor the
// letter-case rule of a rename reads the source folder on the interface
// thread. A folder this small is not worth the questions' threads: the walk
// tests its dictations itself.
TEST_F(AvailableBuildTest, NeitherTheListingsHoldTheInterfaceThread) {
    FolderIndex::Forget(); // the first rename reads the folder
    Put(Named("0001"));
    WriteOldFile(AuxOf(Named("0001")), "1000\r\n");
    Put("my talk.wav", "talk");
    Dictation done;
    done.fileNumber = "0002";
    done.status = "Completed";
    Put(done.Name());
    const QString folder = QDir::cleanPath(source);
    std::atomic<int> listedHere{0}, listedElsewhere{0}, testedHere{0}, testedElsewhere{0};
    ScopedListingFault listings([&](const QString& listed, ListingStep) {
        if (QDir::cleanPath(listed) == folder)
            ++(OnInterfaceThread() ? listedHere : listedElsewhere);
        return 0;
    });
    // The in-use test opens a dictation for reading and writing; nothing
    // else of the build does.
    const QString asked = source + Named("0001");
    SetOpenFault([&](const QString& path, int flags) {
        if (path == asked && (flags & O_ACCMODE) == O_RDWR)
            ++(OnInterfaceThread() ? testedHere : testedElsewhere);
        return 0;
    });
    AvailableBuildSteps steps;
    steps.relocateCompletedFiles = [this](const QString& from, FolderListing& listing,
                                          const FolderWork& work) {
        SourceHousekeeping(state, feedback, clock, ParsedStatusReader(state, clock))
            .RelocateCompletedFiles(from, &listing, &work);
    };
    steps.pause = [](double) {};
    const AvailableBuildEnd end =
        AvailableWorkListBuild(state, filter, live->database, dialogs, feedback, view, clock, steps)
            .RefreshAvailableWorkList();
    SetOpenFault(nullptr);
    EXPECT_EQ(end, AvailableBuildEnd::Normal);
    // Renamed by the relocation's parse, the recording comes first, as a
    // listing of its own would put it.
    ASSERT_EQ(view.rows.size(), 2);
    EXPECT_TRUE(view.rows[0].FileName.contains(" my-talk ")) << view.rows[0].FileName.toStdString();
    EXPECT_EQ(view.rows[1].FileName, Named("0001"));
    EXPECT_TRUE(Exists(source + "Completed/" + done.Name()));
    EXPECT_EQ(listedHere, 0);
    EXPECT_GT(listedElsewhere, 0);
    EXPECT_GE(testedHere, 1);
    EXPECT_EQ(testedElsewhere, 0);
}

// "Bypass" switches the in-use test off for the questions asked ahead as
// for the walk's own, set before the build or while it runs: a held
// dictation is listed.
TEST_F(AvailableBuildTest, TheQuestionsAskedAheadHonourTheBypassMode) {
    const int count = int(EntryQuestions::kFewestForThreads) + 16;
    for (const bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile ? "set while the build runs" : "set before");
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        for (int i = 0; i < count; ++i) {
            Dictation d;
            d.fileNumber = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            Put(d.Name());
            WriteOldFile(AuxOf(d.Name()), "1000\r\n");
        }
        // The last the walk comes to: asked ahead, before any switch.
        const QString held = FileOps::ListFiles(source, "*.*").last();
        FileHold hold(source + held);
        ASSERT_TRUE(hold.IsHeld());
        state.FileInUseTestMode = meanwhile ? QStringLiteral("Standard") : QStringLiteral("Bypass");
        view.onRow = [this](const AvailableRow&) {
            if (view.rows.size() == 1) state.FileInUseTestMode = QStringLiteral("Bypass");
        };
        EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
        EXPECT_EQ(view.rows.size(), count);
        EXPECT_TRUE(view.FileNames().contains(held));
    }
}

// The in-use tests and length files are asked ahead for the files the
// filter admits as the build begins. A file it admits only since is asked
// when its turn comes: a held one stays out, a free one is listed with the
// length of its length file.
TEST_F(AvailableBuildTest, AFilterWidenedWhileTheBuildRunsAsksTheFilesItNowAdmits) {
    Put(Named("0001"));
    WriteOldFile(AuxOf(Named("0001")), "1000\r\n");
    Dictation held;
    held.fileNumber = "0002";
    held.author = "Ann-Other";
    Put(held.Name());
    WriteOldFile(AuxOf(held.Name()), "1000\r\n");
    Dictation free = held;
    free.fileNumber = "0003";
    Put(free.Name());
    WriteOldFile(AuxOf(free.Name()), "1500\r\n");
    FileHold hold(source + held.Name());
    ASSERT_TRUE(hold.IsHeld());
    filter.txtInQueueFilterAuthor = QStringLiteral("john-smith");
    view.onRow = [this](const AvailableRow&) { filter.txtInQueueFilterAuthor.clear(); };
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.FileNames(), (QStringList{Named("0001"), free.Name()}));
    EXPECT_EQ(view.rows[1].LengthMs, 1500);
}

// Over many more files than are asked ahead, and enough for the most
// threads of questions, held, out of layout, completed and empty ones among
// them: the list is the one the build makes asking each file in its turn,
// in the listing's order.
TEST_F(AvailableBuildTest, FilesAskedAheadGiveTheListOfFilesAskedInTheirTurn) {
    enum class Kind { Listed, Held, Renamed, HeldOutOfLayout, Completed, Empty };
    const int count = int(EntryQuestions::kPerThread) * int(EntryQuestions::kMostThreads - 1) + 37;
    std::vector<std::unique_ptr<FileHold>> holds;
    QMap<QString, Kind> kinds;
    for (int i = 0; i < count; ++i) {
        Dictation d;
        d.fileNumber = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        const Kind kind = i % 13 == 5   ? Kind::Empty
                          : i % 11 == 3 ? Kind::Completed
                          : i % 9 == 4  ? (i % 2 ? Kind::HeldOutOfLayout : Kind::Renamed)
                          : i % 5 == 1  ? Kind::Held
                                        : Kind::Listed;
        if (kind == Kind::Completed) d.status = "Completed";
        const QString name = kind == Kind::Renamed || kind == Kind::HeldOutOfLayout
                                 ? QStringLiteral("rec %1.wav").arg(d.fileNumber)
                                 : d.Name();
        kinds[name] = kind;
        Put(name, kind == Kind::Empty ? QByteArray() : QByteArray("x"));
        if (kind == Kind::Empty) MakeOld(source + name, 120);
        if (kind != Kind::Empty) WriteOldFile(AuxOf(name), "1000\r\n");
    }
    // Held once all are made: the age rule's wait for the dated files is
    // paid once, at the first hold.
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        if (it.value() == Kind::Held || it.value() == Kind::HeldOutOfLayout) {
            holds.push_back(std::make_unique<FileHold>(source + it.key()));
            ASSERT_TRUE(holds.back()->IsHeld()) << it.key().toStdString();
        }
    }
    // What each file in its turn gives, in the listing's order; a renamed
    // file is listed under a new name.
    QStringList expected;
    for (const QString& name : FileOps::ListFiles(source, "*.*")) {
        const Kind kind = kinds.value(name);
        if (kind == Kind::Listed) expected << name;
        if (kind == Kind::Renamed) expected << QString();
    }
    EXPECT_EQ(Build(), AvailableBuildEnd::Normal);
    ASSERT_EQ(view.rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString& listed = view.rows[i].FileName;
        if (expected[i].isEmpty()) {
            EXPECT_TRUE(!kinds.contains(listed) && Exists(source + listed)) << i;
        } else {
            EXPECT_EQ(listed, expected[i]) << i;
        }
    }
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        if (it.value() == Kind::Held || it.value() == Kind::HeldOutOfLayout) {
            EXPECT_TRUE(Exists(source + it.key())) << it.key().toStdString();
        }
        if (it.value() == Kind::Empty) {
            EXPECT_FALSE(Exists(source + it.key()));
        }
    }
}

} // namespace
} // namespace velmora::test
