// The import list: the Refresh button over real files and the real
// conversion.
#include <QFile>

#include "import_fixture.h"
#include "platform/core/file_system_clock.h"
#include "support/wav_fixture.h"
#include "testfs/test_fs_mount.h"

namespace velmora::test {
namespace {

class ImportListTest : public ImportTest {};

TEST_F(ImportListTest, EmptyFolderGivesTheEmptyCaptionAndDisabledButtons) {
    panel().SetFileButtonsEnabled(true);
    import->cmdRefreshImportList_Click();
    EXPECT_TRUE(panel().listViewImport.isEmpty());
    EXPECT_EQ(panel().frameImport, "Import Work:     0     00:00:00");
    EXPECT_FALSE(panel().cmdSendAllImportFilesToQueueEnabled);
    EXPECT_FALSE(panel().cmdSendImportFileToQueueEnabled);
    EXPECT_FALSE(panel().cmdDeleteOneImportFileEnabled);
    EXPECT_FALSE(panel().cmdDeleteAllImportFileEnabled);
    EXPECT_TRUE(panel().listViewImportVisible);
    EXPECT_TRUE(panel().cmdRefreshImportListVisible);
    EXPECT_TRUE(feedback.labels.isEmpty()); // the progress labels untouched
    EXPECT_FALSE(state.ListRefreshInProgress);
    EXPECT_EQ(surroundings.calls,
              (QStringList{"ResetTimeLabels", "StopPreviewTimer", "StopWindTimer", "StopMedia",
                           "ReleaseMediaFile", "CloseMediaControl", "Lock", "ResetTimeLabels",
                           "Unlock", "FocusBox"}));
    EXPECT_EQ(surroundings.pauses, (QList<double>{0.05, 0.1}));

    // With auto-queue on the focus stays where it is.
    surroundings.calls.clear();
    state.AutoQueueNext = true;
    import->cmdRefreshImportList_Click();
    EXPECT_FALSE(surroundings.calls.contains("FocusBox"));
}

// A file in use is neither converted nor listed, and counted only; a DSS
// recording is listed under its WAV's name with the WAV's length; a file
// that cannot be read is listed with no length.
TEST_F(ImportListTest, ListsConvertsAndMeasuresWhatIsFree) {
    WriteSineWav(state.DssQueueFolder + "A.DSS", 8000, 2500);
    WriteOldFile(state.DssQueueFolder + "B.dss", "in use");
    WriteOldFile(state.DssQueueFolder + "notes.txt", "not a recording");
    ChildHold hold(state.DssQueueFolder + "B.dss");
    ASSERT_TRUE(hold.IsHeld());
    state.WindDirection = "Forward";

    import->cmdRefreshImportList_Click();

    EXPECT_EQ(Files(state.DssQueueFolder), (QStringList{"A.wav", "B.dss", "notes.txt"}));
    EXPECT_EQ(ListedNames(), (QStringList{"A.wav", "notes.txt"}));
    EXPECT_EQ(ListedLengths(), (QStringList{"00:00:02", "00:00:00"}));
    for (const ImportListRow& row : panel().listViewImport)
        EXPECT_TRUE(row.text.isEmpty());
    EXPECT_EQ(panel().ImportRowCount, 2);
    EXPECT_EQ(panel().frameImport, "Import Work:     2     00:00:02");
    EXPECT_TRUE(panel().cmdSendAllImportFilesToQueueEnabled);
    EXPECT_TRUE(panel().cmdDeleteAllImportFileEnabled);
    EXPECT_TRUE(state.WindDirection.isEmpty());
    EXPECT_EQ(feedback.LabelsOf("lblAutoRefreshQueueList1"),
              QStringList{"Converting DSS files to WAV..."});
    EXPECT_EQ(feedback.LabelsOf("lblAutoRefreshQueueList2"),
              (QStringList{"1 of 3 files converted", "2 of 3 files converted",
                           "3 of 3 files converted"}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ImportListTest, OmittedLengthsReadZero) {
    state.OmitFileLengths = true;
    WriteSineWav(state.DssQueueFolder + "One.wav", 8000, 2100);
    WriteSineWav(state.DssQueueFolder + "Two.dss", 8000, 3100);
    import->cmdRefreshImportList_Click();
    EXPECT_EQ(ListedNames(), (QStringList{"One.wav", "Two.wav"}));
    EXPECT_EQ(ListedLengths(), (QStringList{"00:00:00", "00:00:00"}));
    EXPECT_EQ(panel().frameImport, "Import Work:     2     00:00:00");
}

// A conversion never replaces a WAV that is there: the recording waits, and
// the WAV is listed once.
TEST_F(ImportListTest, AnExistingWavIsKept) {
    WriteSineWav(state.DssQueueFolder + "Rec.dss", 8000, 1200);
    WriteOldFile(state.DssQueueFolder + "Rec.wav", "earlier");
    import->cmdRefreshImportList_Click();
    EXPECT_EQ(ReadAll(state.DssQueueFolder + "Rec.wav"), "earlier");
    EXPECT_TRUE(Exists(state.DssQueueFolder + "Rec.dss"));
    EXPECT_EQ(ListedNames(), QStringList{"Rec.wav"});
}

// A folder that cannot be listed, at the start or between two files.
TEST_F(ImportListTest, PathBusyIsToldAndTheListCleared) {
    const struct {
        const char* name;
        QString subfolder;
        QString shownFolder;
        bool removeDuringWalk;
    } cases[] = {
        {"queue folder missing", "0", state.DssQueueFolder, false},
        {"sub-folder missing", "3", state.DssQueueFolder + "3", false},
        {"queue folder gone between files", "0", state.DssQueueFolder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs = ScriptedDialogs();
        QDir(state.DssQueueFolder).removeRecursively();
        if (c.removeDuringWalk) {
            WriteOldFile(state.DssQueueFolder + "x.wav", "x");
            WriteOldFile(state.DssQueueFolder + "y.wav", "y");
            surroundings.onPause = [&] {
                if (!panel().listViewImport.isEmpty())
                    QDir(state.DssQueueFolder).removeRecursively();
            };
        }
        panel().txtWavImportSubdirectory = c.subfolder;
        import->cmdRefreshImportList_Click();
        surroundings.onPause = nullptr;

        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Path Busy");
        EXPECT_EQ(dialogs.shown()[0].text, "The path " + c.shownFolder +
                                               " is busy.\n\n\rPlease wait a few seconds and "
                                               "then click Refresh.");
        EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Information);
        EXPECT_TRUE(panel().listViewImport.isEmpty());
        EXPECT_EQ(panel().frameImport, "Import");
        EXPECT_FALSE(panel().cmdSendAllImportFilesToQueueEnabled);
        EXPECT_FALSE(state.ListRefreshInProgress);
        QDir().mkpath(state.DssQueueFolder);
    }
}

// On a share whose change times cannot be trusted a file's first look owes
// it a second one, one wait later: the refresh's Cancel ends that wait at
// once, and the file waits for a later list.
TEST_F(ImportListTest, ACancelEndsTheSecondLookWaitAtOnce) {
    TestFsMount fs(drive.Path("fs"));
    if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
    ASSERT_TRUE(fs.setChangeTimes(TestFsMount::ChangeTimes::Zero));
    state.DssQueueFolder = fs.mountPoint() + "/";
    WriteOldFile(fs.backing() + "/memo.wav", "memo");
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "no Cancel");
        velmora::ForgetFileSystemClocks();
        state.HaltAvailableRefresh = false;
        surroundings.onPause = [&] { state.HaltAvailableRefresh = cancel; };
        import->cmdRefreshImportList_Click();
        surroundings.onPause = nullptr;
        EXPECT_EQ(ListedNames(), cancel ? QStringList() : QStringList{"memo.wav"});
        EXPECT_FALSE(state.ListRefreshInProgress);
    }
    state.HaltAvailableRefresh = false;
}

} // namespace
} // namespace velmora::test
