// The general options of the settings dialog: each takes effect at once in
// the running program, the two menu-hiding modes together, the announcement
// with its baseline and interval, the name and the report format.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "config/ui/pages/general_options_group.h"
#include "config/ui/pages/general_settings_page.h"
#include "settings/general_settings.h"
#include "toolbox_fixture.h"
#include "worklists/work_waiting_alert.h"

namespace velmora::test {
namespace {

// Drives the general options through the dialog's own widgets and checks where each change lands:
// the settings object, the run state, the main window or the stored row. SetUp builds a dialog
// through Reload, which wires hooks that note their calls in `calls`; a test that needs other
// stored values changes the settings and calls Reload again. Set clicks a box as a user would, so
// the dialog's handlers run, and the test then reads settings() and state(), which the dialog
// shares. The last test closes the dialog and reads the values back from the database.
class GeneralOptionsTest : public ToolboxTest {
  protected:
    void SetUp() override {
        ToolboxTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this test
        // Reload would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        Reload();
    }
    // A dialog loaded anew from the settings as they are now, its
    // neighbours recorded in `calls`.
    void Reload() {
        // The old dialog goes before the new one is built, so two dialogs never work on the same
        // window and settings at once.
        dialog.reset();
        ConfigurationHooks hooks;
        hooks.showFtpDownloadView = [this] { calls << "ShowFtpDownloadView"; };
        // Writes the name to the run state and to the settings, so a test can see that the name
        // box is filled again after the call.
        hooks.loadWindowsUserName = [this] {
            calls << "LoadWindowsUserName";
            state().TranscriptionistName = "winuser";
            settings().PlayerUser = "winuser";
        };
        dialog = std::make_unique<frmConfiguration>(programFolder, runState, settings(), criteria,
                                                    database(), dialogs, clock, *window, hooks);
        dialog->EnsureLoaded();
        // Calls made while loading are dropped, so a test compares `calls` with the effects of its
        // own clicks.
        calls.clear();
    }
    QCheckBox* Box(int index) { return dialog->general->chkGeneralSettings[index]; }
    // Ticks or unticks a box as the user does.
    void Set(int index, bool ticked) {
        // click() emits clicked, which setChecked() does not. A box already in the wanted state is
        // not clicked, so no handler runs for it.
        if (Box(index)->isChecked() != ticked) Box(index)->click();
    }
    GeneralOptionsGroup& options() { return *dialog->options; }
};

TEST_F(GeneralOptionsTest, IntervalBoxKeepsOneToSixtySeconds) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // A letter is dropped, an empty box and 0 rise to 1, 75 falls to 60, and 60 itself is still
    // allowed.
    const Case cases[] = {{"5a", "5"},  {"", "1"},    {"0", "1"},
                          {"75", "60"}, {"60", "60"}, {"7", "7"}};
    QLineEdit* box = dialog->general->txtNewDictationAlertInterval;
    for (const Case& c : cases) {
        box->setText(QLatin1String(c.typed));
        // setText() does not emit textEdited, so the handler is called by hand.
        options().txtNewDictationAlertInterval_Change();
        EXPECT_EQ(box->text(), QLatin1String(c.kept)) << c.typed;
        EXPECT_EQ(settings().NewDictationAlertInterval, QLatin1String(c.kept)) << c.typed;
    }
    // Typed keys take the same road: a letter after a digit goes at once.
    box->setEnabled(true);
    // The box has to stay empty here. Were the handler to turn it into "1" at once, as it does
    // with an empty text above, the typed 2 would stand next to that 1.
    box->clear();
    QTest::keyClicks(box, "2x");
    EXPECT_EQ(box->text(), "2");
    EXPECT_EQ(settings().NewDictationAlertInterval, "2");
}

TEST_F(GeneralOptionsTest, IntervalRestartsTheTimerOnlyWhileTheAnnouncementIsOn) {
    QTimer* timer = window->tmrWorkWaitingAlert;
    QLineEdit* box = dialog->general->txtNewDictationAlertInterval;
    // "0" is the mode that unticking writes below. The box has to start unticked, or Set(3, true)
    // would click nothing.
    settings().WorkWaitingAlertMode = "0";
    dialog->Form_Activate();
    // Stopped by hand, so a running timer after the change could only have been started by the
    // handler.
    timer->stop();
    box->setText("9");
    options().txtNewDictationAlertInterval_Change();
    EXPECT_FALSE(timer->isActive());

    // Ticking from "0" gives "P" here; the next test starts from "1" with an active source folder
    // and gets "A".
    Set(3, true);
    EXPECT_EQ(settings().WorkWaitingAlertMode, "P");
    EXPECT_TRUE(box->isEnabled());
    box->setText("12");
    options().txtNewDictationAlertInterval_Change();
    EXPECT_TRUE(timer->isActive());
    // The box holds seconds and the timer takes milliseconds: 12 becomes 12000.
    EXPECT_EQ(timer->interval(), 12000);

    // Off: the mode says so and the timer runs on, its tick doing nothing.
    Set(3, false);
    EXPECT_EQ(settings().WorkWaitingAlertMode, "0");
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(box->isEnabled());
}

// The announcement's window as the tick sees it: the Available view shown.
class AvailableViewShown : public AnnouncementWindow {
  public:
    // With these three answers false, the second tick in the test below does show its message.
    bool OtherViewShown() const override { return false; }
    bool SettingsDialogVisible() const override { return false; }
    bool Minimised() const override { return false; }
    void RestoreNormal() override {}
    void SetTopmost(bool) override {}
    void ShowSourceBusy() override {}
    // The test calls the tick itself, so the timer requests can be ignored and no real time has to
    // pass.
    void StopTimer() override {}
    void StartTimer(int) override {}
};

TEST_F(GeneralOptionsTest, TickingTheAnnouncementCountsTheFilesAlreadyThere) {
    const QString source = drive.Path("Source1");
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        WriteOldFile(source + '/' + QLatin1String(name));
    state().ActiveSourceFolder = source + '/';
    // Starts from 0, so the 3 expected after the click must come from counting the wav files in
    // the folder.
    state().LastAvailableCount = 0;
    settings().WorkWaitingAlertMode = "1";
    dialog->Form_Activate();

    Set(3, true);
    EXPECT_EQ(settings().WorkWaitingAlertMode, "A");
    // This count is the baseline of the announcement. Left at 0, the three old files would look
    // like new arrivals at the first tick.
    EXPECT_EQ(state().LastAvailableCount, 3);

    AvailableViewShown view;
    QStringList prompts;
    AnnouncementHooks hooks;
    hooks.stopPlayback = [] {};
    // The prompt names are the one thing kept; the other hooks do nothing, so there is no pause
    // and no refresh.
    hooks.playPrompt = [&prompts](const QString& name) { prompts << name; };
    hooks.pause = [](double) {};
    hooks.pressRefreshList = [] {};
    // The alert works on the same state and settings as the dialog, which is how the baseline of 3
    // reaches it.
    WorkWaitingAlert alert(state(), settings(), dialogs, view, hooks);
    // Messages are compared by how many were added, so earlier ones do not disturb the test.
    const qsizetype before = dialogs.shown().size();
    alert.tmrWorkWaitingAlert_Timer();
    EXPECT_EQ(dialogs.shown().size(), before) << "the three files were there before";

    WriteOldFile(source + "/d.wav");
    // The answer has to be ready before the tick, because the question is asked and answered
    // within it.
    dialogs.Answer(DialogAnswer::No);
    alert.tmrWorkWaitingAlert_Timer();
    ASSERT_EQ(dialogs.shown().size(), before + 1);
    EXPECT_TRUE(dialogs.shown().last().text.startsWith("New dictation has arrived."));
    // One prompt over both ticks: the first tick was silent, and the fourth file caused the second
    // to speak.
    EXPECT_EQ(prompts, QStringList{"NewDocInQ"});
}

TEST_F(GeneralOptionsTest, NameKeepsLettersAndDigitsAndReachesTheTranscriptionistsName) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The name is cut at the first character that is neither letter nor digit, not merely cleaned
    // of it: "Jo.e" gives "Jo", not "Joe". When nothing is left, as with "" or "-x", it becomes
    // "Saved".
    const Case cases[] = {
        {"Ann B", "Ann"}, {"", "Saved"}, {"Jo.e", "Jo"}, {"Ann2", "Ann2"}, {"-x", "Saved"}};
    QLineEdit* box = options().txtUserName;
    for (const Case& c : cases) {
        box->setText(QLatin1String(c.typed));
        options().txtUserName_Change();
        EXPECT_EQ(box->text(), QLatin1String(c.kept)) << c.typed;
        EXPECT_EQ(settings().PlayerUser, QLatin1String(c.kept)) << c.typed;
        EXPECT_EQ(state().TranscriptionistName, QLatin1String(c.kept)) << c.typed;
    }
    box->setText("Kim");
    options().txtUserName_Change();
    // Real key presses reach the handler through the box's own signal: the space is removed at
    // once and the name before it stays.
    QTest::keyClicks(box, " ");
    EXPECT_EQ(box->text(), "Kim");
    EXPECT_EQ(state().TranscriptionistName, "Kim");
}

