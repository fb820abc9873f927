// The Completed view over real folders in a real main window: its refresh
// sequence, the three actions on completed dictations and the reports.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "intake/aux_length_file.h"
#include "settings/work_filter_criteria.h"
#include "shell/main_window_fixture.h"
#include "support/fault_injection.h"
#include "support/menu_command.h"
#include "support/unwritable_folder.h"
#include "worklists/ui/completed_view.h"
#include "worklists/ui/completed_work_actions.h"
#include "worklists/ui/completed_work_list.h"
#include "worklists/ui/work_list_busy_state.h"
#include "worklists/ui/work_reports.h"
#include "worklists/worklist_fixture.h"

namespace velmora::test {
namespace {

// Only the file number varies between calls; every field not set here keeps the default of
// Dictation, which is where the author name expected in the delete question and the report comes
// from.
Dictation CompletedDictation(const char* fileNumber) {
    Dictation d;
    d.fileNumber = QString::fromLatin1(fileNumber);
    d.status = QStringLiteral("Completed");
    d.transcriptionist = QStringLiteral("Mary");
    return d;
}

// Runs the real list, busy state, view and actions against one main window, so a test clicks the
// window's own buttons and then checks files, labels and state. The player and the prompts are
// replaced by hooks that write each call into a string list, which lets a test compare both the
// calls and their order.
class CompletedViewTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this test
        // the lines below would go on with a drive or window that may not have been set up.
        if (HasFatalFailure()) return;
        source = drive.Path("Source1/");
        completed = source + "Completed/";
        QDir().mkpath(completed);
        state().ActiveSourceFolder = source;
        state().AudioPromptsOn = true;
        CompletedListHooks listHooks;
        // The list calls this hook while it builds its rows, which gives a test a place to act in
        // the middle of a refresh through duringBuild.
        listHooks.pause = [this](double) {
            ++buildPauses;
            if (duringBuild) duringBuild();
        };
        list = std::make_unique<CompletedWorkList>(state(), filter, database(), dialogs, *window,
                                                   clock, CompletedListControls::Of(*window),
                                                   listHooks);
        busy = std::make_unique<WorkListBusyState>(*window);
        // The same hooks go to the view and to the actions, so player and prompts hold the calls
        // of both in the order they were made.
        CompletedPlayerHooks hooks;
        hooks.stopMedia = [this] { player << "stop"; };
        hooks.releaseMediaFile = [this] { player << "release"; };
        hooks.mediaControl = [this](const QString& c) { player << "media " + c; };
        hooks.playPrompt = [this](const QString& name) { prompts << name; };
        // An empty pause keeps the tests from waiting in real time.
        hooks.pause = [](double) {};
        view = std::make_unique<CompletedView>(state(), *window, *list, *busy, hooks);
        actions =
            std::make_unique<CompletedWorkActions>(state(), *window, dialogs, clock, *list, hooks);
    }
    // Taken down in the reverse order of SetUp, and before the base class: the actions and the
    // view were built on the list, and all four objects on the window.
    void TearDown() override {
        actions.reset();
        view.reset();
        busy.reset();
        list.reset();
        MainWindowTest::TearDown();
    }

    // The audio file goes into the Completed folder, but its length file is written against the
    // source folder, where AuxOf looks for it as well. The default of 1000 ms shows as 00:00:01 in
    // the totals.
    QString PutCompleted(const Dictation& d, double lengthMs = 1000) {
        WriteOldFile(completed + d.Name());
        AuxLengthFile::Write(source, d.Name(), lengthMs);
        return completed + d.Name();
    }
    QString AuxOf(const QString& name) const { return AuxLengthFile::PathOf(source, name); }
    // The print buttons form an array with one entry per list: 0 prints Available and 1 prints
    // Completed, so only entry 1 belongs to this view.
    QList<QPushButton*> RowButtons() const {
        return {window->cmdMoveToQueue, window->cmdDeleteOneCompleted,
                window->cmdDeleteAllCompleted, window->cmdPrintAvailableCompletedList[1]};
    }
    void ExpectRowButtons(bool on) {
        for (QPushButton* b : RowButtons())
            EXPECT_EQ(b->isEnabled(), on) << b->objectName().toStdString();
    }
    // Refreshes and selects the row of the given name as a row click does.
    void Select(const QString& name) {
        // The refresh comes first because the row must exist before it can be found. A name that
        // is not listed leaves the state as it was and fails the assertion below.
        window->cmdUpdateCompletedList->click();
        QTreeWidget* rows = window->listViewCompleted;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            if (rows->topLevelItem(i)->text(15) == name) {
                state().CompletedFileName = name;
                // The selected index counts from one: the first row, i = 0, is stored as 1.
                state().CompletedSelectedIndex = i + 1;
            }
        // A failed assertion here returns from Select only, and the calling test still runs on.
        ASSERT_EQ(state().CompletedFileName, name);
        // Drops the prompt of the refresh above, so that a test sees only the prompts of the
        // action it takes next.
        prompts.clear();
    }
    int Rows() const { return window->listViewCompleted->topLevelItemCount(); }

