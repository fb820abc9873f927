// Opening the selected dictation in the real main window and player: the
// preview, the status bar, the refusals and the files that cannot play.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QtTest/QTest>

#include "platform/core/file_in_use.h"
#include "platform/media/movie_player.h"
#include "player_ui_fixture.h"
#include "shell/status_panel_bar.h"
#include "support/kept_names.h"
#include "support/wav_fixture.h"
#include "testfs/test_fs_mount.h"

namespace velmora::test {
namespace {

// Drives openings through emitted row clicks or direct GetSelectedJob calls, then checks the
// player, the window, the list, the shared state and the disk. Click builds the Available list
// only when it is empty, so a test decides whether a file changes before or after its row exists.
// An opening tests the file for use, silences the prompt player, loads and starts the preview; the
// refusals come from file content or type, or from interference at one of these steps. A
// successful opening leaves CurrentFileName set, so another GetSelectedJob opens the same file
// under changed settings. The dialogs shown add up through a test.
class OpeningTest : public PlayerWindowTest {};

TEST_F(OpeningTest, ClickOpensHoldsAndPlaysThePreviewAtTheSetLevels) {
    Dictation d;
    d.priority = "P";
    const QString name = PutTone(d, 2700);
    // Setting the sliders from code does not reach the player; the opening has to apply them.
    // Position 5 gives rate 1.25 (1 + 5 x 0.05), volume 6 gives -500, and the balance passes
    // through unchanged.
    window->Slider1->setValue(5);
    window->sldVol->setValue(6);
    window->sliderBalance->setValue(500);
    // Enabled beforehand so that the checks below can see the opening disable them.
    for (QPushButton* b : {window->cmdSkip, window->cmdSave, window->cmdComplete})
        b->setEnabled(true);
    Click(name);

    const QString path = source + name;
    EXPECT_EQ(state().CurrentFileName, name);
    // The index counts from 1: the only row, item 0 of the tree, is 1 here.
    EXPECT_EQ(state().AvailableSelectedIndex, 1);
    EXPECT_EQ(state().CurrentFilePath, path);
    EXPECT_EQ(state().MediaExt, ".WAV");
    EXPECT_EQ(Media()->MediaFile(), path);
    EXPECT_TRUE(Media()->IsPlaying());
    // The playing preview itself keeps the file in use, which is what other workstations run into.
    EXPECT_TRUE(IsFileInUse(path, "Standard"));
    EXPECT_DOUBLE_EQ(Media()->MediaRate(), 1.25);
    EXPECT_EQ(Media()->MediaVolume(), -500);
    EXPECT_EQ(Media()->MediaBalance(), 500);
    EXPECT_TRUE(window->tmrPlaySnipet->isActive());
    // The fixture sets AutoPreview to 5, and the timer gets one second more: (5 + 1) x 1000 = 6000
    // ms.
    EXPECT_EQ(window->tmrPlaySnipet->interval(), 6000);
    EXPECT_TRUE(window->cmdPlay->isEnabled());
    for (QPushButton* b : {window->cmdSkip, window->cmdSave, window->cmdComplete})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(window->cmdImportCompleteSnipetStop->isEnabled());
    EXPECT_FALSE(window->cmdImportCompleteSnipetStop->isHidden());
    EXPECT_FALSE(window->slPosition->isEnabled());
    // The slider and the length label count whole seconds, rounded down: 2700 ms gives 2.
    // CurrentLengthMs below keeps the milliseconds, with 30 ms allowed for what the media engine
    // reports.
    EXPECT_EQ(window->slPosition->maximum(), 2);
    EXPECT_EQ(window->slPosition->value(), 0);
    EXPECT_EQ(window->lblFileLengthHMS->text(), "00:00:02");
    EXPECT_NEAR(state().CurrentLengthMs, 2700, 30);
    EXPECT_TRUE(state().AutoBackspaceArmed);
    EXPECT_EQ(window->WidthTwips(), 9330);

    StatusPanelBar* bar = window->StatusBar1;
    EXPECT_EQ(bar->PanelText(1), "File: 0012");
    EXPECT_EQ(bar->PanelText(2), "Pri");
    EXPECT_EQ(bar->PanelText(3), "John Smith");
    EXPECT_EQ(bar->PanelText(4), "Dept: " + state().DeptName);
    EXPECT_EQ(bar->PanelText(5), "WT: " + state().WorkName);
    // The word before the colon is the SubjectHeading setting, which the fixture sets to
    // Reference.
    EXPECT_EQ(bar->PanelText(6), "Reference: R1");
    EXPECT_EQ(bar->PanelText(7), "01/15/24");
    // The panels show the short form and their tooltips the full one: the PIN appears only here,
    // and the four-digit year and the time only in the tooltip of panel 7.
    EXPECT_EQ(bar->PanelToolTip(3), "Author: John Smith  PIN: 12");
    EXPECT_EQ(bar->PanelToolTip(7), "Dict On: 01/15/2024  At: 09:30:00");
    EXPECT_EQ(bar->PanelWidthTwips(6), 2950);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(OpeningTest, PreviewTimerFromTheAutoPreviewSetting) {
    const QString name = PutTone(Dictation(), 3000);
    settings().AutoPreview = "15";
    Click(name);
    EXPECT_EQ(window->tmrPlaySnipet->interval(), 16000);

    // 0: the preview ends at once, after the opening, as if it had ticked
    // after it: stopped, the file kept for the delay.
    settings().AutoPreview = "0";
    // Click left the file name in the state, so this opens the same dictation again, and the
    // changed setting is read at this opening.
    opening->GetSelectedJob();
    // Runs the event loop so that the end of the preview, which comes after GetSelectedJob has
    // returned, can take place before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(window->tmrPlaySnipet->isActive());
    EXPECT_FALSE(Media()->IsPlaying());
    EXPECT_TRUE(window->tmrKeepFileInUseDelay->isActive());
    EXPECT_EQ(Media()->MediaFile(), source + name);

    // Negative: the status bar is written, Play enabled, nothing held.
    settings().AutoPreview = "-1";
    // The file is still held from the opening before, so the empty player below also shows that
    // this opening let go of it.
    opening->GetSelectedJob();
    EXPECT_FALSE(window->tmrPlaySnipet->isActive());
    EXPECT_TRUE(Media()->MediaFile().isEmpty());
    EXPECT_FALSE(IsFileInUse(source + name, "Standard"));
    EXPECT_TRUE(window->cmdPlay->isEnabled());
    EXPECT_EQ(window->StatusBar1->PanelText(1), "File: 0012");
}

// Play is enabled beforehand and must stay so: with no name the opening stops both timers and
// returns before it touches the buttons.
TEST_F(OpeningTest, EmptyNameOnlyStopsTheTimers) {
    window->tmrPlaySnipet->start();
    window->tmrKeepFileInUseDelay->start();
    window->cmdPlay->setEnabled(true);
    state().CurrentFileName.clear();
    opening->GetSelectedJob();
    EXPECT_FALSE(window->tmrPlaySnipet->isActive());
    EXPECT_FALSE(window->tmrKeepFileInUseDelay->isActive());
    EXPECT_TRUE(window->cmdPlay->isEnabled());
}

// The Available heading after a row left: its count and its own length
// out of the total.
TEST_F(OpeningTest, EmptyOrGoneFileIsToldAndItsRowLeavesWithItsLength) {
    // Both turns share one window and one folder, so the list and the files of the first are
    // cleared before the second. The length files stay in their own folder and Put writes them
    // again.
    for (bool gone : {false, true}) {
        window->listViewInQueue->clear();
        for (const QString& f : QDir(source).entryList(QDir::Files))
            QFile::remove(source + f);
        Dictation a, b;
        b.fileNumber = "0013";
        // The two lengths add up to 64000 ms. Once the 3000 ms row has left, 61000 ms remain,
        // which the heading shows as 00:01:01.
        const QString keep = Put(a, "x", "61000");
        const QString left = Put(b, "x", "3000");
        available->RefreshAvailableWorkList();
        ASSERT_EQ(state().AvailableRowCount, 2);
        // Emptied or deleted by another workstation after the list was built.
        if (gone)
            QFile::remove(source + left);
        else
            WriteOldFile(source + left, "");
        window->cmdComplete->setEnabled(false);
        // The dialogs of the first turn are still in the list, so the check is for one more and
        // not for a total of one.
        const int before = int(dialogs.shown().size());
        Click(left);
        ASSERT_EQ(dialogs.shown().size(), before + 1) << gone;
        EXPECT_EQ(dialogs.shown().last().title, "Velmora - File Not Available");
        EXPECT_EQ(dialogs.shown().last().text,
                  "The selected file has been saved or completed or deleted by another user.");
        EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
        EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     1     00:01:01") << gone;
        EXPECT_TRUE(state().CurrentFileName.isEmpty());
        EXPECT_FALSE(window->cmdPlay->isEnabled());
        EXPECT_TRUE(Media()->MediaFile().isEmpty());
        EXPECT_EQ(window->lblFileLengthHMS->text(), "00:00:00");
        for (int panel = 1; panel <= 7; ++panel)
            EXPECT_TRUE(window->StatusBar1->PanelText(panel).isEmpty()) << panel;
        // The in-use test made no file where the gone one was.
        EXPECT_EQ(Exists(source + left), !gone);
        // Complete is offered for the emptied file, which still exists, but not for the one that
        // is gone.
        EXPECT_EQ(window->cmdComplete->isEnabled(), !gone);
        (void)keep;
    }
}

// The content is not empty, so the file passes the test for a missing or emptied one and fails
// only when the player loads it. Unlike those, it keeps its row and its name in the state, and
// Complete becomes the way to move it out.
TEST_F(OpeningTest, UnplayableFileIsToldAndKeepsItsRow) {
    const QString name = Put(Dictation(), "this is no recording at all");
    window->cmdComplete->setEnabled(false);
    Click(name);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Unsupported Audio Format");
    EXPECT_EQ(dialogs.shown()[0].text, "The selected file can not be played.\n\n\rPress Completed "
                                       "to move it to " +
                                           source + "NonAudioVideoFiles");
    EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
    EXPECT_EQ(state().CurrentFileName, name);
    EXPECT_TRUE(window->cmdComplete->isEnabled());
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    EXPECT_TRUE(Media()->MediaFile().isEmpty());
    EXPECT_FALSE(IsFileInUse(source + name, "Standard"));
    for (int panel = 1; panel <= 7; ++panel)
        EXPECT_TRUE(window->StatusBar1->PanelText(panel).isEmpty()) << panel;
    // The preview's timers end as usual and take Complete back.
    opening->tmrPlaySnipet_Timer();
    // The order matters: the end of the preview comes first and the end of the delay after it, and
    // Complete is checked only after both.
    opening->tmrKeepFileInUseDelay_Timer();
    EXPECT_FALSE(window->cmdComplete->isEnabled());
}

// A valid dictation on a share that sends its bytes slowly (a busy machine
// or server): the load that outlasts the player's bound is told as slow, and
// one that another step took the player over from says nothing; neither is
// called a file that cannot be played. The row stays, no Complete is offered
// to move it away, and nothing holds the file.
TEST_F(OpeningTest, ALoadThatOnlyTakesLongIsNeverCalledUnplayable) {
    // The slow share is a mounted test file system; where it cannot be mounted the test is skipped
    // and not failed.
    TestFsMount fs(drive.Path("fs"));
    if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
    // The folder is made in the backing directory, while the program sees it through the mount
    // point, where reads can be delayed.
    ASSERT_TRUE(QDir().mkpath(fs.backing() + "/InQueue"));
    source = fs.mountPoint() + "/InQueue/";
    // The fixture's SetUp has already pointed the state at the temporary drive, so both the test's
    // own path and the state have to be moved to the mount.
    state().ActiveSourceFolder = source;
    const struct {
        const char* what;
        long readDelayMs;     // each read of the file's bytes
        int takenOverAfterMs; // -1: nothing else takes the player
        // The expected dialog titles, joined with a bar; an empty string means that no dialog may
        // appear.
        const char* boxes;
    } rows[] = {
        {"taken over by another step", MoviePlayer::kOpenTimeoutMs / 2, 200, ""},
        {"slower than the bound", MoviePlayer::kOpenTimeoutMs + 2000, -1,
         "Velmora - File Loading Slowly"},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // No delay while the file is written and the list is built; only the opening itself is
        // meant to be slow.
        ASSERT_TRUE(fs.setReadDelayMicroseconds(0));
        Dictation d;
        d.fileNumber = QString::number(++number);
        const QString name = PutTone(d, 1000);
        window->listViewInQueue->clear();
        available->RefreshAvailableWorkList();
        const qsizetype before = dialogs.shown().size();
        window->cmdComplete->setEnabled(false);
        // The table holds milliseconds and the file system takes microseconds.
        ASSERT_TRUE(fs.setReadDelayMicroseconds(row.readDelayMs * 1000));
        // Set before the click because Click returns only when the opening is over: the release
        // has to come out of the event loop while the load waits.
        if (row.takenOverAfterMs >= 0)
            QTimer::singleShot(row.takenOverAfterMs, window.get(),
                               [this] { player->ReleaseMediaFile(); });
        Click(name);
        QStringList titles;
        for (qsizetype i = before; i < dialogs.shown().size(); ++i)
            titles << dialogs.shown()[i].title;
        EXPECT_EQ(titles.join(" | "), row.boxes);
        EXPECT_EQ(state().CurrentFileName, name);
        EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
        EXPECT_FALSE(window->cmdComplete->isEnabled());
        EXPECT_TRUE(Media()->MediaFile().isEmpty());
        EXPECT_FALSE(IsFileInUse(source + name, "Standard"));
        // Ends the preview and the delay by hand, so that no running timer reaches into the next
        // row.
        opening->tmrPlaySnipet_Timer();
        opening->tmrKeepFileInUseDelay_Timer();
        // Removed through the backing directory, so the next turn's list again holds one row, as
        // the count above expects.
        EXPECT_TRUE(QFile::remove(fs.backing() + "/InQueue/" + name));
    }
    // Takes the delay off again so that closing down does not wait on slow reads.
    ASSERT_TRUE(fs.setReadDelayMicroseconds(0));
}

TEST_F(OpeningTest, FileHeldElsewhereIsRefusedAndItsRowRemoved) {
    const QString name = PutTone(Dictation(), 1000);
    // The list is built before the file is held, so the row exists and the refusal comes from the
    // click.
    available->RefreshAvailableWorkList();
    {
        // The block limits the hold to the click; the last check of the test needs it gone.
        ChildHold hold(source + name);
        ASSERT_TRUE(hold.IsHeld());
        Click(name);
    }
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - File Unavailable");
    EXPECT_EQ(dialogs.shown()[0].text, "The selected file is in use by another user.");
    // The row leaves although the file is still in the folder.
    EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 0);
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    // Once the other workstation lets go, nothing of ours holds it.
    EXPECT_FALSE(IsFileInUse(source + name, "Standard"));
}

// Another workstation steps in between the in-use test and the load: the
// file is no longer available, which says nothing about its format.
struct Contention {
    // Chooses the interference in beforeLoad, ends the test's name and is what PrintTo writes, so
    // it must be unique and hold only letters, digits or underscores.
    const char* what;
    const char* title;
    const char* text;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const Contention& c, std::ostream* os) {
    *os << c.what;
}

class OpeningUnderContentionTest : public PlayerWindowTest,
                                   public ::testing::WithParamInterface<Contention> {};

TEST_P(OpeningUnderContentionTest, AValidDictationTakenOrMovedMeanwhileIsNotAFormatFault) {
    const Contention c = GetParam();
    const QString name = PutTone(Dictation(), 1000);
    const QString path = source + name;
    available->RefreshAvailableWorkList();
    ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
    // Declared outside the hook so that the other process keeps its hold after the hook returns,
    // through the load and the checks.
    std::unique_ptr<ChildHold> other;
    bool steppedIn = false;
    // Runs once, when the opening silences the prompt player: the in-use test has then passed and
    // the load has not begun. A failed ASSERT in here leaves only the lambda, not the test.
    player->beforeLoad = [&] {
        steppedIn = true;
        const QString what = c.what;
        if (what == "taken") {
            other = std::make_unique<ChildHold>(path);
            ASSERT_TRUE(other->IsHeld());
        } else if (what == "renamed") {
            ASSERT_TRUE(QFile::rename(path, source + "saved elsewhere.wav"));
        } else if (what == "folder") {
            // Gone, and something that is no dictation stands in its place.
            ASSERT_TRUE(QFile::remove(path));
            // A folder of the same name still exists as a path, so asking only whether the path
            // exists would not show that the dictation is gone.
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }
    };
    window->cmdComplete->setEnabled(false);
    Click(name);
    // Without this, a hook that never ran would show up only as puzzling failures further down.
    ASSERT_TRUE(steppedIn);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title.toStdString(), c.title);
    EXPECT_EQ(dialogs.shown()[0].text.toStdString(), c.text);
    EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 0);
    EXPECT_TRUE(state().CurrentFileName.isEmpty());
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    EXPECT_TRUE(Media()->MediaFile().isEmpty());
    if (other) {
        // Nothing is offered to move the other workstation's file away.
        EXPECT_FALSE(window->cmdComplete->isEnabled());
        // With the other process gone, any hold still found would be the program's own.
        other.reset();
        EXPECT_FALSE(IsFileInUse(path, "Standard"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Between, OpeningUnderContentionTest,
    ::testing::Values(Contention{"taken", "Velmora - File Unavailable",
                                 "The selected file is in use by another user."},
                      Contention{"renamed", "Velmora - File Not Available",
                                 "The selected file has been saved or completed or deleted by "
                                 "another user."},
                      Contention{"deleted", "Velmora - File Not Available",
                                 "The selected file has been saved or completed or deleted by "
                                 "another user."},
                      Contention{"folder", "Velmora - File Not Available",
                                 "The selected file has been saved or completed or deleted by "
                                 "another user."}),
    [](const auto& info) { return std::string(info.param.what); });

// The row that takes the removed row's place is not marked as if it were
// the open one.
TEST_F(OpeningTest, AfterAHeldRowLeavesNoOtherRowIsMarked) {
    Dictation first;
    first.fileNumber = QStringLiteral("0001");
    Dictation second;
    second.fileNumber = QStringLiteral("0002");
    const QString held = PutTone(first, 1000);
    PutTone(second, 1000);
    available->RefreshAvailableWorkList();
    QTreeWidget* list = window->listViewInQueue;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* row = nullptr;
    // The row is looked up by file name, so the test does not depend on the order of the list.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(AvailableFileNameColumn) == held)
            row = list->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    {
        ChildHold hold(source + held);
        ASSERT_TRUE(hold.IsHeld());
        // What a click does to the list before its handler runs.
        list->setCurrentItem(row);
        // Without a selected row the checks at the end would hold trivially. Click is not used
        // because it only emits the signal and selects nothing.
        ASSERT_TRUE(row->isSelected());
        emit list->itemClicked(row, 0);
    }
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // When the current row is removed, Qt makes a neighbour current by itself, so the opening has
    // to clear both the selection and the current item.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(list->currentItem(), nullptr);
}

TEST_F(OpeningTest, VoxFileIsOfferedForTheIncompatibleFolder) {
    Dictation d;
    d.extension = "VOX";
    const QString name = Put(d, "vox data");
    // Drops the four characters of ".VOX" to reach the length file that Put wrote under the same
    // base name.
    const QString aux = source + "AuxFileData/" + name.left(name.size() - 4) + ".aux";
    dialogs.Answer(DialogAnswer::No);
    Click(name);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Incompatible File Type");
    EXPECT_EQ(dialogs.shown()[0].text,
              "The selected file is not a supported file type.\n\n\rDo you want to move "
              "\n\n\r" +
                  name + "\n\n\rto " + source + "IncompatibleFiles?");
    EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::YesNo);
    // The row leaves even when the answer is No, while both files stay. The empty list makes the
    // next Click build it again and find the file.
    EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 0);
    EXPECT_TRUE(Exists(source + name));
    EXPECT_TRUE(Exists(aux));
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    EXPECT_EQ(window->WidthTwips(), 9330);

    // Yes moves it; a file of that name already there is kept beside it,
    // and the length file goes only once the move is made.
    const QString incompatible = source + "IncompatibleFiles/";
    WriteOldFile(incompatible + name, "an older one");
    dialogs.Answer(DialogAnswer::Yes);
    Click(name);
    EXPECT_FALSE(Exists(source + name));
    EXPECT_EQ(ReadAll(incompatible + name), "an older one");
    // The older file keeps the name and its content, so the second one is the moved dictation
    // under another name.
    EXPECT_EQ(QDir(incompatible).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(Exists(aux));

    // A move that cannot be made leaves the length file.
    const QString again = Put(d, "vox data");
    {
        ChildHold hold(source + again);
        dialogs.Answer(DialogAnswer::Yes);
        // The held file has to get past the in-use test here, so that the move itself is what
        // fails.
        state().FileInUseTestMode = "Bypass";
        Click(again);
    }
    EXPECT_TRUE(Exists(source + again));
    EXPECT_TRUE(Exists(aux));
}

// A file moved beside an earlier one of its name in the incompatible folder
// keeps its description, also at 254 and 255 characters.
TEST_F(OpeningTest, AFileKeptInTheIncompatibleFolderKeepsItsDescription) {
    const QString incompatible = source + "IncompatibleFiles/";
    for (const int length : {0, 254, 255}) {
        SCOPED_TRACE(length);
        Dictation d;
        d.extension = "VOX";
        d.priority = "P";
        d.dept = 12;
        d.work = 3;
        // Pads the author until the whole name has the wanted length: a name of 60 characters
        // would get 194 more to reach 254. At 255, the usual limit for one file name, nothing can
        // be added to tell the kept file apart without shortening something.
        if (length > 0) d.author += QString(length - d.Name().size(), QLatin1Char('x'));
        const QString name = Put(d, "vox data");
        WriteOldFile(incompatible + name, "an older one");
        dialogs.Answer(DialogAnswer::Yes);
        Click(name);
        EXPECT_FALSE(Exists(source + name));
        ExpectKeptBeside(incompatible, name, "an older one", "vox data");
        // Clears the folder so that the next length again meets just one earlier file.
        QDir(incompatible).removeRecursively();
    }
}

TEST_F(OpeningTest, VideoWidensTheWindowEvenWhenItCannotPlay) {
    Dictation d;
    d.extension = "avi";
    // Plain text, so the load fails and the width can come only from the kind of file.
    const QString name = Put(d, "no video inside");
    state().VideoEnlarged = true;
    Click(name);
    // Whole pixels of 15 twips.
    EXPECT_NEAR(window->WidthTwips(), 14750, 15);
    state().VideoEnlarged = false;
    // The name stays in the state after the failed load, so the same file is opened again at the
    // normal video size.
    opening->GetSelectedJob();
    EXPECT_NEAR(window->WidthTwips(), 12000, 15);
}

TEST_F(OpeningTest, StreamedFileOnlyGoesBackToThePlayer) {
    const QString streamed = drive.Path("clip.wav");
    WriteSineWav(streamed, 8000, 1000);
    // CurrentFileName names a real dictation in the source folder while the path leads elsewhere.
    // The player holding the streamed file shows that the path was used, and Play and the status
    // bar show that the usual opening steps were left out.
    const QString name = PutTone(Dictation(), 1000);
    state().ReviewOnlyPlayback = true;
    state().CurrentFilePath = streamed;
    state().CurrentFileName = name;
    opening->GetSelectedJob();
    EXPECT_EQ(Media()->MediaFile(), streamed);
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    EXPECT_TRUE(window->StatusBar1->PanelText(1).isEmpty());
}

} // namespace
} // namespace velmora::test
