// The settings dialog: its load, the Toolbox button, what each activation
// shows and refills, and the two ways of closing it.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "config/ui/pages/cross_reference_frame.h"
#include "config/ui/pages/general_settings_page.h"
#include "config/ui/pages/work_filters_page.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

// Being connected is recognised by the button's caption, with or without the "&" that marks a
// shortcut letter. A connection gives a message, but a busy job makes the button do nothing at
// all.
TEST_F(ToolboxTest, RefusedWhileConnectedAndIgnoredWhileBusy) {
    for (const char* caption : {"Disconnect", "Disconnec&t"}) {
        window->bConnect->setText(QLatin1String(caption));
        const qsizetype before = dialogs.shown().size();
        OpenToolbox();
        // The count has to be checked before last() is read, so that an old message from the
        // caption before cannot pass for a new one.
        ASSERT_EQ(dialogs.shown().size(), before + 1) << caption;
        EXPECT_EQ(dialogs.shown().last().title, "Velmora - Toolbox");
        EXPECT_EQ(dialogs.shown().last().text,
                  "DISCONNECT the FTP connection before entering the Toolbox.");
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(dialog->isVisible());
    }
    window->bConnect->setText("Connect");
    // The caption is set back first, so that the busy flag alone is what stops the dialog.
    state().JobActionBusy = true;
    const qsizetype before = dialogs.shown().size();
    OpenToolbox();
    EXPECT_EQ(dialogs.shown().size(), before);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ToolboxTest, OpeningStoresThePositionHidesTheMainWindowAndShows) {
    OpenToolbox();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(window->isVisible());
    // The settings hold the position as text in twips. It must be the plain number, without a
    // leading blank where a sign might stand.
    EXPECT_EQ(settings().PlayerTop, QString::number(window->TopTwips()));
    EXPECT_EQ(settings().PlayerLeft, QString::number(window->LeftTwips()));
    EXPECT_FALSE(settings().PlayerTop.startsWith(' '));
    EXPECT_EQ(dialog->windowTitle(), "Velmora - Toolbox");
    EXPECT_EQ(dialog->ShownPage(), ConfigPage::GeneralSettings);
}

TEST_F(ToolboxTest, LoadRunsOnceAndFillsTheFilterCombos) {
    // The combos are already filled before the dialog is first opened. This count is the measure
    // for everything below.
    const int filters = dialog->comboFilterRecall->count();
    ASSERT_GT(filters, 0);
    EXPECT_EQ(window->comboFilterChoice->count(), filters);
    EXPECT_EQ(window->comboFilterChoiceCompleted->count(), filters);
    // The load is asked for again directly and then by two openings with a close between them. If
    // any of these filled the lists again, the counts would differ.
    dialog->EnsureLoaded();
    OpenToolbox();
    dialog->mnuClose->trigger();
    OpenToolbox();
    EXPECT_EQ(dialog->comboFilterRecall->count(), filters);
    EXPECT_EQ(window->comboFilterChoice->count(), filters);
    EXPECT_TRUE(dialog->IsLoaded());
}

// Showing a mode sets the tick and the options from code, and those have handling that writes the
// mode. The mode must therefore be unchanged after each activation, including an empty one.
TEST_F(ToolboxTest, AnnouncementModesAreShownWithoutRewritingTheMode) {
    struct Case {
        const char* mode;
        bool ticked;
        bool anySelected;
    };
    // The tick and the option are separate parts of the code: "A" and "1" select all jobs, while
    // "P" and "0" select priority. "1" and "0" leave the tick off, and an empty mode shows the
    // same as "P".
    const Case cases[] = {{"A", true, true},
                          {"P", true, false},
                          {"1", false, true},
                          {"0", false, false},
                          {"", true, false}};
    GeneralSettingsPage& page = *dialog->general;
    for (const Case& c : cases) {
        settings().WorkWaitingAlertMode = c.mode;
        dialog->Form_Activate();
        EXPECT_EQ(page.chkGeneralSettings[3]->isChecked(), c.ticked) << c.mode;
        EXPECT_EQ(page.optNewWorkWaitingAllJobs->isChecked(), c.anySelected) << c.mode;
        EXPECT_EQ(page.optNewWorkWaitingPriority->isChecked(), !c.anySelected) << c.mode;
        EXPECT_EQ(page.optNewWorkWaitingAllJobs->isEnabled(), c.ticked) << c.mode;
        EXPECT_EQ(page.txtNewDictationAlertInterval->isEnabled(), c.ticked) << c.mode;
        EXPECT_EQ(settings().WorkWaitingAlertMode, c.mode);
        // The flag has to be down again after every activation; left up, it would outlast the
        // showing of the mode.
        EXPECT_FALSE(dialog->SuppressAlertOptionClick);
    }
    settings().WorkWaitingAlertMode = "A";
    // With automatic refresh on, the tick itself is disabled, although mode "A" would otherwise
    // leave it ticked and usable.
    settings().AutoRefreshMode = true;
    dialog->Form_Activate();
    EXPECT_FALSE(page.chkGeneralSettings[3]->isEnabled());
}

