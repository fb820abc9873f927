#include "worklists/ui/available_refresh.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "intake/conversion.h"
#include "platform/core/file_in_use.h"
#include "platform/core/folder_answer.h"
#include "platform/core/interface_waits.h"
#include "platform/core/number_text.h"
#include "platform/ui/window_topmost.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_view.h"
#include "shell/filter_name_list.h"
#include "shell/main_window.h"
#include "shell/menu_bar_keys.h"
#include "shell/status_panel_bar.h"
#include "shell/window_hourglass.h"
#include "worklists/auto_select.h"
#include "worklists/first_refresh_purge.h"
#include "worklists/intake_sweep.h"
#include "worklists/ui/available_work_list.h"
#include "worklists/ui/work_list_busy_state.h"
#include "worklists/ui/work_list_events.h"
#include "worklists/work_waiting_alert.h"

#include <cmath>
#include <utility>

namespace velmora {

namespace {

const QString kZeroTime = QStringLiteral("00:00:00");
constexpr int kStandardWidthTwips = 9330;

// Marks a refresh from its first step to its last, whichever way it ends.
class RunningGuard {
  public:
    explicit RunningGuard(bool& running) : running_(running) { running_ = true; }
    ~RunningGuard() { running_ = false; }

  private:
    bool& running_;
};

// The Available list in display order, rows from 1.
class TreeRows : public AvailableRowSource {
  public:
    explicit TreeRows(const QTreeWidget* list) : list_(list) {}
    int RowCount() const override { return list_->topLevelItemCount(); }
    QString SavedBy(int row) const override { return Item(row) ? Item(row)->text(1) : QString(); }
    QString FileName(int row) const override { return Item(row) ? Item(row)->text(11) : QString(); }

  private:
    const QTreeWidgetItem* Item(int row) const { return list_->topLevelItem(row - 1); }
    const QTreeWidget* list_;
};

} // namespace

// The announcement's view of the main window and its timer.
class AvailableRefresh::Announcement : public AnnouncementWindow {
  public:
    Announcement(frmMain& window, std::function<bool()> dialogVisible)
        : window_(window), dialogVisible_(std::move(dialogVisible)) {}
    bool OtherViewShown() const override {
        return !window_.frameFtp->isHidden() || !window_.frameCompleted->isHidden() ||
               !window_.frameImport->isHidden();
    }
    bool SettingsDialogVisible() const override { return dialogVisible_ && dialogVisible_(); }
    bool Minimised() const override { return window_.isMinimized(); }
    void RestoreNormal() override { window_.showNormal(); }
    void SetTopmost(bool on) override { SetWindowTopmost(&window_, on); }
    void ShowSourceBusy() override {
        window_.SetLight(IntakeLight::UpdateFileList, LightColor::Red);
    }
    void StopTimer() override { window_.tmrWorkWaitingAlert->stop(); }
    void StartTimer(int intervalMs) override {
        if (intervalMs > 0) window_.tmrWorkWaitingAlert->setInterval(intervalMs);
        window_.tmrWorkWaitingAlert->start();
    }

