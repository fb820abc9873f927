/*
 * Runs the refresh of the Completed view, with an Entry value changing a few steps between the
 * menu and the button. Refresh closes the player, hides the other views, takes controls out of
 * use, lets the shared CompletedWorkList rebuild its rows, then sets the row buttons by the row
 * count in RunState. Its waits let the interface run, so presses can arrive midway: refreshing_
 * and the list's Building() turn away a second start, while Cancel only raises a flag in RunState.
 */
#include "worklists/ui/completed_view.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "platform/core/interface_waits.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/menu_bar_keys.h"
#include "shell/window_hourglass.h"
#include "worklists/ui/completed_work_list.h"
#include "worklists/ui/work_list_busy_state.h"

namespace velmora {

namespace {

constexpr int kStandardWidthTwips = 9330;

void ClearStatusPanels(frmMain& w) {
    for (int panel = 1; panel <= 7; ++panel)
        w.SetStatusPanelText(panel, QString());
}

// The controls the sequence hides while the list builds and shows again
// before the build; those in the hidden Available view stay out of sight.
QList<QWidget*> ViewControls(const frmMain& w) {
    // One list serves both the hiding and the showing, so a control added here gets both. The
    // window keeps ownership.
    return {w.comboFilterChoiceCompleted,
            w.lblPoolFilterDropDownCompleted,
            w.cmdUpdateCompletedList,
            w.cmdDeleteAllCompleted,
            w.cmdDeleteOneCompleted,
            w.cmdMoveToQueue,
            w.cmdPrintAvailableCompletedList[0],
            w.cmdPrintAvailableCompletedList[1],
            w.cmdUploadTo[0],
            w.cmdUploadTo[1],
            w.comboUploadTo,
            w.cmdResetCompletedWorkSort,
            w.cmdResetAvailableWorkSort};
}

} // namespace

CompletedView::CompletedView(RunState& state, frmMain& window, CompletedWorkList& list,
                             WorkListBusyState& busyState, CompletedPlayerHooks hooks)
    : state_(state), window_(window), list_(list), busyState_(busyState), hooks_(std::move(hooks)) {
    frmMain* w = &window;
    // The window, not this object, is the context of the connections, so Qt would keep them after
    // this object is gone; the handles are kept for the destructor to cut.
    connections_ << ConnectMenuCommand(w->mnuViewCompleted, w,
                                       [this] { mnuViewCompleted_Click(); });
    connections_ << QObject::connect(w->cmdUpdateCompletedList, &QPushButton::clicked, w,
                                     [this] { cmdUpdateCompletedList_Click(); });
    connections_ << QObject::connect(w->cmdCompletedJobsRefreshHalt, &QPushButton::clicked, w,
                                     [this] { cmdCompletedJobsRefreshHalt_Click(); });
}

CompletedView::~CompletedView() {
    // The lambdas captured this; a click after destruction would otherwise run on a dead object.
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

void CompletedView::mnuViewCompleted_Click() {
    Refresh(Entry::Menu);
}

void CompletedView::cmdUpdateCompletedList_Click() {
    Refresh(Entry::RefreshButton);
}

void CompletedView::cmdCompletedJobsRefreshHalt_Click() {
    // Only a request: Refresh puts the view back in order once the build returns. The button goes
    // off because one press is enough, and the next Refresh turns it on again.
    state_.HaltCompletedRefresh = true;
    window_.cmdCompletedJobsRefreshHalt->setEnabled(false);
    window_.lblRefreshing1->setText(QStringLiteral("Canceling file processing..."));
}

// The position slider is apart from the others because Refresh turns it off before the build but
// passes false for it afterwards, leaving it off while the other adjusters come back.
void CompletedView::SetAdjustersEnabled(bool on, bool position) {
    frmMain& w = window_;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdToolbox, w.cmdNormalSpeed, w.cmdNormalBalance, w.cmdSpeedHigher, w.cmdSpeedLower,
             w.sldVol, w.sliderBalance, w.Slider1})
        c->setEnabled(on);
    if (position) w.slPosition->setEnabled(on);
}