TEST_F(GeneralOptionsTest, StoredNameIsShownAsStoredUntilItIsTyped) {
    // The change handler would cut this name to "Ann", so it shows whether loading or activating
    // the dialog runs that handler.
    settings().PlayerUser = "Ann B";
    Reload();
    dialog->Form_Activate();
    EXPECT_EQ(options().txtUserName->text(), "Ann B");
    EXPECT_EQ(settings().PlayerUser, "Ann B");
}

TEST_F(GeneralOptionsTest, WindowsUserReplacesTheNameAndLocksTheBox) {
    Set(9, true);
    EXPECT_EQ(calls, QStringList{"LoadWindowsUserName"});
    EXPECT_TRUE(settings().UseWindowsUserForTranName);
    EXPECT_EQ(options().txtUserName->text(), "winuser");
    EXPECT_FALSE(options().txtUserName->isEnabled());
    // Unticking unlocks the box but does not bring back an earlier name.
    Set(9, false);
    EXPECT_TRUE(options().txtUserName->isEnabled());
    EXPECT_EQ(options().txtUserName->text(), "winuser");
}

TEST_F(GeneralOptionsTest, ReviewOnlyTiesTheBypassOfTheInUseTest) {
    // Box 7 starts unticked, so its tick afterwards is the work of box 12.
    Set(7, false);
    Set(12, true);
    EXPECT_TRUE(Box(7)->isChecked());
    EXPECT_TRUE(settings().BypassFileInUseTest);
    EXPECT_TRUE(settings().ReviewOnlyMode);
    EXPECT_EQ(state().FileInUseTestMode, "Bypass");
    EXPECT_TRUE(state().ReviewOnlyPlayback);
    EXPECT_TRUE(state().ReviewOnlySetting);
    // Box 7 goes off together with box 12, and the in-use test returns to "Standard".
    Set(12, false);
    EXPECT_FALSE(Box(7)->isChecked());
    EXPECT_FALSE(settings().BypassFileInUseTest);
    EXPECT_EQ(state().FileInUseTestMode, "Standard");
    EXPECT_FALSE(state().ReviewOnlySetting);

    // Bypass alone, and a stored review-only mode ticks it at the load.
    Set(7, true);
    EXPECT_EQ(state().FileInUseTestMode, "Bypass");
    // These two settings disagree. Loading settles it in favour of ReviewOnlyMode and corrects the
    // bypass setting as well as its box.
    settings().BypassFileInUseTest = false;
    settings().ReviewOnlyMode = true;
    Reload();
    EXPECT_TRUE(settings().BypassFileInUseTest);
    EXPECT_TRUE(Box(7)->isChecked());
    EXPECT_TRUE(Box(12)->isChecked());
}