  private:
    frmMain& window_;
    std::function<bool()> dialogVisible_;
};

AvailableRefresh::AvailableRefresh(RunState& state, GeneralSettings& settings,
                                   SettingsDatabase& database, Dialogs& dialogs, frmMain& window,
                                   WorkListBusyState& busyState, AvailableWorkList& list,
                                   WorkListEvents& events, AvailableRefreshHooks hooks)
    : state_(state), settings_(settings), database_(database), dialogs_(dialogs), window_(window),
      busyState_(busyState), list_(list), events_(events), hooks_(std::move(hooks)) {
    announcementWindow_ = std::make_unique<Announcement>(window, hooks_.settingsDialogVisible);
    AnnouncementHooks alertHooks;
    alertHooks.stopPlayback = [this] { hooks_.stopPlayback(); };
    alertHooks.playPrompt = [this](const QString& name) { hooks_.playPrompt(name); };
    alertHooks.pause = [this](double seconds) { hooks_.pause(seconds); };
    // The handler itself: a disabled button would ignore a click().
    alertHooks.pressRefreshList = [this] { cmdUpdateFileList_Click(); };
    announcement_ = std::make_unique<WorkWaitingAlert>(state, settings, dialogs,
                                                       *announcementWindow_, alertHooks);
    connections_ << QObject::connect(window.tmrGetAllJobs, &QTimer::timeout, &window,
                                     [this] { tmrGetAllJobs_Timer(); });
    connections_ << QObject::connect(window.cmdUpdateFileList, &QPushButton::clicked, &window,
                                     [this] { cmdUpdateFileList_Click(); });
    connections_ << ConnectMenuCommand(window.mnuViewQueue, &window,
                                       [this] { mnuViewQueue_Click(); });
    connections_ << QObject::connect(window.tmrWorkWaitingAlert, &QTimer::timeout, &window,
                                     [this] { tmrWorkWaitingAlert_Timer(); });
}

AvailableRefresh::~AvailableRefresh() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

int AvailableRefresh::AlertIntervalMs() const {
    return GeneralSettings::NumberOf(
               GeneralSettings::NormaliseAlertInterval(settings_.NewDictationAlertInterval)) *
           1000;
}

void AvailableRefresh::IntakeSweep(bool settle, std::function<void()> beforeBuild) {
    RunState& s = state_;
    // The Cancel of the refresh works while the sweep waits on a share.
    const InputTakingStep step = HaltableByCancel();
    QueueRouting routing(s, dialogs_, window_, *this);
    RecorderConversion conversion(s, ConversionSettings::From(settings_), dialogs_, window_, *this);
    conversion.SetPause([this] { hooks_.pause(0.1); });
    IntakeSweepSteps steps;
    steps.sortInQueueFiles = [&] {
        // Its names were read on a thread of their own, and go back there.
        if (std::optional<FolderListing> sorted = routing.SortInQueueFiles())
            ReleaseOffInterfaceThread(std::move(sorted->names));
    };
    steps.routeFtpQueueFiles = [&] { routing.RouteFtpQueueFiles(); };
    steps.autoImportDssQueue = [this] { hooks_.autoImportDssQueue(); };
    steps.convertDs2QueueFiles = [&] { conversion.ConvertDs2QueueFiles(); };
    steps.importEu2Files = [&] { conversion.ImportEu2Files(); };
    steps.importEw2Files = [&] { conversion.ImportEw2Files(); };
    steps.refreshAvailableWorkList = [this] { list_.RefreshAvailableWorkList(); };
    steps.pause = [this](double seconds) { hooks_.pause(seconds); };
    steps.programEnding = [this] { return ending_; };
    steps.beforeBuild = std::move(beforeBuild);
    velmora::IntakeSweep(s, window_, std::move(steps)).Run(settle);
}

void AvailableRefresh::ResetPlayerPanel() {
    frmMain& w = window_;
    w.StatusBar1->Clear();
    w.cmdPlay->setEnabled(false);
    w.cmdStop->setEnabled(false);
    w.lblFileLengthHMS->setText(kZeroTime);
    w.lblFilePositionHMS->setText(kZeroTime);
}

void AvailableRefresh::SetViewControlsShown(bool shown) {
    frmMain& w = window_;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdUpdateFileList, w.comboFilterChoice, w.lblPoolFilterDropdown,
             w.lblPoolFilterDropDownCompleted, w.cmdPrintAvailableCompletedList[0],
             w.cmdPrintAvailableCompletedList[1], w.cmdUploadTo[1], w.comboUploadTo,
             w.cmdResetAvailableWorkSort, w.cmdResetCompletedWorkSort})
        c->setVisible(shown);
    w.cmdUploadTo[0]->setVisible(shown && !state_.ReviewOnlySetting);
}