TEST_F(ToolboxTest, TransposeAndMirrorsAreShown) {
    struct Case {
        const char* flag;
        bool ticked;
        const char* left;
        const char* right;
    };
    // The tick is the reverse of the flag: "Y" shows it clear with F on the left, and "N" shows it
    // set with R on the left. An empty flag counts as "N".
    const Case cases[] = {{"Y", false, "F", "R"}, {"N", true, "R", "F"}, {"", true, "R", "F"}};
    GeneralSettingsPage& page = *dialog->general;
    for (const Case& c : cases) {
        settings().SwapRewFwdPedalFlag = c.flag;
        dialog->Form_Activate();
        EXPECT_EQ(page.chkSwapRewindForwardPedals->isChecked(), c.ticked) << c.flag;
        EXPECT_EQ(page.lblLeftPedal->text(), c.left) << c.flag;
        EXPECT_EQ(page.lblRightPedal->text(), c.right) << c.flag;
    }
    // A mirror that changes writes its code back, as a click would.
    settings().AutoQueueDocumentFlag = "Y";
    // The prompts flag is emptied for the first activation so that "Y" in the second one is a
    // change. A tick that does not change would set off no handling and leave AudioPromptsOn as it
    // was.
    settings().AudioPromptsFlag = "";
    state().AutoQueueNext = false;
    dialog->Form_Activate();
    EXPECT_TRUE(page.chkGeneralSettings[2]->isChecked());
    EXPECT_TRUE(state().AutoQueueNext);
    settings().AudioPromptsFlag = "Y";
    dialog->Form_Activate();
    EXPECT_TRUE(page.chkAudioPrompts->isChecked());
    EXPECT_TRUE(state().AudioPromptsOn);
}

TEST_F(ToolboxTest, SlidersReadTheLeadingNumberAndOutOfRangeValuesAreHeld) {
    struct Case {
        const char* text;
        int position;
    };
    const Case cases[] = {{"", 0}, {"abc", 0}, {"7x", 7}, {"99", 15}};
    GeneralSettingsPage& page = *dialog->general;
    for (const Case& c : cases) {
        // The slider moves to 3 before the setting is written, for its own handling writes the
        // setting too. In the other order the row's text would be lost. It also makes sure that a
        // result of 0 is a real move.
        page.sliderAutoPreview->setValue(3);
        settings().AutoPreview = c.text;
        dialog->Form_Activate();
        EXPECT_EQ(page.sliderAutoPreview->value(), c.position) << c.text;
        // The slider moved, so its change handling wrote its value back.
        EXPECT_EQ(settings().AutoPreview, QString::number(c.position)) << c.text;
    }
    // The volume is held at its upper end, 100, and written back as such. The backspace value is
    // in range, so it reaches the frame's title unchanged.
    settings().PromptVolume = "250";
    settings().AutoBackspace = "4";
    dialog->Form_Activate();
    EXPECT_EQ(page.sldPromptVol->value(), 100);
    EXPECT_EQ(settings().PromptVolume, "100");
    EXPECT_EQ(page.frameAutoBackspace->title(), "Auto Backspace:  4");
    // The 15 comes from the last row above, where "99" was held at the slider's end and written
    // back, so this activation reads "15".
    EXPECT_EQ(page.frameAutoPreview->title(), "Audio Preview:  15");
}

TEST_F(ToolboxTest, CrossReferenceListsHoldOneEntryPerNumber) {
    CrossReferenceFrame& page = *dialog->crossReferences;
    // Each activation refills the lists, so several in a row must leave one entry per number and
    // not add to those already there.
    for (int i = 0; i < 3; ++i)
        dialog->Form_Activate();
    // There are 100 entries, for 0 to 99. These lists have no blank entry, unlike the combos of
    // the WORK FILTERS page, so here position and number are equal.
    EXPECT_EQ(page.comboWorkCrossRef->count(), 100);
    EXPECT_EQ(page.comboDeptCrossRef->count(), 100);
    EXPECT_EQ(page.comboWorkXRefNumericSorter->count(), 100);
    EXPECT_EQ(page.txtWorkXRefNumericSorter->text(), "0");

    // The missing numbers read as names of their own.
    Exec("DELETE FROM WorkXRef WHERE CAST(NumericSorter AS INTEGER) >= 60");
    dialog->Form_Activate();
    EXPECT_EQ(page.comboWorkCrossRef->count(), 100);
    EXPECT_EQ(page.comboDeptCrossRef->count(), 100);
    EXPECT_EQ(page.comboWorkCrossRef->itemText(60), "60");
    EXPECT_EQ(page.comboWorkXRefNumericSorter->count(), 100);
    EXPECT_EQ(page.comboWorkXRefNumericSorter->itemText(99), "99");
}