TEST_F(GeneralOptionsTest, UntickingOneModeKeepsHiddenWhatTheOtherHides) {
    frmMain& w = *window;
    // The button is asked through isHidden(), its own flag, because isVisible() is also false
    // while the window around it is not shown.
    auto shown = [&w] {
        return QList<bool>{w.mnuViewQueue->isVisible(),  w.mnuViewCompleted->isVisible(),
                           w.mnuViewFtp->isVisible(),    w.mnuImportWork->isVisible(),
                           w.mnuStreamWork->isVisible(), w.mnuDocuments->isVisible(),
                           !w.cmdUploadTo[0]->isHidden()};
    };
    // The order is that of the lambda above. Mode 10 leaves the FTP view, the documents menu and
    // the upload button; mode 12 leaves the queue view. The two sets share no entry, so both modes
    // together leave nothing.
    const QList<bool> all{true, true, true, true, true, true, true};
    const QList<bool> documentsOnly{false, false, true, false, false, true, true};
    const QList<bool> reviewOnly{true, false, false, false, false, false, false};
    const QList<bool> none{false, false, false, false, false, false, false};
    // Both orders of unticking.
    for (int first : {10, 12}) {
        const int second = first == 10 ? 12 : 10;
        Set(10, true);
        EXPECT_EQ(shown(), documentsOnly);
        Set(12, true);
        EXPECT_EQ(shown(), none);
        Set(first, false);
        // The mode still ticked decides: after 10 goes first, 12 still hides all but the queue
        // view. An untick that simply showed its own entries again would fail here.
        EXPECT_EQ(shown(), first == 10 ? reviewOnly : documentsOnly) << first;
        Set(second, false);
        EXPECT_EQ(shown(), all) << first;
    }
}

TEST_F(GeneralOptionsTest, DocumentRetrievalTicksAndLocksTheDownloadOptionAndShowsTheView) {
    // Unticked first, so the tick found later must come from box 10.
    Set(8, false);
    Set(10, true);
    EXPECT_TRUE(settings().ShowDownloadAndDocumentMenuOnly);
    EXPECT_TRUE(Box(8)->isChecked());
    EXPECT_FALSE(Box(8)->isEnabled());
    EXPECT_EQ(calls, QStringList{"ShowFtpDownloadView"});
    Set(10, false);
    EXPECT_TRUE(Box(8)->isEnabled());
    // Only the lock is lifted; box 8 keeps the tick it was given, although it was off before.
    EXPECT_TRUE(Box(8)->isChecked());
}