    QString source;
    QString completed;
    WorkFilterCriteria filter;
    std::unique_ptr<CompletedWorkList> list;
    std::unique_ptr<WorkListBusyState> busy;
    std::unique_ptr<CompletedView> view;
    std::unique_ptr<CompletedWorkActions> actions;
    QStringList player;
    QStringList prompts;
    int buildPauses = 0;
    // Empty unless a test sets it; the pause hook of the list then calls it from inside the build.
    std::function<void()> duringBuild;
};

TEST_F(CompletedViewTest, AnEmptyFolderLeavesTheButtonsOff) {
    // Switched on by hand first, so that finding them off afterwards proves the refresh did it and
    // not the window's starting state.
    for (QPushButton* b : RowButtons())
        b->setEnabled(true);
    window->cmdUpdateCompletedList->click();
    EXPECT_EQ(Rows(), 0);
    ExpectRowButtons(false);
    EXPECT_EQ(prompts, QStringList{"RefreshCompleted"});
    EXPECT_EQ(state().CurrentListView, "Complete");
    EXPECT_FALSE(state().ListRefreshInProgress);
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     0     00:00:00");
    EXPECT_EQ(window->lblFilePositionHMS->text(), "00:00:00");
    // Playback must be stopped and the media file released before the player is closed. Only the
    // first three calls are compared, so later player calls do not matter here.
    EXPECT_EQ(player.mid(0, 3), (QStringList{"stop", "release", "media Close"}));
    // The refresh must leave the window usable again: every work menu is back on and the volume
    // works, while the position slider stays off.
    for (QAction* menu : window->WorkMenus())
        EXPECT_TRUE(menu->isEnabled());
    EXPECT_FALSE(window->slPosition->isEnabled());
    EXPECT_TRUE(window->sldVol->isEnabled());
}

// The list is filled either way; AutoQueueNext only silences the prompt. The prompts are not
// cleared between the two commands, so the single entry at the end must come from the second one.
TEST_F(CompletedViewTest, TheMenuPlaysItsPromptOnlyWithoutAutoQueue) {
    PutCompleted(CompletedDictation("0001"));
    state().AutoQueueNext = true;
    ChooseMenuCommand(window->mnuViewCompleted);
    EXPECT_EQ(Rows(), 1);
    ExpectRowButtons(true);
    EXPECT_TRUE(prompts.isEmpty());
    state().AutoQueueNext = false;
    ChooseMenuCommand(window->mnuViewCompleted);
    EXPECT_EQ(prompts, QStringList{"RefreshCompleted"});
}

TEST_F(CompletedViewTest, ASecondRefreshOrAFilterChoiceDuringABuildIsIgnored) {
    PutCompleted(CompletedDictation("0001"));
    PutCompleted(CompletedDictation("0002"));
    bool comboOffDuringBuild = false;
    duringBuild = [&] {
        duringBuild = nullptr;
        // Read from inside the build, because the filter choice is back on by the time the outer
        // click returns.
        comboOffDuringBuild = !window->comboFilterChoiceCompleted->isEnabled();
        window->cmdUpdateCompletedList->click();
        ChooseMenuCommand(window->mnuViewCompleted);
    };
    window->cmdUpdateCompletedList->click();
    EXPECT_TRUE(comboOffDuringBuild);
    EXPECT_TRUE(window->comboFilterChoiceCompleted->isEnabled());
    EXPECT_EQ(Rows(), 2);
    // One prompt for three requests: the click and the menu command made during the build leave no
    // trace. The row count of 2 likewise shows that neither of them added the two files a second
    // time.
    EXPECT_EQ(prompts, QStringList{"RefreshCompleted"});
    EXPECT_EQ(state().CompletedRowCount, 2);
}

