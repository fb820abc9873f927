/*
 * Runs InitializeWorkstation on a temporary program folder with a live settings database, then
 * checks what it left in the run state, the view, the FTP profile rows and the folders on disk.
 * The tests prepare settings, rows or files first and call Run afterwards, since the function
 * reads them during that call. Clock, dialogs, shell and view are test doubles owned by the
 * fixture. The last test tries the parser of stored column widths on its own, without the fixture.
 */
#include "startup/workstation_init.h"

#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "settings/settings_view.h"
#include "startup/program_folder_tree.h"
#include "support/fake_clock.h"
#include "support/live_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "migration_names.h"
#include "recording_workstation_view.h"
#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::Dictation;
using velmora::test::Exists;
using velmora::test::ReadAll;
using velmora::test::RecordingShell;
using velmora::test::RecordingWorkstationView;
using velmora::test::ScriptedDialogs;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

// A program folder with a live settings database made from the shipped one.
class WorkstationInitTest : public ::testing::Test {
  protected:
    // The database needs the folder's path, so it is created here and not with the other members.
    // A failed Open is fatal, and the test body is then not run.
    void SetUp() override {
        program = drive.ProgramFolder();
        live = std::make_unique<velmora::test::LiveDatabase>(program);
        ASSERT_TRUE(live->Open());
    }

    // A second call in the same test meets the files, rows and settings that the first one left,
    // which is how a next start is played.
    void Run() {
        InitializeWorkstation(program, runState, live->settings, live->database, clock, dialogs,
                              shell, view);
    }

    // ForcedSort of the profile with the given number.
    QString Position(int profile) {
        // Reads the row through a view of its own, so the answer comes from the database and not
        // from values held in live->settings.
        SettingsView ftp(live->database, SettingsTable::FtpSettings);
        ftp.Open();
        ftp.FindFirst(QStringLiteral("NumericSort"), profile);
        return ftp.Text(QStringLiteral("ForcedSort"));
    }
    // ASSERT needs a void function and leaves only this helper: the test is marked failed, but its
    // body goes on.
    void SetPosition(int profile, const QString& position) {
        SettingsView ftp(live->database, SettingsTable::FtpSettings);
        ASSERT_TRUE(ftp.Open());
        ASSERT_TRUE(ftp.FindFirst(QStringLiteral("NumericSort"), profile));
        ftp.Edit();
        ftp.SetField(QStringLiteral("ForcedSort"), position);
        ASSERT_TRUE(ftp.Update()) << qPrintable(ftp.LastError());
    }

    // Members are destroyed in reverse order, so the database object goes first and the drive
    // holding its folder last. Keep drive at the top.
    TempDrive drive;
    QString program;
    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    RecordingWorkstationView view;
    RunState runState;
    std::unique_ptr<velmora::test::LiveDatabase> live;
};

TEST_F(WorkstationInitTest, AShippedStartLaysOutFoldersVariablesListsAndState) {
    RunState& s = runState;
    // Every value starts out wrong on purpose; with a fresh RunState the checks below could pass
    // even if nothing were reset.
    s.StatusRenameFailed = s.CompletedRefreshFailed = s.JobStarted = s.Pausing = true;
    s.HaltOldCompletedDeletion = s.HaltAvailableRefresh = s.ReferenceEdited = true;
    s.PedalState = 2;
    s.CurrentListView = QStringLiteral("Import");
    live->settings.PlayerLeft = QStringLiteral("120");
    live->settings.PlayerTop = QStringLiteral("45");
    live->settings.PlayerUser = QStringLiteral("Anna");

    Run();

    for (const QString& f : ProgramFolderTree::BaseFolders())
        EXPECT_TRUE(FileOps::IsFolder(program + f)) << f.toStdString();
    EXPECT_EQ(s.ActiveSourceFolder, program + "/Files/InQueue/");
    EXPECT_EQ(s.SourceFolder1, program + "/Files/InQueue/");
    // Source 2 lies under the drive's root, outside the program folder, unlike source 1.
    EXPECT_EQ(s.SourceFolder2, drive.Root() + "/Kelmor/Mirotan/Dictation Files/");
    EXPECT_EQ(s.FtpQueueFolder, program + "/Files/PendingProcessing/FtpQueue/");
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The dialog is loaded before the first setting is read; the video
    // comes before the lists.
    ASSERT_GE(view.calls.size(), 3);
    EXPECT_EQ(view.calls.first(), "dialog loaded");
    EXPECT_EQ(view.calls.at(1), "video");
    EXPECT_EQ(view.video, StartupVideoLayout(false));
    EXPECT_EQ(view.columns[WorkList::Available].size(), 15);
    EXPECT_EQ(view.columns[WorkList::Completed].size(), 19);
    EXPECT_EQ(view.columns[WorkList::Import].size(), 3);
    EXPECT_EQ(view.columns[WorkList::Available][1], (ColumnSpec{"Saved", 650}));
    EXPECT_EQ(view.columns[WorkList::Available][11], (ColumnSpec{"File Name", 0}));
    EXPECT_EQ(view.columns[WorkList::Completed][11].heading, "Transcriptionist");
    EXPECT_EQ(view.ftpHeadings[FtpList::Files], "Files in list");
    EXPECT_EQ(view.ftpHeadings[FtpList::Downloads], "Files Queued to Download");
    EXPECT_EQ(view.caption, s.ProductTitle);

    EXPECT_FALSE(s.StatusRenameFailed || s.CompletedRefreshFailed || s.JobStarted || s.Pausing);
    EXPECT_FALSE(s.HaltOldCompletedDeletion || s.HaltAvailableRefresh || s.ReferenceEdited);
    EXPECT_EQ(s.PedalState, 0);
    EXPECT_EQ(s.CurrentListView, "Queue");
    EXPECT_EQ(s.SavedMainLeft, "120");
    EXPECT_EQ(s.SavedMainTop, "45");
    EXPECT_EQ(s.TranscriptionistName, "Anna");
    EXPECT_EQ(view.userNameBoxEnabled, std::optional<bool>(true));
}