TEST_F(GeneralOptionsTest, AltHotKeysSetTheMainWindowsCaptions) {
    frmMain& w = *window;
    // Captions without the mark; the same table serves for switching on and off.
    const QList<QPair<QAbstractButton*, const char*>> buttons = {
        {w.cmdComplete, "Completed"},
        {w.cmdSkip, "Skip"},
        {w.cmdSave, "Save"},
        {w.cmdSpeedHigher, "+"},
        {w.cmdSpeedLower, "-"},
        {w.cmdNormalSpeed, "^"},
        {w.cmdMoveToQueue, "Move to AVAILABLE"},
        {w.cmdUpdateFileList, "Refresh"},
        {w.cmdUpdateCompletedList, "Refresh"},
        {w.bConnect, "Connect"},
        {w.cmdPlay, "Play"},
        {w.cmdStop, "Stop"},
        {w.cmdRewind, "<"},
        {w.cmdForward, ">"}};
    Set(6, true);
    EXPECT_TRUE(settings().AltKeyboardMode);
    for (const auto& [button, plain] : buttons) {
        EXPECT_TRUE(button->text().contains(u'&')) << plain;
        // text() returns a copy, so removing the mark leaves the button alone. In Qt the & makes
        // the next letter the Alt key: "S&kip" answers to Alt+K.
        EXPECT_EQ(button->text().remove(u'&'), QLatin1String(plain));
    }
    EXPECT_EQ(w.mnuDocuments->text(), "Docume&nts");
    EXPECT_EQ(w.cmdSkip->text(), "S&kip");
    // Off gives the plain captions, "Refresh" included.
    Set(6, false);
    for (const auto& [button, plain] : buttons)
        EXPECT_EQ(button->text(), QLatin1String(plain));
    EXPECT_EQ(w.mnuDocuments->text(), "Documents");
}

TEST_F(GeneralOptionsTest, FlagsReportFormatAndClipboardTakeEffectAtOnce) {
    struct Case {
        int index;
        // A pointer to member lets one loop check a different setting for each box.
        bool GeneralSettings::*field;
    };
    const Case bound[] = {{4, &GeneralSettings::VPNAccelerationMode},
                          {5, &GeneralSettings::DeleteOriginalAfterImportFlag},
                          {11, &GeneralSettings::PlayBeepTonesWhenWinding}};
    for (const Case& c : bound) {
        Set(c.index, true);
        EXPECT_TRUE(settings().*c.field) << c.index;
        Set(c.index, false);
        EXPECT_FALSE(settings().*c.field) << c.index;
    }
    // The loop left both off; ticked again, they are now checked on the run state's side.
    Set(4, true);
    Set(11, true);
    EXPECT_TRUE(state().OmitFileLengths);
    EXPECT_TRUE(state().BeepWhileWinding);

    options().optReportAsDoc->click();
    // The setting holds the program's name, the run state the file extension that goes with it.
    EXPECT_EQ(settings().WordProcessorPath, "Word");
    EXPECT_EQ(state().ReportFileExtension, ".doc");
    options().optReportAsWpd->click();
    EXPECT_EQ(settings().WordProcessorPath, "Word Perfect");
    EXPECT_EQ(state().ReportFileExtension, ".wpd");

    QCheckBox* reference = dialog->general->chkCopyToClipboard[0];
    QCheckBox* time = dialog->general->chkCopyToClipboard[1];
    // setChecked() emits no clicked, so both boxes start unticked without running a click handler.
    reference->setChecked(false);
    time->setChecked(false);
    reference->click();
    EXPECT_TRUE(state().ClipReferenceOnPlay);
    EXPECT_FALSE(state().ClipTimeOnStop);
    time->click();
    EXPECT_TRUE(state().ClipTimeOnStop);
}

TEST_F(GeneralOptionsTest, StoredFlagsAndReportFormatReachTheRowAtClose) {
    Set(5, true);
    Set(8, true);
    options().optReportAsDoc->click();
    dialog->mnuClose->trigger();
    // A fresh object filled from the database, so the values come from the stored row and not from
    // the dialog's settings in memory.
    GeneralSettings stored;
    ASSERT_TRUE(stored.Load(database()));
    EXPECT_EQ(stored.WordProcessorPath, "Word");
    EXPECT_TRUE(stored.ShowDownloadMenuAtStartupFlag);
    EXPECT_TRUE(stored.DeleteOriginalAfterImportFlag);
}

} // namespace
} // namespace velmora::test