void CompletedView::Refresh(Entry entry) {
    // A press of Refresh List (or a filter choice, which presses it) while a
    // build runs would start a second build inside the first one.
    if (refreshing_ || list_.Building()) return;
    // Set before the first wait, because Building() is true only during the build itself and would
    // let a press through during the pauses ahead of it.
    refreshing_ = true;
    RunState& s = state_;
    frmMain& w = window_;
    const bool menu = entry == Entry::Menu;

    if (menu) {
        // Index 1 of the pair is also one of the row buttons, so it goes off again below and then
        // follows the row count; index 0 keeps what is set here.
        for (QPushButton* report : w.cmdPrintAvailableCompletedList)
            report->setEnabled(true);
    }
    const ListRefreshHold marked(s.ListRefreshInProgress);
    const WindowBusyHold held(w);
    s.ListRefreshInProgress = true;
    if (menu)
        w.cmdVideoSnapshot->setEnabled(false);
    else
        w.SetWidthTwips(kStandardWidthTwips);
    // A Cancel of an earlier refresh leaves this set; without the reset the new build would start
    // already told to stop.
    s.HaltCompletedRefresh = false;
    w.cmdCompletedJobsRefreshHalt->setEnabled(true);
    w.lblRefreshing1->setText(QStringLiteral("Refreshing list..."));
    w.lblRefreshing2->setText(QStringLiteral("please wait"));
    w.cmdImportCompleteSnipetStop->setEnabled(false);
    w.cmdImportCompleteSnipetStop->show();
    w.slPosition->setValue(0);
    w.tmrPlaySnipet->stop();
    w.tmrRewindForward->stop();
    s.WindDirection.clear();
    w.cmdComplete->setEnabled(false);
    ClearStatusPanels(w);
    w.cmdStop->setEnabled(false);
    if (menu) w.cmdPlay->setEnabled(false);
    w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
    w.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    if (hooks_.stopMedia) hooks_.stopMedia();
    // Pausing covers just the zero-second wait, and the work list controls are off for the same
    // moment, since the wait lets the interface run.
    s.Pausing = true;
    busyState_.DisableWorkListControls();
    if (hooks_.pause) hooks_.pause(0);
    s.Pausing = false;
    busyState_.EnableWorkListControls();
    if (hooks_.releaseMediaFile) hooks_.releaseMediaFile();
    if (hooks_.mediaControl) hooks_.mediaControl(QStringLiteral("Close"));

    w.frameCompleted->show();
    w.lblCompleted->show();
    w.frameInQueue->hide();
    w.lblInQueue->hide();
    w.frameImport->hide();
    w.frameFtp->hide();
    // On the window, so that the Cancel panel keeps its arrow.
    WindowHourglass pointer(w);
    pointer.Show();
    w.lblCompleted->setText(QStringLiteral("COMPLETED:"));
    if (!menu) SetAdjustersEnabled(true, true);
    // The hidden list uncovers the progress labels and the Cancel button.
    w.listViewCompleted->hide();
    w.lblCompleted->hide();
    w.frameCompletedJobsHalt->show();
    const CompletedListControls controls = CompletedListControls::Of(w);
    for (QPushButton* b : controls.rowButtons)
        b->setEnabled(false);
    w.SetWorkMenusEnabled(false);
    for (QWidget* c : ViewControls(w))
        c->hide();
    w.lblPoolFilterDropdown->hide();
    SetAdjustersEnabled(false, true);
    if (hooks_.pause) hooks_.pause(0.5);
    // The old selection may not be in the new list. An empty name is what the Completed actions
    // take as nothing selected.
    s.CompletedFileName.clear();
    for (QPushButton* b :
         {w.cmdSkipBeg, w.cmdRewind, w.cmdStop, w.cmdPlay, w.cmdForward, w.cmdSkipEnd})
        b->setEnabled(false);
    for (QWidget* c : ViewControls(w))
        c->show();

    {
        // Its Cancel works while the build waits on a share.
        const InputTakingStep step([&s] { return s.HaltCompletedRefresh; });
        // The result is not looked at: a cancelled build and a finished one go through the same
        // steps below.
        list_.RefreshCompletedWorkList();
    }

    for (QPushButton* b : controls.rowButtons)
        b->setEnabled(s.CompletedRowCount != 0);
    if (!menu) ClearStatusPanels(w);
    s.CurrentListView = QStringLiteral("Complete");
    w.frameCompletedJobsHalt->hide();
    w.listViewCompleted->show();
    w.lblCompleted->show();
    // What was typed while the menus were off is taken as such first.
    w.TakeInputTypedSoFar();
    w.SetWorkMenusEnabled(true);
    SetAdjustersEnabled(true, false);
    // From the menu the pointer turns back before the prompt, and the prompt is left out while
    // AutoQueueNext is set; from the button the prompt comes regardless and the pointer turns back
    // after it.
    if (menu) {
        pointer.Arrow();
        if (!s.AutoQueueNext && hooks_.playPrompt)
            hooks_.playPrompt(QStringLiteral("RefreshCompleted"));
    } else {
        if (hooks_.playPrompt) hooks_.playPrompt(QStringLiteral("RefreshCompleted"));
        pointer.Arrow();
    }
    s.ListRefreshInProgress = false;
    refreshing_ = false;
    w.FocusBox();
}

} // namespace velmora