TEST_F(CompletedViewTest, MoveToAvailableReturnsTheDictationWithStatusZero) {
    const Dictation d = CompletedDictation("0001");
    PutCompleted(d, 61000);
    Select(d.Name());
    window->cmdMoveToQueue->click();
    Dictation returned = d;
    // The status is part of the file name, so the name expected in the source folder is made from
    // a copy that differs in the status alone.
    returned.status = QStringLiteral("0");
    EXPECT_TRUE(Exists(source + returned.Name()));
    EXPECT_FALSE(Exists(completed + d.Name()));
    // The length file has to follow the new name. It is read back as the 61000 ms stored at the
    // start, and nothing may stay behind under the old name.
    EXPECT_EQ(AuxLengthFile::Read(source, returned.Name()), 61000);
    EXPECT_FALSE(Exists(AuxOf(d.Name())));
    EXPECT_EQ(state().CurrentFileName, returned.Name());
    EXPECT_EQ(prompts, QStringList{"MovedToQueue"});
    // The only row leaves the list, so the count and total fall to zero, the buttons go off and
    // the selection is cleared.
    EXPECT_EQ(Rows(), 0);
    ExpectRowButtons(false);
    EXPECT_TRUE(state().CompletedFileName.isEmpty());
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     0     00:00:00");
}

TEST_F(CompletedViewTest, MoveToAvailableNeverReplacesAFileOfTheNewName) {
    const Dictation d = CompletedDictation("0001");
    PutCompleted(d);
    Dictation returned = d;
    returned.status = QStringLiteral("0");
    // The different content tells the file already there from the moved dictation, which a test
    // for existence alone could not do.
    WriteOldFile(source + returned.Name(), "another");
    Select(d.Name());
    window->cmdMoveToQueue->click();
    EXPECT_TRUE(state().StatusRenameFailed);
    EXPECT_EQ(ReadAll(source + returned.Name()), "another");
    // The dictation has to stay in the Completed folder when its new name is taken, or a refused
    // move would lose it.
    EXPECT_TRUE(Exists(completed + d.Name()));
    EXPECT_TRUE(prompts.isEmpty());
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - File Unavailable");
}

TEST_F(CompletedViewTest, MoveToAvailableOnAGoneFileTellsAndPlaysNothing) {
    const Dictation a = CompletedDictation("0001");
    PutCompleted(a);
    PutCompleted(CompletedDictation("0002"));
    Select(a.Name());
    // Removed only after the row was selected, so the list still shows a dictation whose file is
    // gone when the button is clicked.
    QFile::remove(completed + a.Name());
    window->cmdMoveToQueue->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - File Not Available");
    EXPECT_EQ(dialogs.shown()[0].text,
              "The selected file has been returned to the queue or deleted by another user.");
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(Rows(), 1);
    // Two dictations of 1000 ms each were listed; with the gone one taken out, one row and 1000 ms
    // remain, shown as 00:00:01. The buttons stay on because a row is left.
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     1     00:00:01");
    ExpectRowButtons(true);
}

TEST_F(CompletedViewTest, MoveToAvailableWithAStaleIndexRemovesNoOtherRow) {
    const Dictation a = CompletedDictation("0001");
    PutCompleted(a);
    Select(a.Name());
    // Index 7 lies far beyond the single row. The row of the gone file must still leave the list
    // and the user is told once, so the index cannot be relied on by itself to find the row.
    state().CompletedSelectedIndex = 7;
    QFile::remove(completed + a.Name());
    window->cmdMoveToQueue->click();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(dialogs.shown().size(), 1);
}

// No row is selected and the list is not even refreshed, so both actions have no file to work on.
// Each plays its own error prompt, in the order of the clicks, and the file on disk is left alone.
TEST_F(CompletedViewTest, NothingSelectedPlaysTheErrorPrompts) {
    PutCompleted(CompletedDictation("0001"));
    window->cmdMoveToQueue->click();
    window->cmdDeleteOneCompleted->click();
    EXPECT_EQ(prompts, (QStringList{"MoveErrQueue", "DeleteError"}));
    EXPECT_TRUE(Exists(completed + CompletedDictation("0001").Name()));
    EXPECT_TRUE(player.contains("stop"));
}

TEST_F(CompletedViewTest, DeleteOneAsksAndDeletesAReadOnlyFileWithItsLengthFile) {
    const Dictation d = CompletedDictation("0042");
    const QString path = PutCompleted(d);
    Select(d.Name());
    // Read-only files are not offered as free: made so after the choice, as
    // by another program long before (the mode's change sets the change
    // time, which the delete's test waits out).
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    AwaitSettledWhenOpened(path);
    // Answers are lined up before the click, since the question is asked and answered while the
    // click is being handled.
    dialogs.Answer(DialogAnswer::Yes);
    window->cmdDeleteOneCompleted->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Delete");
    EXPECT_EQ(dialogs.shown()[0].text,
              "Are you sure you want to DELETE the selected Completed dictation?\n\n\rFile: "
              "0042\n\rAuthor: John-Smith");
    EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::YesNo);
    EXPECT_FALSE(Exists(path));
    // Deleting the audio must take its length file along, otherwise a length would remain for a
    // dictation that no longer exists.
    EXPECT_FALSE(Exists(AuxOf(d.Name())));
    EXPECT_EQ(prompts, QStringList{"DeleteOne"});
    ExpectRowButtons(false);
}