TEST_F(ToolboxTest, ActivationLeavesTheDateOrderAndSetsCaptionsAndButtons) {
    state().DateOrder = "MMDDYY";
    // The setting and the run-time order disagree on purpose. The option has to show the setting,
    // while the order in use and the date box's tooltip stay as they were.
    settings().DateFormatFlag = false;
    const QString tooltip = dialog->workFilters->txtInQueueFilterDateFrom->toolTip();
    settings().SubjectHeading = "Case No";
    // A started job disables the button. Without one the current list decides: "Queue" enables it
    // and "Complete" does not.
    state().JobStarted = true;
    dialog->Form_Activate();
    EXPECT_TRUE(dialog->general->optDDMMYYYY->isChecked());
    EXPECT_EQ(state().DateOrder, "MMDDYY");
    EXPECT_EQ(dialog->workFilters->txtInQueueFilterDateFrom->toolTip(), tooltip);
    EXPECT_FALSE(dialog->SuppressDateOptionClick);
    EXPECT_EQ(dialog->general->chkCopyToClipboard[0]->text(),
              "Copy Case No to Clipboard Upon Initial Play");
    EXPECT_FALSE(dialog->general->cmdTooboxCommands[2]->isEnabled());
    state().JobStarted = false;
    state().CurrentListView = "Queue";
    dialog->Form_Activate();
    EXPECT_TRUE(dialog->general->cmdTooboxCommands[2]->isEnabled());
    state().CurrentListView = "Complete";
    dialog->Form_Activate();
    EXPECT_FALSE(dialog->general->cmdTooboxCommands[2]->isEnabled());
}

// With no rows at all the lists still offer their 100 numbers, and the close must not give up
// before it has written the settings.
TEST_F(ToolboxTest, AnEmptyCrossReferenceTableShowsNoRowAndTheCloseStillStores) {
    Exec("DELETE FROM WorkXRef");
    settings().AutoPreview = "4";
    OpenToolbox();
    EXPECT_EQ(dialog->crossReferences->comboWorkCrossRef->count(), 100);
    EXPECT_EQ(dialog->crossReferences->txtWorkXRef->text(), "0");
    dialog->mnuClose->trigger();
    EXPECT_EQ(StoredField("AutoPreview"), "4");
}

// A settings row that cannot be read at the dialog's load is told once; the
// dialog is made all the same.
TEST_F(ToolboxTest, AnUnreadableRowAtLoadIsToldOnce) {
    Exec("DELETE FROM GeneralSettings");
    const qsizetype before = dialogs.shown().size();
    // The fixture's dialog has already been loaded, so a second one is built over the same
    // settings and database to meet the missing row during its own load.
    frmConfiguration other(programFolder, runState, settings(), criteria, database(), dialogs,
                           clock, *window, {});
    other.EnsureLoaded();
    // The row is still missing at the second call. That call must not try again, or the user would
    // be told twice.
    other.EnsureLoaded();
    ASSERT_EQ(dialogs.shown().size(), before + 1);
    EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Warning);
    EXPECT_TRUE(other.IsLoaded());
}