void AvailableRefresh::SetMenusAndAdjustersEnabled(bool on) {
    frmMain& w = window_;
    // What was typed while they were off is taken as such first.
    if (on) w.TakeInputTypedSoFar();
    w.SetWorkMenusEnabled(on);
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdToolbox, w.cmdNormalSpeed, w.cmdNormalBalance, w.cmdSpeedHigher, w.cmdSpeedLower,
             w.sldVol, w.sliderBalance, w.Slider1})
        c->setEnabled(on);
    // The position slider waits for a dictation to be opened.
    if (!on) w.slPosition->setEnabled(false);
}

void AvailableRefresh::SetReportAndUploadEnabled(bool on) {
    frmMain& w = window_;
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.cmdPrintAvailableCompletedList[0], w.cmdUploadTo[0],
                                         w.cmdUploadTo[1], w.comboUploadTo})
        c->setEnabled(on);
}

InputTakingStep AvailableRefresh::HaltableByCancel() const {
    return InputTakingStep([&s = state_] { return s.HaltAvailableRefresh; });
}

void AvailableRefresh::RelocateLeftSources() {
    RunState& s = state_;
    const InputTakingStep step = HaltableByCancel();
    while (!relocationsLeft_.isEmpty() && !s.HaltAvailableRefresh && !ending_) {
        const QString folder = relocationsLeft_.first();
        // The build relocates its own folder itself.
        if (folder != s.ActiveSourceFolder && hooks_.relocateCompletedFiles)
            hooks_.relocateCompletedFiles(folder);
        // One the Cancel cut short is done again.
        if (s.HaltAvailableRefresh || ending_) return;
        relocationsLeft_.removeFirst();
    }
}

void AvailableRefresh::cmdUpdateFileList_Click() {
    RunState& s = state_;
    frmMain& w = window_;
    // A press while a refresh runs would nest a second sweep inside it. The
    // flag alone is not enough: the build's relocation clears it.
    if (ending_ || running_ || s.ListRefreshInProgress) return;
    const RunningGuard guard(running_);
    // The flag, the menus and the focus are given back once, as the
    // refresh ends, whatever the steps nested in it do.
    const ListRefreshHold marked(s.ListRefreshInProgress);
    const WindowBusyHold held(w);
    s.ListRefreshInProgress = true;
    w.tmrWorkWaitingAlert->stop();
    if (!w.isMinimized()) w.SetWidthTwips(kStandardWidthTwips);
    s.HaltAvailableRefresh = false;
    w.cmdQueueRefreshHalt->setEnabled(true);
    w.lblAutoRefreshQueueList2->setText(QStringLiteral("please wait"));
    SwitchIntakeLightsOff(w);
    ResetPlayerPanel();
    // The two Stops share one place; a finished job left the transport Stop
    // hidden, and the row would show a gap.
    w.cmdImportCompleteSnipetStop->hide();
    w.cmdStop->show();
    w.tmrPlaySnipet->stop();
    w.tmrRewindForward->stop();
    s.WindDirection.clear();
    hooks_.stopMedia();
    hooks_.releaseMediaFile();
    hooks_.mediaControl(QStringLiteral("Close"));
    w.cmdComplete->setEnabled(false);
    WindowHourglass pointer(w);
    pointer.Show();
    w.lblInQueue->setText(QStringLiteral("AVAILABLE:"));
    w.lblAutoRefreshQueueList1->setText(QStringLiteral("Refreshing list..."));
    w.listViewInQueue->hide();
    w.lblInQueue->hide();
    SetViewControlsShown(false);
    SetMenusAndAdjustersEnabled(false);
    hooks_.pause(0.5);
    RelocateLeftSources();
    IntakeSweep(false);
    if (ending_) return;
    s.HaltAvailableRefresh = false;
    w.listViewInQueue->show();
    w.lblInQueue->show();
    hooks_.pause(0.5);
    SetViewControlsShown(true);
    SetMenusAndAdjustersEnabled(true);
    w.cmdPlay->setEnabled(false);
    w.lblFilePositionHMS->setText(kZeroTime);
    if (!w.isMinimized() && !s.AutoQueueNext) hooks_.playPrompt(QStringLiteral("RefreshQueue"));
    pointer.Arrow();
    if (!s.AutoQueueNext) w.FocusBox();
    RearmAnnouncement(true);
    AutoSelectNextJob();
    s.ListRefreshInProgress = false;
}