TEST_F(CompletedViewTest, DeleteOneAnsweredNoDeletesNothing) {
    const Dictation d = CompletedDictation("0001");
    const QString path = PutCompleted(d);
    Select(d.Name());
    dialogs.Answer(DialogAnswer::No);
    window->cmdDeleteOneCompleted->click();
    EXPECT_TRUE(Exists(path));
    // Answering No also keeps the selection, so the user can act on the same row again without
    // choosing it anew.
    EXPECT_EQ(state().CompletedFileName, d.Name());
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(CompletedViewTest, DeleteOneLeavesAHeldFileAndSaysSo) {
    const Dictation d = CompletedDictation("0001");
    const QString path = PutCompleted(d);
    Select(d.Name());
    // The hold starts after Select, so the list was built while the file was still free, and it
    // lasts to the end of the test.
    ChildHold hold(path);
    ASSERT_TRUE(hold.IsHeld());
    dialogs.Answer(DialogAnswer::Yes);
    window->cmdDeleteOneCompleted->click();
    EXPECT_TRUE(Exists(path));
    EXPECT_TRUE(Exists(AuxOf(d.Name())));
    // The first dialog is the question answered with Yes, the second tells that the file is in
    // use. The length file must stay too, as its dictation was not deleted.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[1].text, "The selected file is in use by another user.");
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(CompletedViewTest, DeleteAllNoAtEitherQuestionDeletesNothing) {
    const QString path = PutCompleted(CompletedDictation("0001"));
    window->cmdUpdateCompletedList->click();
    // The first pass answers No to the first question and shows one dialog. The second pass
    // answers Yes and then No and shows two. That makes three in all, with the second question at
    // index 2.
    for (int yesFirst = 0; yesFirst < 2; ++yesFirst) {
        if (yesFirst) dialogs.Answer(DialogAnswer::Yes);
        dialogs.Answer(DialogAnswer::No);
        window->cmdDeleteAllCompleted->click();
        EXPECT_TRUE(Exists(path));
        EXPECT_EQ(Rows(), 1);
        ExpectRowButtons(true);
    }
    EXPECT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.shown()[2].text,
              "Are you absolutely sure you want to delete all the Completed dictations?");
}

TEST_F(CompletedViewTest, DeleteAllDeletesOnlyTheCompletedAndFreeOnes) {
    const QString a = PutCompleted(CompletedDictation("0001"));
    const QString b = PutCompleted(CompletedDictation("0002"));
    const QString held = PutCompleted(CompletedDictation("0003"));
    Dictation saved;
    saved.status = QStringLiteral("83000");
    WriteOldFile(completed + saved.Name());
    // A completion block alone does not make a dictation completed.
    Dictation savedWithBlock = saved;
    // A file number of its own gives this dictation a different name from the saved one above;
    // both would otherwise be harder to tell apart in the folder.
    savedWithBlock.fileNumber = QStringLiteral("0004");
    savedWithBlock.transcriptionist = QStringLiteral("Mary");
    WriteOldFile(completed + savedWithBlock.Name());
    WriteOldFile(completed + "readme.txt");
    window->cmdUpdateCompletedList->click();
    prompts.clear();
    // Held only after the refresh, so the dictation is in the list but can no longer be deleted
    // when Delete All reaches it.
    ChildHold hold(held);
    ASSERT_TRUE(hold.IsHeld());
    dialogs.Answer(DialogAnswer::Yes);
    dialogs.Answer(DialogAnswer::Yes);
    window->cmdDeleteAllCompleted->click();
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
    EXPECT_FALSE(Exists(AuxOf(CompletedDictation("0001").Name())));
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(Exists(completed + saved.Name()));
    EXPECT_TRUE(Exists(completed + savedWithBlock.Name()));
    EXPECT_TRUE(Exists(completed + "readme.txt"));
    // The list is emptied although four files are still in the folder: the held dictation, the two
    // saved ones and the text file. The row count therefore says nothing about what is left on
    // disk.
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     0     00:00:00");
    ExpectRowButtons(false);
    EXPECT_EQ(prompts, QStringList{"DeleteAllComp"});
}

TEST_F(CompletedViewTest, DeleteAllOverAnEmptyFolderPlaysNothing) {
    // A false count is put in the label beforehand, so that the zero below proves Delete All
    // rewrites it even when there was nothing to delete.
    window->lblCompleted->setText("COMPLETED:     3     00:00:09");
    dialogs.Answer(DialogAnswer::Yes);
    dialogs.Answer(DialogAnswer::Yes);
    window->cmdDeleteAllCompleted->click();
    EXPECT_EQ(window->lblCompleted->text(), "COMPLETED:     0     00:00:00");
    EXPECT_TRUE(prompts.isEmpty());
}

// Adds the reports to the Completed view's setup, because the Completed report is printed from
// rows that a real refresh has put in the list.
class WorkReportsTest : public CompletedViewTest {
  protected:
    void SetUp() override {
        CompletedViewTest::SetUp();
        if (HasFatalFailure()) return;
        // Must agree with the extension in ReportPath, which is where the tests look for the
        // written report.
        state().ReportFileExtension = ".txt";
        state().VersionText = "Version:\n\r22.04.04.VM";
        reports =
            std::make_unique<WorkReports>(programFolder, state(), *window, dialogs, shell, clock);
        for (const char* folder : {"Available", "Completed"})
            QDir().mkpath(programFolder + "/Reports/" + folder);
        // Qt counts a child widget as visible only while its window is shown, and these tests hide
        // or check the frame of the Completed list.
        window->show();
    }
    void TearDown() override {
        reports.reset();
        CompletedViewTest::TearDown();
    }
    // The list name serves as folder and as file name: "Completed" gives
    // Reports/Completed/Completed.txt under the program folder.
    QString ReportPath(const char* list) const {
        return programFolder + "/Reports/" + list + "/" + list + ".txt";
    }
    std::unique_ptr<WorkReports> reports;
};

TEST_F(WorkReportsTest, AnEmptyListKeepsTheOldReport) {
    window->frameCompleted->hide();
    WriteOldFile(ReportPath("Available"), "old");
    window->cmdPrintAvailableCompletedList[0]->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - AVAILABLE Work Report");
    EXPECT_EQ(dialogs.shown()[0].text, "There are no files in the AVAILABLE Work list");
    // An empty list must be noticed before the report file is touched, or the previous report
    // would be lost for nothing.
    EXPECT_EQ(ReadAll(ReportPath("Available")), "old");
    EXPECT_TRUE(shell.openedPaths.isEmpty());
}

TEST_F(WorkReportsTest, TheShownCompletedListIsWrittenAndOpened) {
    PutCompleted(CompletedDictation("0001"));
    // A report left under another extension; writing the new one has to remove it, as the last
    // check of this test shows.
    WriteOldFile(programFolder + "/Reports/Completed/Completed.doc", "old doc");
    window->cmdUpdateCompletedList->click();
    ASSERT_TRUE(window->frameCompleted->isVisible());
    window->cmdPrintAvailableCompletedList[1]->click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(shell.openedPaths, QStringList{ReportPath("Completed")});
    const QList<QByteArray> lines = ReadAll(ReportPath("Completed")).split('\n');
    EXPECT_TRUE(lines[0].startsWith("Velmora COMPLETED Work Report: "));
    // The report ends its lines with CR LF, so splitting at LF leaves the CR at the end of each
    // line.
    EXPECT_EQ(lines[3], "COMPLETED Work:  1   00:00:01\r");
    EXPECT_TRUE(lines[9].startsWith("     John Smith     12"));
    EXPECT_TRUE(lines[11].startsWith("     Mary                  01/16/2024"));
    EXPECT_FALSE(Exists(programFolder + "/Reports/Completed/Completed.doc"));
}

TEST_F(WorkReportsTest, AReportThatCannotBeWrittenIsToldAndNotOpened) {
    PutCompleted(CompletedDictation("0001"));
    window->cmdUpdateCompletedList->click();
    UnwritableFolder locked(drive.Root(), programFolder + "/Reports/Completed");
    // Permission bits do not stop root from writing, so under root the failure cannot be brought
    // about and the test is skipped.
    if (!locked.IsUnwritable()) GTEST_SKIP() << "root keeps its rights here";
    window->cmdPrintAvailableCompletedList[1]->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - COMPLETED Work Report");
    EXPECT_TRUE(shell.openedPaths.isEmpty());
}

} // namespace
} // namespace velmora::test