// Both ways out store the same row and refresh the same run-time state.
TEST_F(ToolboxTest, CloseMenuAndCloseBoxStoreAndRefreshAlike) {
    // "2" names the third source. An empty choice and "7", which is past the last source, both
    // fall back to the first.
    for (const char* choice : {"2", "", "7"}) {
        QStringList rows;
        QStringList actives;
        QStringList recipients;
        for (const bool menu : {true, false}) {
            // The first pass through the inner loop stores its own values, so the row is put back
            // before each way of closing. Otherwise the second way would start from the first
            // one's result and prove nothing.
            Exec("UPDATE GeneralSettings SET EmailTo = 'old@x', InQueuePathPool1 = 'x'");
            // The settings in memory are read again from the row just reset, so fields not set
            // below also start equal in both passes.
            ASSERT_TRUE(settings().Load(database()));
            settings().InQueuePath = drive.Path("One");
            settings().InQueuePathPool1 = "c:\\Kelmor\\Velmora";
            settings().InQueuePathPool2 = drive.Path("Three");
            settings().InQueuePathPool3 = drive.Path("Four");
            settings().EmailTo = "new@x";
            // The old address and the "unset" folder are values that the close has to replace. If
            // it skipped the refresh, they would still be there afterwards.
            state().AlertToAddress = "old@x";
            state().ActiveSourceFolder = "unset";
            window->txtFilterPoolPathChoice->setText(QLatin1String(choice));
            OpenToolbox();
            // Calls made while opening are dropped here, so the list holds what the close itself
            // did: exactly one Reload.
            calls.clear();
            if (menu)
                dialog->mnuClose->trigger();
            else
                dialog->close();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(calls, QStringList{"Reload"});
            rows << StoredRow().join('|');
            actives << state().ActiveSourceFolder;
            recipients << state().AlertToAddress;
        }
        EXPECT_EQ(rows[0], rows[1]) << choice;
        EXPECT_EQ(actives[0], actives[1]) << choice;
        EXPECT_EQ(recipients, QStringList({"new@x", "new@x"}));
        // The choice counts from 0, so "2" leads to InQueuePathPool2, the folder "Three". The
        // active folder also gains a closing slash.
        const QString expected =
            QLatin1String(choice) == "2" ? drive.Path("Three/") : drive.Path("One/");
        EXPECT_EQ(actives[0], expected) << choice;
        EXPECT_EQ(StoredField("EmailTo"), "new@x");
        // The program folder was replaced by its InQueue folder. The row keeps that in the stored
        // drive form, while the run-time folder below points into the real program folder.
        EXPECT_EQ(StoredField("InQueuePathPool1"), "c:\\Kelmor\\Velmora\\Files\\InQueue");
        EXPECT_EQ(state().SourceFolder2, programFolder + "/Files/InQueue/");
    }
}

TEST_F(ToolboxTest, AFailedWriteKeepsTheOldRowAndSaysSo) {
    const QString old = StoredField("AutoPreview");
    // The new value has to differ from the stored one, or a write that went through could not be
    // told from one that was refused.
    settings().AutoPreview = old == "12" ? "11" : "12";
    // RAISE(ABORT) makes SQLite undo the whole statement, so the row keeps all its old values and
    // the write reports an error.
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON GeneralSettings BEGIN SELECT RAISE(ABORT, "
         "'disk full'); END");
    OpenToolbox();
    const qsizetype before = dialogs.shown().size();
    dialog->mnuClose->trigger();
    EXPECT_EQ(StoredField("AutoPreview"), old);
    ASSERT_EQ(dialogs.shown().size(), before + 1);
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Toolbox");
    EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Warning);
    // The failure does not hold the user in the dialog. It closes and the main window returns,
    // just as after a successful write.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(dialog->isVisible());

    // The value refused before is still in memory. Once the trigger is gone, the next close has to
    // store it without its being entered again.
    Exec("DROP TRIGGER refuse");
    OpenToolbox();
    dialog->mnuClose->trigger();
    EXPECT_EQ(StoredField("AutoPreview"), settings().AutoPreview);
}

TEST_F(ToolboxTest, FtpPageSlotTakesThePageAndJoinsTheClose) {
    // The page is made without a parent. SetFtpSettingsPage puts it under frameFtp, and from then
    // on Qt deletes it together with that frame.
    auto* page = new QWidget;
    page->setObjectName("ftpPage");
    QStringList ftp;
    bool saveSucceeds = true;
    // The hooks record their order in a local list and capture by reference, so the dialog may
    // call them only while this test body runs.
    FtpSettingsPageHooks hooks;
    hooks.showCurrentProfile = [&] { ftp << "show"; };
    hooks.saveFtpConfigSettings = [&] {
        ftp << "save";
        return saveSucceeds;
    };
    hooks.afterSave = [&] { ftp << "after"; };
    hooks.maskPassword = [&] { ftp << "mask"; };
    dialog->SetFtpSettingsPage(page, hooks);
    EXPECT_EQ(page->parentWidget(), dialog->frameFtp);
    OpenToolbox();
    dialog->close();
    // The profile is shown before the password is masked, and both come before the save. afterSave
    // follows last, as it depends on the save's answer.
    EXPECT_EQ(ftp, QStringList({"show", "mask", "save", "after"}));

    ftp.clear();
    // When the FTP save answers false, the close goes no further: afterSave is not called and the
    // settings row is not written, so AutoPreview keeps its old stored value.
    saveSucceeds = false;
    const QString old = StoredField("AutoPreview");
    settings().AutoPreview = old == "12" ? "11" : "12";
    OpenToolbox();
    dialog->mnuClose->trigger();
    EXPECT_EQ(ftp, QStringList({"show", "mask", "save"}));
    EXPECT_EQ(StoredField("AutoPreview"), old);
}

} // namespace
} // namespace velmora::test