// A stored width is read as its leading number: " 640 twips" gives 640, and "abc", having none,
// gives 0. A null or negative text gives no width at all, which is not the same as 0.
TEST_F(WorkstationInitTest, StoredWidthsAndTheReferenceHeading) {
    GeneralSettings& g = live->settings;
    g.SavedWidthQ = QStringLiteral("1200");
    g.AuthorWidthQ = QStringLiteral("abc");
    g.AuthorIDWidthQ = QString();
    g.DeptXRefWidthQ = QStringLiteral(" 640 twips");
    g.WorkXRefWidthQ = QStringLiteral("-5");
    g.SubjectHeading = QStringLiteral("MRN");
    g.FileNameWidthI = QStringLiteral("4000");

    Run();

    const auto& q = view.columns[WorkList::Available];
    EXPECT_EQ(q[1].widthTwips, std::optional<int>(1200));
    EXPECT_EQ(q[2].widthTwips, std::optional<int>(0));
    EXPECT_EQ(q[3].widthTwips, std::nullopt);
    EXPECT_EQ(q[4].widthTwips, std::optional<int>(640));
    EXPECT_EQ(q[5].widthTwips, std::nullopt);
    // The one SubjectHeading setting must reach three places: column 6 of both work lists and the
    // caption of the reference editor.
    EXPECT_EQ(q[6].heading, "MRN");
    EXPECT_EQ(view.columns[WorkList::Completed][6].heading, "MRN");
    EXPECT_EQ(view.editReferenceCaption, "MRN");
    EXPECT_EQ(view.columns[WorkList::Import][1], (ColumnSpec{"File Name", 4000}));
}

TEST_F(WorkstationInitTest, LargeVideoLayout) {
    live->settings.LargeVideoFlag = true;
    Run();
    EXPECT_TRUE(runState.VideoEnlarged);
    const VideoLayout expected{"Shrink", 330, 9500, -240, 10900, 12040};
    EXPECT_EQ(view.video, expected);
    // The normal layout sets just the caption and the first number; the other members keep their
    // defaults, while the enlarged one fills them all.
    EXPECT_EQ(StartupVideoLayout(false), (VideoLayout{"Enlarge", 130, {}, {}, {}, {}}));
}

// A null string and an empty one count alike. InQueuePathPool2 feeds source 3, not 2, so the
// single notice names sources 1 and 3.
TEST_F(WorkstationInitTest, EmptySourcePathsTakeTheQueueFolderWithOneNotice) {
    live->settings.InQueuePath = QString();
    live->settings.InQueuePathPool2 = QStringLiteral("");
    Run();
    const RunState& s = runState;
    EXPECT_EQ(s.ActiveSourceFolder, program + "/Files/InQueue/");
    EXPECT_EQ(s.SourceFolder1, program + "/Files/InQueue/");
    EXPECT_EQ(s.SourceFolder3, program + "/Files/InQueue/");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown().first().text.startsWith("Dictation Sources 1, 3 have"));
}