void AvailableRefresh::tmrGetAllJobs_Timer() {
    RunState& s = state_;
    frmMain& w = window_;
    w.tmrGetAllJobs->stop();
    if (ending_) return;
    const RunningGuard guard(running_);
    const ListRefreshHold marked(s.ListRefreshInProgress);
    const WindowBusyHold held(w);
    s.ListRefreshInProgress = true;
    WindowHourglass pointer(w);
    pointer.Show();
    w.lblAutoRefreshQueueList1->setText(QStringLiteral("Deleting old completed jobs..."));
    // The window's first state: the list hidden behind its progress text,
    // the deletion's own Cancel offered.
    w.listViewInQueue->hide();
    w.frameQueueRefreshProgress->hide();
    w.frameDeleteOldJobsHalt->show();
    // The days as stored now. The live settings keep their unsaved edits
    // (the load's level resets): reading the whole row over them would
    // lose those, and the exit would store the old values again.
    GeneralSettings stored;
    const bool read = stored.Load(database_);
    PurgeOldCompletedAtStart(s, read ? stored : settings_, [this](const QString& folder) {
        hooks_.deleteOldCompletedFiles(folder);
    });
    hooks_.armDailyPurge();
    w.frameDeleteOldJobsHalt->hide();
    w.frameQueueRefreshProgress->show();
    // The panel's Cancel works here as in Refresh List: on a slow share the
    // start's build is the longest the user may wait.
    w.cmdQueueRefreshHalt->setEnabled(true);
    RelocateLeftSources();
    SwitchIntakeLightsOff(w);
    IntakeSweep(true);
    // A Cancel of the start's build ends with it, as Refresh List's does:
    // left set, every later job's sweep would skip its steps.
    s.HaltAvailableRefresh = false;
    // A folder told at start is told again from now on: the user asks.
    s.SilentToldAtStart.clear();
    if (ending_) return;
    w.listViewInQueue->show();
    w.lblInQueue->show();
    hooks_.pause(0.5);
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.cmdUpdateFileList, w.comboFilterChoice,
                                         w.lblPoolFilterDropdown, w.lblPoolFilterDropDownCompleted})
        c->show();
    w.TakeInputTypedSoFar();
    w.SetWorkMenusEnabled(true);
    if (w.frameFtp->isHidden()) {
        for (QWidget* c : std::initializer_list<QWidget*>{
                 w.cmdPrintAvailableCompletedList[0], w.cmdPrintAvailableCompletedList[1],
                 w.cmdUploadTo[1], w.comboUploadTo, w.cmdResetAvailableWorkSort,
                 w.cmdResetCompletedWorkSort})
            c->show();
        if (!s.ReviewOnlySetting) w.cmdUploadTo[0]->show();
    }
    pointer.Arrow();
    // No new baseline: the load's count stays, so work the sweep brought in
    // is announced at the next tick.
    RearmAnnouncement(false);
    AutoSelectNextJob();
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.cmdToolbox, w.cmdNormalSpeed, w.cmdNormalBalance,
                                         w.cmdSpeedHigher, w.cmdSpeedLower, w.cmdUpdateFileList})
        c->setEnabled(true);
    for (QAction* menu : {w.mnuStreamWork, w.mnuDocuments, w.mnuImportWork})
        w.SetWorkMenuEnabled(menu, true);
    s.ListRefreshInProgress = false;
    SetReportAndUploadEnabled(w.listViewInQueue->topLevelItemCount() > 0);
}

