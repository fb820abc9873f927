// Complete, Save and Skip: one finishing sequence, each action's own file
// steps at one point of it.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "intake/intake_feedback.h"
#include "intake/job_renames.h"
#include "jobs/ui/job_lifecycle.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"
#include "shell/window_hourglass.h"
#include "worklists/intake_sweep.h"

namespace velmora {

namespace {

const QString kZeroTime = QStringLiteral("00:00:00");
constexpr int kStandardWidthTwips = 9330;
constexpr int kStatusPanel1Twips = 1300;

} // namespace

bool JobLifecycle::AutoQueueOn() const {
    return settings_.AutoQueueDocumentFlag == QLatin1String("Y");
}

QString JobLifecycle::PercentagePlayed() const {
    return PlayedPercentage(window_.slPosition->value(), window_.slPosition->maximum());
}

void JobLifecycle::cmdComplete_Click() {
    if (state_.ReviewOnlyPlayback) return cmdSkip_Click();
    RunFinishingSequence(JobAction::Complete);
}

void JobLifecycle::cmdSave_Click() {
    if (state_.ReviewOnlyPlayback) return cmdSkip_Click();
    RunFinishingSequence(JobAction::Save);
}

void JobLifecycle::cmdSkip_Click() {
    RunFinishingSequence(JobAction::Skip);
}

void JobLifecycle::WriteFinishRecord(JobAction action, const QString& percentage) {
    records_.WriteStatusRecord(RecordedFile(), state_.CurrentLengthText, EventWord(action),
                               QStringLiteral("SecondaryStatus"),
                               window_.lblFilePositionHMS->text(), percentage);
}

void JobLifecycle::QueueFinishAlert(JobAction action) {
    // No dictation open: nothing to tell anybody about.
    if (RecordedFile().isEmpty()) return;
    alerts_.QueueEventAlert(AlertEventOf(action), RecordedFile(), state_.CurrentLengthText);
}

void JobLifecycle::RunFinishingSequence(JobAction action) {
    RunState& s = state_;
    frmMain& w = window_;
    // A press in code while an action runs would rename under it.
    if (s.JobActionBusy) return;
    // Every action ends with a refresh of the source folder, Complete moves
    // into its Completed folder: a share that does not answer is told busy,
    // and the job stays open as it is.
    if (!SourceAnswersOrTellBusy(
            action == JobAction::Complete
                ? QStringList{s.ActiveSourceFolder + QStringLiteral("Completed/")}
                : QStringList{},
            true))
        return;
    // The sequence lets the interface run (the pause, the sweep): an edit
    // accepted then would reach the next dictation.
    w.cmdEditReference->setEnabled(false);
    // The flag, the menus and the focus are given back once, as the
    // sequence ends, whatever the steps nested in its sweep do.
    const ListRefreshHold marked(s.ListRefreshInProgress);
    const WindowBusyHold held(w);
    // Step 1. A Cancel of an earlier refresh stays in force here: only
    // Refresh List and the Available view clear it.
    s.ListRefreshInProgress = true;
    if (action == JobAction::Skip) SkipOpeningSteps();
    const QString poolChoice = w.txtFilterPoolPathChoice->text();
    SwitchIntakeLightsOff(w);
    w.SavePlayerPosition();
    w.SetWidthTwips(kStandardWidthTwips);
    s.JobStarted = false;
    hooks_.disableTransportButtons();
    StatusPanelBar* bar = w.StatusBar1;
    for (int panel = 1; panel <= 7; ++panel)
        bar->SetPanelText(panel, QString());
    for (int panel = 1; panel <= 7; ++panel)
        bar->SetPanelToolTip(panel, QString());
    s.JobActionBusy = true;
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    s.AutoBackspaceArmed = false;
    w.tmrPlaySnipet->stop();
    w.tmrRewindForward->stop();
    s.WindDirection.clear();
    hooks_.stopMedia();
    s.Pausing = true;
    // Step 14: the player lets go of the file before any rename. Its hold
    // stays with the action until the file steps are done, so that no other
    // workstation takes the dictation between the two; it never holds up
    // the action's own renames.
    FileHold hold;
    if (hooks_.releaseMediaFileKeepingHold)
        hold = hooks_.releaseMediaFileKeepingHold();
    else
        hooks_.releaseMediaFile();
    switch (action) {
    case JobAction::Complete:
        CompleteFileSteps(hold);
        break;
    case JobAction::Save:
        SaveFileSteps(hold);
        break;
    case JobAction::Skip:
        SkipFileSteps(hold);
        break;
    }
    hold.Release();
    // An edit the renames did not reach ends with its job.
    ForgetReferenceEdit();
    for (QPushButton* b : {w.cmdSkip, w.cmdComplete, w.cmdSave})
        b->setEnabled(false);
    RestoreFullWindow(action);
    for (QPushButton* b :
         {w.cmdSkipBeg, w.cmdRewind, w.cmdStop, w.cmdPlay, w.cmdForward, w.cmdSkipEnd})
        b->setEnabled(false);
    w.cmdImportCompleteSnipetStop->setVisible(true);
    w.cmdStop->setVisible(false);
    // On the window, so that the refresh's Cancel keeps its arrow.
    WindowHourglass hourglass(w);
    hourglass.Show();
    w.lblInQueue->setText(QStringLiteral("AVAILABLE:"));
    if (!AutoQueueOn()) hooks_.playPrompt(PromptWord(action));
    w.lblAutoRefreshQueueList1->setText(QStringLiteral("Refreshing list..."));
    if (action == JobAction::Complete) w.lblAutoRefreshQueueList2->setText(QString());
    ShowLists(false, action);
    hooks_.pause(0.5);
    w.txtFilterPoolPathChoice->setText(poolChoice);
    // The new-work baseline counts the folder before the rebuild reads it:
    // a dictation that arrives later is announced, never lost between the
    // two.
    hooks_.intakeSweep([this] { hooks_.countAvailableFiles(); });
    if (hooks_.programEnding && hooks_.programEnding()) return;
    ShowLists(true, action);
    for (QPushButton* b :
         {w.cmdToolbox, w.cmdNormalSpeed, w.cmdNormalBalance, w.cmdSpeedHigher, w.cmdSpeedLower})
        b->setEnabled(true);
    w.slPosition->setEnabled(false);
    if (action == JobAction::Complete && !AutoQueueOn() && s.AvailableRowCount == 0)
        hooks_.playPrompt(QStringLiteral("AllDone"));
    hourglass.Arrow();
    if (action == JobAction::Complete) s.CurrentFileName.clear();
    hooks_.autoSelectNextJob();
    s.JobActionBusy = false;
    s.Pausing = false;
    s.LastAvailableCount = s.AvailableCount;
    w.tmrWorkWaitingAlert->start();
    if (action == JobAction::Skip) s.ReviewOnlyPlayback = s.ReviewOnlySetting;
    w.cmdEditReference->setEnabled(false);
    ForgetReferenceEdit();
    s.ListRefreshInProgress = false;
    bar->setToolTip(QString());
    w.lblFilePositionHMS->setToolTip(QString());
    if (action == JobAction::Skip)
        s.FileInUseTestMode =
            settings_.BypassFileInUseTest ? QStringLiteral("Bypass") : QStringLiteral("Standard");
    w.FocusBox();
}

void JobLifecycle::SkipOpeningSteps() {
    frmMain& w = window_;
    // Written while the player still holds the file, under its old name.
    if (state_.AlertOnSkip) QueueFinishAlert(JobAction::Skip);
    const QString percentage = PercentagePlayed();
    WriteFinishRecord(JobAction::Skip, percentage);
    w.StatusBar1->SetPanelWidthTwips(1, kStatusPanel1Twips);
    if (state_.VideoEnlarged) hooks_.pressVideoSize();
}

void JobLifecycle::CompleteFileSteps(FileHold& hold) {
    RunState& s = state_;
    frmMain& w = window_;
    const QString percentage = PercentagePlayed();
    w.slPosition->setValue(0);
    JobRenames renames(s, dialogs_, clock_, lists_, &hold, RenamesFor::Complete);
    // The stamp renames inside the source folder, so it comes before the
    // move; the Reference, inside Completed, after it. A cancelled stamp or
    // move leaves the dictation where and as it is, and no record claims
    // otherwise; the completion stands whatever the Reference rename comes
    // to, and its alert names the file as that rename left it.
    const bool completed =
        renames.MarkJobFileCompleted() != RenameResult::Cancelled &&
        renames.SetJobStatus(QStringLiteral("Completed")) != RenameResult::Cancelled;
    if (completed) {
        WriteFinishRecord(JobAction::Complete, percentage);
        if (s.ReferenceEdited) renames.UpdateReferenceInFileName(QStringLiteral("Completed"));
        if (s.AlertOnCompleted) QueueFinishAlert(JobAction::Complete);
    }
    SetCurrentLabel(kZeroTime);
    w.lblFileRemainingHMS->setText(kZeroTime);
}

void JobLifecycle::SetCurrentLabel(const QString& text) {
    if (hooks_.setCurrentLabel)
        hooks_.setCurrentLabel(text);
    else
        window_.lblFilePositionHMS->setText(text);
}

void JobLifecycle::SaveFileSteps(FileHold& hold) {
    RunState& s = state_;
    frmMain& w = window_;
    const int seconds = w.slPosition->value();
    s.PlayPosition = seconds;
    JobRenames renames(s, dialogs_, clock_, lists_, &hold, RenamesFor::Save);
    // As in Complete: only a cancelled position or stamp means no save.
    const bool saved =
        renames.SetJobStatus(SavedPositionStatus(seconds)) != RenameResult::Cancelled &&
        renames.MarkJobFileCompleted() != RenameResult::Cancelled;
    if (saved) {
        if (s.ReferenceEdited) renames.UpdateReferenceInFileName(QStringLiteral("Save"));
        if (s.AlertOnSave) QueueFinishAlert(JobAction::Save);
        WriteFinishRecord(JobAction::Save, PercentagePlayed());
    }
    w.slPosition->setValue(0);
    w.Slider1->setValue(0);
}

void JobLifecycle::SkipFileSteps(FileHold& hold) {
    RunState& s = state_;
    frmMain& w = window_;
    w.slPosition->setValue(0);
    // A streamed file is no dictation of the source folder.
    if (s.ReferenceEdited && !StreamedFileOpen())
        JobRenames(s, dialogs_, clock_, lists_, &hold)
            .UpdateReferenceInFileName(QStringLiteral("Skip"));
    SetCurrentLabel(kZeroTime);
    w.lblFileRemainingHMS->setText(kZeroTime);
}

void JobLifecycle::RestoreFullWindow(JobAction action) {
    RunState& s = state_;
    frmMain& w = window_;
    w.listViewInQueue->setEnabled(true);
    w.cmdUpdateFileList->setEnabled(true);
    for (QAction* menu : {w.mnuStreamWork, w.mnuDocuments, w.mnuImportWork})
        w.SetWorkMenuEnabled(menu, true);
    w.comboFilterChoice->setEnabled(true);
    w.frameFiles->setVisible(true);
    w.SetHeightTwips(s.MainWindowHeight);
    w.CentreOnScreen();
    w.MoveTwips(w.LeftTwips(), s.MainWindowTop);
    w.framePlayer->move(w.framePlayer->x(), TwipsToPixels(s.PlayerFrameTop));
    for (QAction* menu : w.WorkMenus())
        menu->setVisible(true);
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdPrintAvailableCompletedList[0], w.cmdPrintAvailableCompletedList[1],
             w.cmdUploadTo[1], w.comboUploadTo, w.cmdResetAvailableWorkSort,
             w.cmdResetCompletedWorkSort})
        c->setVisible(true);
    w.cmdUploadTo[0]->setVisible(action != JobAction::Skip || !s.ReviewOnlySetting);
}

void JobLifecycle::ShowLists(bool shown, JobAction action) {
    RunState& s = state_;
    frmMain& w = window_;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.listViewInQueue, w.lblInQueue, w.cmdUpdateFileList, w.comboFilterChoice,
             w.lblPoolFilterDropdown, w.lblPoolFilterDropDownCompleted,
             w.cmdPrintAvailableCompletedList[0], w.cmdPrintAvailableCompletedList[1],
             w.cmdUploadTo[1], w.comboUploadTo, w.cmdResetAvailableWorkSort,
             w.cmdResetCompletedWorkSort})
        c->setVisible(shown);
    const bool reviewOnly = action == JobAction::Skip && s.ReviewOnlySetting;
    w.cmdUploadTo[0]->setVisible(shown && !reviewOnly);
    for (QAction* menu : w.WorkMenus()) {
        const bool always = menu == w.mnuFile || menu == w.mnuViewQueue;
        w.SetWorkMenuEnabled(menu, shown && (always || !reviewOnly));
    }
}

} // namespace velmora