// Space, dot and hyphen are dropped and the rest is cut to 12 characters: "FrontDesk2NorthWest"
// becomes "FrontDesk2No". The result also replaces the saved name in the settings, and the name
// box is disabled.
TEST_F(WorkstationInitTest, WindowsUserNameWhenTheOptionIsChecked) {
    live->settings.UseWindowsUserForTranName = true;
    live->settings.PlayerUser = QStringLiteral("Saved1");
    shell.userName = QStringLiteral("Front Desk.2-North West");
    Run();
    EXPECT_EQ(runState.TranscriptionistName, "FrontDesk2No");
    EXPECT_EQ(live->settings.PlayerUser, "FrontDesk2No");
    EXPECT_EQ(view.userNameBoxEnabled, std::optional<bool>(false));
}

// Position 99 is the mark. A marked profile goes to its number plus nine, so 5 gets 14; profiles 3
// and 25 already stand at 12 and 34 and stay there.
TEST_F(WorkstationInitTest, MarkedFtpProfilesArePlacedOthersLeftAlone) {
    SetPosition(5, QStringLiteral("99"));
    Run();
    EXPECT_EQ(Position(5), "14");
    EXPECT_EQ(Position(3), "12");
    EXPECT_EQ(Position(25), "34");
}

// A reorder interrupted after its second step: the neighbour holds the
// marked profile's default place, which would block every later start.
TEST_F(WorkstationInitTest, AMarkedProfileWhosePlaceIsTakenGetsTheFreeOne) {
    SetPosition(5, QStringLiteral("99"));
    // Profile 6 now holds 14, the place profile 5 would get, and has left its own place 15 free.
    // Profile 5 must take 15, and profile 6 must not be moved.
    SetPosition(6, QStringLiteral("14"));
    Run();
    EXPECT_EQ(Position(5), "15");
    EXPECT_EQ(Position(6), "14");
}

// A file with a dictation name goes to the source's Completed folder under its completed name;
// another file such as note.wav goes to the source folder itself. The old folder is removed once
// it is empty.
TEST_F(WorkstationInitTest, MigrationMovesOldCompletedWorkIntoSourceOne) {
    const QString old = ProgramFolderTree::OldCompletedFolder(program);
    WriteOldFile(old + Dictation(1));
    WriteOldFile(old + "note.wav");
    Run();
    EXPECT_TRUE(Exists(program + "/Files/InQueue/Completed/" + Dictation(1, "Completed")));
    EXPECT_TRUE(Exists(program + "/Files/InQueue/note.wav"));
    EXPECT_FALSE(Exists(old));
}

// A file that cannot move ends the start's initialisation: the profiles are
// placed, and the halts cleared, only once the migration gets past it.
TEST_F(WorkstationInitTest, AStuckMigrationEndsTheInitialisationUntilTheNextStart) {
    const QString old = ProgramFolderTree::OldCompletedFolder(program);
    WriteOldFile(old + Dictation(1), "old");
    // The same name with other content in the source blocks the move. Both files must keep their
    // content, so neither may overwrite the other.
    WriteOldFile(program + "/Files/InQueue/" + Dictation(1), "in source");
    SetPosition(5, QStringLiteral("99"));
    // Set beforehand so that its staying true shows the run stopped before the halts were cleared.
    runState.HaltCompletedRefresh = true;

    Run();

    EXPECT_EQ(ReadAll(old + Dictation(1)), "old");
    EXPECT_EQ(ReadAll(program + "/Files/InQueue/" + Dictation(1)), "in source");
    EXPECT_EQ(Position(5), "99");
    EXPECT_TRUE(runState.HaltCompletedRefresh);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Once the name is free in the source, the next start goes all the way.
    QFile::remove(program + "/Files/InQueue/" + Dictation(1));
    // A new RunState plays the restarted program, while disk and database carry over. The halt is
    // set again, or its being false at the end would prove nothing.
    runState = RunState();
    runState.HaltCompletedRefresh = true;
    Run();
    EXPECT_TRUE(Exists(program + "/Files/InQueue/Completed/" + Dictation(1, "Completed")));
    EXPECT_EQ(Position(5), "14");
    EXPECT_FALSE(runState.HaltCompletedRefresh);
}

// "0" is a real width and must stay apart from no value, which empty, null and negative texts
// give.
TEST(StoredColumnWidthTest, LeadingNumberOrNoValue) {
    struct Case {
        QString stored;
        std::optional<int> width;
    } cases[] = {
        {"1200", 1200}, {"abc", 0},  {"", std::nullopt},   {QString(), std::nullopt},
        {"0", 0},       {"12x", 12}, {"-1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredColumnWidth(c.stored), c.width) << c.stored.toStdString();
}

} // namespace