void AvailableRefresh::RefillFilterCombos() {
    RunState& s = state_;
    frmMain& w = window_;
    s.SuppressComboClick = true;
    QStringList names;
    SettingsView filters(database_, SettingsTable::FilterDefinitions);
    if (filters.Open())
        for (filters.MoveFirst(); filters.HasRow(); filters.MoveNext())
            names << filters.Text(QStringLiteral("FilterName"));
    // One list behind all three filter combos.
    w.filterNames->Refill(names);
    s.SyncingFilterChoice = true;
    const QStringList dialogNames = hooks_.filterRecallNames();
    int chosen = dialogNames.isEmpty() ? -1 : 0;
    for (int i = 0; i < dialogNames.size(); ++i) {
        hooks_.selectFilterRecall(i);
        // Case counts: a filter differing only in case is another filter.
        if (dialogNames[i] == settings_.FilterChoice) {
            chosen = i;
            break;
        }
    }
    if (chosen >= 0) {
        // Setting an index runs the combo's own choice handling; the guards
        // keep it from refreshing and from recalling the filter.
        if (chosen < w.comboFilterChoice->count()) {
            w.comboFilterChoice->setCurrentIndex(chosen);
            events_.comboFilterChoice_Click();
        }
        if (chosen < w.comboFilterChoiceCompleted->count()) {
            w.comboFilterChoiceCompleted->setCurrentIndex(chosen);
            events_.comboFilterChoiceCompleted_Click();
        }
        hooks_.selectFilterRecall(chosen);
    }
    s.SyncingFilterChoice = false;
    s.SuppressComboClick = false;
}

void AvailableRefresh::ChooseSourceFolder() {
    RunState& s = state_;
    const double number = std::nearbyint(LeadingNumber(window_.txtFilterPoolPathChoice->text()));
    const QString* sources[] = {&s.SourceFolder1, &s.SourceFolder2, &s.SourceFolder3,
                                &s.SourceFolder4};
    // Another number names no source: the current folder stays.
    if (number >= 0 && number <= 3) s.ActiveSourceFolder = *sources[int(number)];
}

void AvailableRefresh::mnuViewQueue_Click() {
    RunState& s = state_;
    frmMain& w = window_;
    if (ending_ || running_ || s.ListRefreshInProgress) return;
    const RunningGuard guard(running_);
    const ListRefreshHold marked(s.ListRefreshInProgress);
    const WindowBusyHold held(w);
    SetReportAndUploadEnabled(true);
    s.ListRefreshInProgress = true;
    w.cmdVideoSnapshot->setEnabled(true);
    const QString poolChoice = w.txtFilterPoolPathChoice->text();
    w.tmrWorkWaitingAlert->stop();
    s.HaltAvailableRefresh = false;
    w.cmdQueueRefreshHalt->setEnabled(true);
    w.lblAutoRefreshQueueList2->setText(QStringLiteral("please wait"));
    SwitchIntakeLightsOff(w);
    ResetPlayerPanel();
    RefillFilterCombos();
    hooks_.refillSourceChoices();
    ChooseSourceFolder();
    w.cmdImportCompleteSnipetStop->setEnabled(false);
    w.cmdImportCompleteSnipetStop->show();
    w.slPosition->setValue(0);
    w.tmrPlaySnipet->stop();
    w.tmrRewindForward->stop();
    s.WindDirection.clear();
    hooks_.stopMedia();
    s.Pausing = true;
    busyState_.DisableWorkListControls();
    s.Pausing = false;
    busyState_.EnableWorkListControls();
    hooks_.releaseMediaFile();
    hooks_.mediaControl(QStringLiteral("Close"));
    w.frameInQueue->show();
    w.lblInQueue->show();
    for (QWidget* other : std::initializer_list<QWidget*>{w.frameCompleted, w.lblCompleted,
                                                          w.frameImport, w.frameFtp})
        other->hide();
    s.CurrentFileName.clear();
    WindowHourglass pointer(w);
    pointer.Show();
    w.lblInQueue->setText(QStringLiteral("AVAILABLE:"));
    w.lblAutoRefreshQueueList1->setText(QStringLiteral("Refreshing list..."));
    w.listViewInQueue->hide();
    w.lblInQueue->hide();
    SetViewControlsShown(false);
    hooks_.pause(0.5);
    SetMenusAndAdjustersEnabled(false);
    hooks_.pause(0.5);
    w.txtFilterPoolPathChoice->setText(poolChoice);
    RelocateLeftSources();
    IntakeSweep(false);
    if (ending_) return;
    if (!s.CurrentFileName.isEmpty() && s.AvailableRowCount > 0) w.cmdPlay->setEnabled(true);
    w.listViewInQueue->show();
    w.lblInQueue->show();
    SetViewControlsShown(true);
    SetMenusAndAdjustersEnabled(true);
    pointer.Arrow();
    s.CurrentListView = QStringLiteral("Queue");
    if (!s.AutoQueueNext) hooks_.playPrompt(QStringLiteral("RefreshQueue"));
    RearmAnnouncement(true);
    AutoSelectNextJob();
    s.ListRefreshInProgress = false;
    w.FocusBox();
}

void AvailableRefresh::AutoSelectNextJob() {
    const TreeRows rows(window_.listViewInQueue);
    AutoSelectHooks hooks;
    hooks.isFileInUse = [this](const QString& path) {
        // On a share the test waits on the server: asked off the interface
        // thread, as the build's own are.
        bool inUse = true;
        const QString mode = state_.FileInUseTestMode;
        RunOffInterfaceThread([&] { inUse = IsFileInUse(path, mode); });
        return inUse;
    };
    hooks.decrementQueueListData = [this] { list_.DecrementQueueListData(); };
    hooks.getSelectedJob = [this] { hooks_.getSelectedJob(); };
    hooks.enableReportAndUpload = [this](bool on) { SetReportAndUploadEnabled(on); };
    // Work a Cancel left to end on its own holds the folder: no dictation
    // of it is opened until it answers again.
    const bool held = FolderAnswer::Stuck(state_.ActiveSourceFolder);
    velmora::AutoSelectNextJob(state_, held ? QString() : settings_.AutoQueueDocumentFlag, rows,
                               hooks);
}

void AvailableRefresh::CountAvailableFiles() {
    velmora::CountAvailableFiles(state_);
}

void AvailableRefresh::RearmAnnouncement(bool newBaseline) {
    RunState& s = state_;
    if (newBaseline) {
        CountAvailableFiles();
        s.LastAvailableCount = s.AvailableCount;
    }
    window_.tmrWorkWaitingAlert->stop();
    window_.tmrWorkWaitingAlert->setInterval(AlertIntervalMs());
    window_.tmrWorkWaitingAlert->start();
}

void AvailableRefresh::tmrWorkWaitingAlert_Timer() {
    if (ending_) return;
    if (SourceAnswersAgain()) {
        // Nothing else lists the folder before a Refresh: the tick presses
        // it, whether or not new work is announced.
        cmdUpdateFileList_Click();
        return;
    }
    announcement_->tmrWorkWaitingAlert_Timer();
}

bool AvailableRefresh::SourceAnswersAgain() const {
    const RunState& s = state_;
    if (!list_.LastBuildGotNoAnswer() || running_ || s.ListRefreshInProgress || s.JobStarted ||
        s.JobActionBusy || s.Pausing || announcementWindow_->OtherViewShown() ||
        announcementWindow_->SettingsDialogVisible())
        return false;
    return FolderAnswer::Answers(s.ActiveSourceFolder);
}

QString AvailableRefresh::ConnectCaption() const {
    return window_.bConnect->text();
}

QString AvailableRefresh::FtpFolderName() const {
    return window_.comboFtpServerNames->currentText();
}

QString AvailableRefresh::WorkFilterName() const {
    return window_.comboFilterChoice->currentText();
}

void AvailableRefresh::StopSweepTimers() {
    window_.tmrGetAllJobs->stop();
    window_.tmrWorkWaitingAlert->stop();
}

void AvailableRefresh::RequestImmediateExit() {
    ending_ = true;
    // Nothing this workstation holds may outlive it: the player's dictation,
    // the preview's keep, and the flags that hold off other work.
    window_.tmrPlaySnipet->stop();
    window_.tmrKeepFileInUseDelay->stop();
    hooks_.stopMedia();
    hooks_.releaseMediaFile();
    hooks_.mediaControl(QStringLiteral("Close"));
    state_.ListRefreshInProgress = false;
    state_.Pausing = false;
    hooks_.endProgram();
}

} // namespace velmora
