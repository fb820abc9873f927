/*
 * Builds the objects behind the main window and joins them to one another and to its widgets. Make
 * creates them in sequence and gives them hooks, small lambdas through which one object calls
 * another without knowing its type. The hooks reach their targets through a pointer to the
 * services object at call time, so a target may be created later than its caller, while anything
 * passed as a reference must already exist. Signal connections made here are kept in one list,
 * which the destructor cuts. Hooks that pause or end the program depend on two functions Make sets
 * near its end.
 */
#include "app/subsystem_services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

#include "app/app_context.h"
#include "config/ui/frm_configuration.h"
#include "config/ui/pages/dictation_source_page.h"
#include "config/ui/pages/email_alerts_page.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/maintenance_commands.h"
#include "config/ui/pages/work_filters_page.h"
#include "ftp/ftp_folder_names.h"
#include "ftp/send_to.h"
#include "ftp/ui/ftp_download_view.h"
#include "ftp/ui/ftp_folder_order_controls.h"
#include "ftp/ui/ftp_settings_page.h"
#include "ftp/ui/send_to_controls.h"
#include "import/media_import.h"
#include "import/ui/import_surroundings.h"
#include "import/ui/media_stream.h"
#include "intake/parsed_status_reader.h"
#include "intake/routing.h"
#include "intake/source_housekeeping.h"
#include "platform/core/pause.h"
#include "platform/core/shell.h"
#include "platform/ftp/ftp_client.h"
#include "platform/media/movie_player.h"
#include "platform/pedal/hid_devices.h"
#include "platform/pedal/pedalsense.h"
#include "platform/pedal/serial_pedal_lines.h"
#include "platform/ui/folder_dialog.h"
#include "player/pedal_inputs.h"
#include "player/play_position.h"
#include "player/transport.h"
#include "player/ui/dictation_opening.h"
#include "player/ui/playback_level_controls.h"
#include "player/ui/transport_window.h"
#include "player/ui/video_controls.h"
#include "player/winding.h"
#include "shell/main_window.h"
#include "shell/main_window_workstation_view.h"
#include "shell/menu_bar_keys.h"
#include "shell/slider_keys.h"
#include "startup/session_settings.h"
#include "worklists/old_completed_purge.h"
#include "worklists/ui/available_refresh.h"
#include "worklists/ui/available_work_list.h"
#include "worklists/ui/completed_view.h"
#include "worklists/ui/completed_work_actions.h"
#include "worklists/ui/completed_work_list.h"
#include "worklists/ui/list_sorting.h"
#include "worklists/ui/work_list_busy_state.h"
#include "worklists/ui/work_list_events.h"
#include "worklists/ui/work_reports.h"

namespace velmora {

namespace {
// A failing clipboard is ignored.
void SetClipboardText(const QString& text) {
    // clipboard() can return null, and then the text is dropped and the caller is not told.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}
} // namespace

// Joins the movie player's events to the position display. Make does not call this, so it is a
// separate step, and it does nothing when there is no player or movie object yet. The lambdas hold
// the raw address of playPosition, which therefore has to exist before the call and stay the same
// object while the connections last. A second call would add a second set of connections and
// handle each event twice.
void SubsystemServices::ConnectPlayerEvents() {
    MoviePlayer* movie = player ? player->Player() : nullptr;
    if (!movie) return;
    PlayPosition* position = playPosition.get();
    // The movie is both sender and context object, so Qt drops the connection when it is
    // destroyed, and the destructor here can also cut it through the stored handle. The second
    // argument of OnPlaying is not used.
    windowConnections_ << QObject::connect(
        movie, &MoviePlayer::OnPlaying, movie,
        [position](double seconds, const QString&) { position->OnPlaying(seconds); });
    windowConnections_ << QObject::connect(movie, &MoviePlayer::OnCompleted, movie,
                                           [position] { position->OnCompleted(); });
    // Without video controls the events still reach the position display; just the picture is left
    // out.
    if (video) video->ShowPicture(*movie);
}

namespace {

// A recording the import cannot take out of the queue ends the program the
// way the sweep's own steps do, so that the sweep stops with it.
class WorkListsFailure : public ConversionFailureHandler {
  public:
    explicit WorkListsFailure(SubsystemServices& services) : services_(services) {}
    // Looks at availableRefresh at the moment of the call, so a failure that comes while there is
    // no refresh object has no timers to stop and passes quietly.
    void StopSweepTimers() override {
        if (services_.availableRefresh) services_.availableRefresh->StopSweepTimers();
    }
    // Prefers the refresh object's own exit and falls back to the plain end of the program when
    // there is none, so the request is acted on in both cases. The fallback needs endProgram to be
    // set, which Make does after creating this handler.
    void RequestImmediateExit() override {
        if (services_.availableRefresh)
            services_.availableRefresh->RequestImmediateExit();
        else
            services_.endProgram();
    }

  private:
    // A reference back to the owner, not ownership: the services object holds this handler as
    // importFailure and has to outlive any call to it.
    SubsystemServices& services_;
};

} // namespace

// Defaulted in this source file, where the included headers make the member classes complete; a
// unique_ptr needs the complete type wherever it may have to delete its object.
SubsystemServices::SubsystemServices() = default;

// Cuts the window's connections before the members go, since the body runs ahead of member
// destruction. The lambdas hold a raw pointer to this object, and a window that lives longer would
// otherwise call into freed memory at the next click or timer tick. Disconnecting a handle whose
// sender is already gone is harmless.
SubsystemServices::~SubsystemServices() {
    for (const QMetaObject::Connection& c : windowConnections_)
        QObject::disconnect(c);
}

// Fills the refresh hooks that need nothing but this object's members; relocateCompletedFiles
// stays empty and Make adds it, because it needs the window and the clock. The lambdas read the
// members when they are called. That matters because Make calls this before import, pause and
// endProgram are set.
AvailableRefreshHooks SubsystemServices::AvailableRefreshHooksFor() {
    AvailableRefreshHooks hooks;
    hooks.pause = [this](double seconds) { pause(seconds); };
    hooks.stopMedia = [this] { player->StopMedia(); };
    hooks.releaseMediaFile = [this] { player->ReleaseMediaFile(); };
    hooks.mediaControl = [this](const QString& command) { player->MediaControl(command); };
    hooks.stopPlayback = [this] { transport->StopPlayback(); };
    hooks.playPrompt = [this](const QString& name) { player->PlayPrompt(name); };
    hooks.getSelectedJob = [this] { opening->GetSelectedJob(); };
    hooks.autoImportDssQueue = [this] { import->AutoImportDssQueue(); };
    hooks.deleteOldCompletedFiles = [this](const QString& folder) {
        // A source without a folder has nothing to purge; its Completed
        // folder would be taken from the working folder.
        if (folder.isEmpty()) return;
        // Copied from the run state on each purge, so a changed number of days counts from the
        // next purge without rebuilding the object. It has to be set before the files are deleted.
        oldCompletedPurge->PurgeKeepDays = runState_->PurgeKeepDays;
        oldCompletedPurge->DeleteOldCompletedFiles(folder);
    };
    hooks.armDailyPurge = [this] { oldCompletedPurge->Arm(); };
    // Returns the names in combo order, so a name found at place 3 of the list is item 3 of the
    // combo, the kind of index selectFilterRecall takes. An empty combo gives an empty list.
    hooks.filterRecallNames = [this] {
        QStringList names;
        const QComboBox* combo = configuration->comboFilterRecall;
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        return names;
    };
    hooks.selectFilterRecall = [this](int index) { configuration->SelectFilterRecall(index); };
    hooks.refillSourceChoices = [this] { configuration->RebuildSourceCombo(); };
    hooks.settingsDialogVisible = [this] { return configuration->isVisible(); };
    hooks.endProgram = [this] { endProgram(); };
    return hooks;
}

// Builds the hooks through which a job's steps reach the player, the lists and the refresh. The
// members are read at call time; transportWindow, for one, does not exist yet when Make calls
// this. startPlayback, releaseMediaFileKeepingHold and programEnding hand their result back, so
// their return statements must stay.
JobLifecycleHooks SubsystemServices::JobLifecycleHooksFor(frmMain& window) {
    JobLifecycleHooks hooks;
    frmMain* w = &window;
    hooks.stopPlayback = [this] { transport->StopPlayback(); };
    hooks.startPlayback = [this] { return transport->StartPlayback(); };
    hooks.getSelectedJob = [this] { opening->GetSelectedJob(); };
    hooks.decrementQueueListData = [this] { availableList->DecrementQueueListData(); };
    hooks.stopMedia = [this] { player->StopMedia(); };
    hooks.releaseMediaFile = [this] { player->ReleaseMediaFile(); };
    hooks.releaseMediaFileKeepingHold = [this] { return player->ReleaseMediaFileKeepingHold(); };
    hooks.playPrompt = [this](const QString& name) { player->PlayPrompt(name); };
    hooks.setCurrentLabel = [this](const QString& text) { playPosition->SetCurrent(text); };
    hooks.disableTransportButtons = [this] { transportWindow->DisableTransportButtons(); };
    // A press in code runs the button's handling whether or not it is on.
    hooks.pressVideoSize = [w] { emit w->cmdVideoSize->clicked(); };
    // The function is taken by value and moved on, which avoids copying whatever it has captured.
    hooks.intakeSweep = [this](std::function<void()> beforeBuild) {
        availableRefresh->IntakeSweep(false, std::move(beforeBuild));
    };
    hooks.autoSelectNextJob = [this] { availableRefresh->AutoSelectNextJob(); };
    hooks.countAvailableFiles = [this] { availableRefresh->CountAvailableFiles(); };
    hooks.programEnding = [this] { return availableRefresh->ProgramEnding(); };
    hooks.pause = [this](double seconds) { pause(seconds); };
    return hooks;
}

// Creates the whole set and returns it to the caller as owner. The order of the steps is bound by
// the references: completedView, for example, takes *completedList and *busyState, so those two
// come first. What is reached through self may come later, as long as no hook is run before its
// target exists. The context and the window are held by reference or address throughout and must
// outlive the result.
std::unique_ptr<SubsystemServices> SubsystemServices::Make(AppContext& context, frmMain& window,
                                                           MediaOutputs outputs) {
    auto s = std::make_unique<SubsystemServices>();
    // The lambdas keep this raw address. It stays valid after the return, because handing over the
    // unique_ptr moves the pointer and not the object.
    SubsystemServices* self = s.get();
    RunState& state = context.runState;
    // Set before any hook can run, because the purge hook reads the days to keep through this
    // pointer.
    s->runState_ = &state;
    GeneralSettings& settings = context.settings;
    s->ftpClient = std::make_unique<FtpClient>();
    s->pedalsense = std::make_unique<HidPedalsense>(std::make_unique<HidapiDeviceSource>());
    s->player = std::make_unique<PlayerServices>(context.programFolder, state, settings,
                                                 context.player, std::move(outputs));
    // The dialog is created early, yet its hooks name filters, listEvents, busyState, pedalInputs
    // and ftp, which are created further down. They can do so because they go through self on each
    // call.
    ConfigurationHooks configurationHooks;
    configurationHooks.filterRecall = [self] { self->filters->FilterRecall(); };
    frmMain* filterWindow = &window;
    configurationHooks.chooseFilterChoice = [self, filterWindow](int position) {
        // The Available combo passes the choice on to the Completed one and
        // builds its list anew.
        filterWindow->comboFilterChoice->setCurrentIndex(position);
        self->listEvents->comboFilterChoice_Click();
        // Stops when the Available handler has already brought the Completed combo to the same
        // place, which spares a second run of its handler. With position 2, a Completed combo now
        // at 2 ends here; one still at 0 is set to 2 and its handler is run.
        if (filterWindow->comboFilterChoiceCompleted->currentIndex() == position) return;
        filterWindow->comboFilterChoiceCompleted->setCurrentIndex(position);
        self->listEvents->comboFilterChoiceCompleted_Click();
    };
    configurationHooks.stopMedia = [self] { self->player->StopMedia(); };
    configurationHooks.releaseMedia = [self] {
        self->player->ReleaseMediaFile();
        self->player->MediaControl(QStringLiteral("Close"));
    };
    configurationHooks.pause = [self](double seconds) { self->pause(seconds); };
    configurationHooks.disableWorkListControls = [self] {
        self->busyState->DisableWorkListControls();
    };
    configurationHooks.enableWorkListControls = [self] {
        self->busyState->EnableWorkListControls();
    };
    AppContext* app = &context;
    frmMain* mainWindow = &window;
    configurationHooks.reloadSessionSettings = [app, mainWindow] {
        // The view is a local adapter over the window, made for one reload and gone when the hook
        // returns.
        MainWindowWorkstationView view(*mainWindow, app->player);
        ReloadSessionSettings(app->programFolder, app->runState, app->settings, app->shell, view);
    };
    configurationHooks.openSerialFootPedal = [self](int port) {
        return self->pedalInputs->OpenSerialFootPedal(port);
    };
    configurationHooks.showFtpDownloadView = [self] { self->ftp->ShowFtpDownloadView(); };
    configurationHooks.loadWindowsUserName = [app, mainWindow] {
        MainWindowWorkstationView view(*mainWindow, app->player);
        LoadWindowsUserName(app->runState, app->settings.PlayerUser, app->shell, view);
    };
    s->configuration = std::make_unique<frmConfiguration>(
        context.programFolder, state, settings, context.workFilter, context.database,
        context.dialogs, context.clock, window, std::move(configurationHooks));
    // The FTP SETTINGS page goes into the dialog's slot; the dialog owns it.
    FtpPageHooks ftpPageHooks;
    SettingsDatabase* ftpDatabase = &context.database;
    // Capturing state and settings by reference binds to the objects in the context, not to the
    // local names, so the lambda stays valid after Make has returned. The same holds for the other
    // reference captures in this function.
    ftpPageHooks.loadFtpFolderNames = [ftpDatabase, &state, &settings, mainWindow] {
        ComboFtpFolderList list(mainWindow->comboFtpServerNames);
        LoadFtpFolderNames(*ftpDatabase, state, list, settings.FtpServerSelection);
    };
    ftpPageHooks.focusBox = [self] { self->configuration->FocusBox(); };
    ftpPageHooks.pause = [self](double seconds) { self->pause(seconds); };
    // Created with a plain new because ownership passes to the dialog a few lines below. The
    // page's own hooks are complete by now and are moved into it.
    auto* ftpPage =
        new FtpSettingsPage(state, context.database, context.dialogs, std::move(ftpPageHooks));
    FtpSettingsPageHooks ftpSlot;
    // These three lambdas keep the raw page pointer, so they are usable just as long as the dialog
    // keeps the page alive.
    ftpSlot.showCurrentProfile = [ftpPage] { ftpPage->Activate(); };
    ftpSlot.saveFtpConfigSettings = [ftpPage] { return ftpPage->SaveFtpConfigSettings(); };
    ftpSlot.maskPassword = [ftpPage] { ftpPage->MaskPassword(); };
    s->configuration->SetFtpSettingsPage(ftpPage, std::move(ftpSlot));
    Shell& shell = context.shell;
    Dialogs& dialogs = context.dialogs;
    // The title is put together on each call, so it shows the product title the run state holds at
    // that moment. The result of the opening goes back to the page.
    s->configuration->emailAlerts->openUrl = [&shell, &dialogs, &state](const QUrl& url) {
        return OpenOrTell(shell, dialogs,
                          state.ProductTitle + QStringLiteral(" - Install Clarivost"),
                          DesktopItem::Page, url.toString());
    };
    s->configuration->dictationSource->chooseFolder = ChooseFolderInDialog;
    s->configuration->maintenance->streamWorkFromMedia = [self](int mode) {
        self->mediaStream->StreamWorkFromMedia(mode);
    };
    // Filled in two stages: the dispatcher hook here, the button, watcher and question hooks
    // further down, just before PedalInputs takes the set.
    PedalInputHooks pedalHooks;
    // The one road to the dispatcher, whoever stands for it.
    pedalHooks.handleFootPedalState = [self] { self->pedalDispatcher->HandleFootPedalState(); };
    frmMain* pedalWindow = &window;
    TransportHooks transportHooks;
    // Stops both the snippet timer and the wind timer, so that neither can move the position on
    // after the transport has asked for quiet.
    transportHooks.stopTimers = [pedalWindow] {
        pedalWindow->tmrPlaySnipet->stop();
        pedalWindow->tmrRewindForward->stop();
    };
    transportHooks.sliderValue = [pedalWindow] { return pedalWindow->slPosition->value(); };
    transportHooks.setSlider = [pedalWindow](int v) { pedalWindow->slPosition->setValue(v); };
    transportHooks.autoBackspaceSeconds = [&settings] {
        // Keeps the step within 0 to 9 whole seconds whatever the setting holds: 12 gives 9, -3
        // gives 0 and 4 stays 4. The setting is read on each call, so a change counts at once.
        return std::clamp(GeneralSettings::NumberOf(settings.AutoBackspace), 0, 9);
    };
    transportHooks.autoBackspaceHalfStep = [&settings] { return settings.AutoBackSpaceHalfStep; };
    // The state of cmdSkip doubles as the flag: while the button is off, the transport is told
    // this is the first play. Code that turns the button on or off therefore changes this answer
    // too.
    transportHooks.firstPlayOfDictation = [pedalWindow] {
        return !pedalWindow->cmdSkip->isEnabled();
    };
    transportHooks.showLength = [pedalWindow](const QString& text) {
        pedalWindow->lblFileLengthHMS->setText(text);
    };
    transportHooks.stopPrompt = [self] {
        self->player->PromptMediaControl(QStringLiteral("Stop"));
    };
    // Applies speed and volume but not balance; the hook given to DictationOpening applies all
    // three.
    transportHooks.applyLevels = [self] {
        self->levels->ApplyPlaybackSpeed();
        self->levels->ApplyPlaybackVolume();
    };
    transportHooks.positionCaption = [pedalWindow] {
        return pedalWindow->lblFilePositionHMS->text();
    };
    transportHooks.setClipboard = SetClipboardText;
    transportHooks.showPlayerLayout = [self] { self->transportWindow->ShowPlayerLayout(); };
    s->transport = std::make_unique<Transport>(state, context.player, std::move(transportHooks));
    // Started here and completed after Winding has been created. The set is moved into
    // PedalDispatcher, so a hook assigned after that point would never reach it.
    PedalDispatchHooks dispatchHooks;
    dispatchHooks.stopPlayback = [self] { self->transport->StopPlayback(); };
    PlayPositionHooks positionHooks;
    // SetCurrent runs the Change itself once the caption is written.
    positionHooks.writeCurrentLabel = [pedalWindow](const QString& text) {
        // The qualified call goes straight to QLabel, past the caption label's own setText. The
        // Change connection made further down would otherwise run the same handling a second time.
        pedalWindow->lblFilePositionHMS->QLabel::setText(text);
    };
    positionHooks.currentText = [pedalWindow] { return pedalWindow->lblFilePositionHMS->text(); };
    positionHooks.totalText = [pedalWindow] { return pedalWindow->lblFileLengthHMS->text(); };
    positionHooks.setRemaining = [pedalWindow](const QString& text) {
        pedalWindow->lblFileRemainingHMS->setText(text);
    };
    positionHooks.setWindowCaption = [pedalWindow](const QString& text) {
        pedalWindow->setWindowTitle(text);
    };
    positionHooks.setClipboard = SetClipboardText;
    positionHooks.sliderValue = [pedalWindow] { return pedalWindow->slPosition->value(); };
    // When the user is not holding the handle, setValue emits none of the pressed, moved or
    // released signals, so this write does not come back through the slider handlers connected
    // below.
    positionHooks.setSlider = [pedalWindow](int v) { pedalWindow->slPosition->setValue(v); };
    positionHooks.stopWindTimer = [pedalWindow] { pedalWindow->tmrRewindForward->stop(); };
    positionHooks.focusBox = [pedalWindow] { pedalWindow->FocusBox(); };
    positionHooks.enableComplete = [pedalWindow] { pedalWindow->cmdComplete->setEnabled(true); };
    positionHooks.completedViewShown = [pedalWindow] {
        return pedalWindow->frameCompleted->isVisible();
    };
    positionHooks.restoreMinimised = [pedalWindow] {
        // showNormal is limited to a minimised window because it would also take a maximised one
        // back to its normal size.
        if (pedalWindow->isMinimized()) pedalWindow->showNormal();
    };
    positionHooks.playPrompt = [self](const QString& name) { self->player->PlayPrompt(name); };
    positionHooks.startKeepFileInUseDelay = [pedalWindow] {
        pedalWindow->tmrKeepFileInUseDelay->start();
    };
    s->playPosition =
        std::make_unique<PlayPosition>(state, context.player, std::move(positionHooks));
    WindingHooks windHooks;
    windHooks.stopSnippetTimer = [pedalWindow] { pedalWindow->tmrPlaySnipet->stop(); };
    // Starting a QTimer that is already running restarts it, so a new interval counts in full from
    // this call. The interval stays in the timer, where timerInterval reads it back.
    windHooks.startTimer = [pedalWindow](int ms) {
        pedalWindow->tmrRewindForward->setInterval(ms);
        pedalWindow->tmrRewindForward->start();
    };
    windHooks.stopTimer = [pedalWindow] { pedalWindow->tmrRewindForward->stop(); };
    windHooks.timerInterval = [pedalWindow] { return pedalWindow->tmrRewindForward->interval(); };
    windHooks.setSlider = [pedalWindow](int v) { pedalWindow->slPosition->setValue(v); };
    // Goes through SetCurrent instead of writing the label itself, so a wind updates the caption
    // and runs its Change in the same way as playing does.
    windHooks.setPositionLabel = [self](const QString& text) {
        self->playPosition->SetCurrent(text);
    };
    windHooks.lengthCaption = [pedalWindow] { return pedalWindow->lblFileLengthHMS->text(); };
    windHooks.playPrompt = [self](const QString& name) { self->player->PlayPrompt(name); };
    windHooks.enableComplete = [pedalWindow] { pedalWindow->cmdComplete->setEnabled(true); };
    windHooks.restoreMinimised = [pedalWindow] {
        if (pedalWindow->isMinimized()) pedalWindow->showNormal();
    };
    // Text that is not a number converts to 0, so Winding may be handed a step of zero.
    windHooks.windIncrement = [&settings] { return settings.WindIncrement.toDouble(); };
    // The comparison is exact: a capital Y turns acceleration on, while a small y or an empty
    // setting leaves it off.
    windHooks.accelerate = [&settings] {
        return settings.AccelerateWindIncrementFlag == QLatin1String("Y");
    };
    windHooks.beepWhileWinding = [&state] { return state.BeepWhileWinding; };
    s->winding = std::make_unique<Winding>(state, context.player, std::move(windHooks));
    dispatchHooks.windForward = [self] { self->winding->WindForward(); };
    dispatchHooks.windRewind = [self] { self->winding->WindRewind(); };
    dispatchHooks.skipToBeginning = [self] { self->winding->SkipToBeginning(); };
    dispatchHooks.skipToEnd = [self] { self->winding->SkipToEnd(); };
    // Calls the Play handler directly, where click() would do nothing on a disabled button.
    // playEnabled is passed alongside so that the dispatcher can ask for the button's state.
    dispatchHooks.pressPlay = [self] { self->jobs->cmdPlay_Click(); };
    dispatchHooks.playEnabled = [pedalWindow] { return pedalWindow->cmdPlay->isEnabled(); };
    s->pedalDispatcher =
        std::make_unique<PedalDispatcher>(state, settings, context.clock, std::move(dispatchHooks));
    pedalHooks.playEnabled = [pedalWindow] { return pedalWindow->cmdPlay->isEnabled(); };
    pedalHooks.stopEnabled = [pedalWindow] { return pedalWindow->cmdStop->isEnabled(); };
    // The window's MyMonitor is passed anew on each reading, and the result goes back to
    // PedalInputs.
    pedalHooks.getWatcherData = [self, pedalWindow] {
        return self->pedalsense->GetData(pedalWindow->MyMonitor);
    };
    // The exit question and any box (they are modal) take the pedal as they
    // take the keys.
    pedalHooks.questionShown = [pedalWindow] {
        return pedalWindow->frameExit->isVisible() || QApplication::activeModalWidget();
    };
    // Takes the dialog by reference, so the configuration has to be created first, and takes
    // ownership of the serial line source.
    s->pedalInputs = std::make_unique<PedalInputs>(
        state, context.programFolder, window.TmrHIDRead, window.tmrSerialFootPedal,
        *s->configuration, std::make_unique<QtSerialLineSource>(), std::move(pedalHooks));
    FilterRecallHooks recallHooks;
    recallHooks.chosenName = [self] {
        return self->configuration->comboFilterRecall->currentText();
    };
    QLineEdit* poolChoice = window.txtFilterPoolPathChoice;
    recallHooks.setPoolChoice = [poolChoice](const QString& text) { poolChoice->setText(text); };
    recallHooks.sourcePosition = [self] {
        return self->configuration->workFilters->comboFilterPoolPath->currentIndex();
    };
    // The handler is called outright after the index is set. Setting a combo to the index it
    // already has emits no change signal, yet the chosen source still has to be worked through.
    recallHooks.selectSource = [self](int position) {
        WorkFiltersPage& page = *self->configuration->workFilters;
        page.comboFilterPoolPath->setCurrentIndex(position);
        page.comboFilterPoolPath_Click();
    };
    recallHooks.showCriteria = [self] {
        self->configuration->workFilters->criteriaControls->ShowCriteria();
    };
    s->filters = std::make_unique<WorkFilters>(state, context.database, context.dialogs,
                                               context.workFilter, std::move(recallHooks));
    const Clock& clock = context.clock;
    AvailableListHooks listHooks;
    listHooks.releaseMediaFile = [self] { self->player->ReleaseMediaFile(); };
    frmMain* main = &window;
    // Makes the housekeeping and its status reader as temporaries for this one call. The listing
    // and the work are passed on as addresses of the caller's objects, which must stay alive until
    // it returns.
    listHooks.steps.relocateCompletedFiles = [&state, &clock, main](const QString& folder,
                                                                    FolderListing& listing,
                                                                    const FolderWork& work) {
        SourceHousekeeping(state, *main, clock, ParsedStatusReader(state, clock))
            .RelocateCompletedFiles(folder, &listing, &work);
    };
    listHooks.steps.pause = [self](double seconds) { self->pause(seconds); };
    s->availableList = std::make_unique<AvailableWorkList>(
        state, context.workFilter, context.database, context.dialogs, window, clock,
        AvailableListControls::Of(window), std::move(listHooks));
    CompletedListHooks completedHooks;
    completedHooks.releaseMediaFile = [self] { self->player->ReleaseMediaFile(); };
    completedHooks.pause = [self](double seconds) { self->pause(seconds); };
    s->completedList = std::make_unique<CompletedWorkList>(
        state, context.workFilter, context.database, context.dialogs, window, clock,
        CompletedListControls::Of(window), std::move(completedHooks));
    // Created before CompletedView and AvailableRefresh, which both take it by reference.
    s->busyState = std::make_unique<WorkListBusyState>(window);
    // This set serves two objects, CompletedView and then CompletedWorkActions, which is why it is
    // not moved into the first.
    CompletedPlayerHooks playerHooks;
    playerHooks.stopMedia = [self] { self->player->StopMedia(); };
    playerHooks.releaseMediaFile = [self] { self->player->ReleaseMediaFile(); };
    playerHooks.mediaControl = [self](const QString& command) {
        self->player->MediaControl(command);
    };
    playerHooks.playPrompt = [self](const QString& name) { self->player->PlayPrompt(name); };
    playerHooks.pause = [self](double seconds) { self->pause(seconds); };
    s->completedView = std::make_unique<CompletedView>(state, window, *s->completedList,
                                                       *s->busyState, playerHooks);
    s->completedActions = std::make_unique<CompletedWorkActions>(
        state, window, context.dialogs, clock, *s->completedList, playerHooks);
    s->workReports = std::make_unique<WorkReports>(context.programFolder, state, window,
                                                   context.dialogs, context.shell, clock);
    OldCompletedPurgeHooks purgeHooks;
    // The daily purge holds the window for its length: run from a
    // refresh's pause, its end leaves the menus to the refresh's.
    frmMain* purgeWindow = &window;
    // The hold is taken before the controls go off and released after they come back on, so the
    // window counts as held through both changes. Reversing either pair would leave a moment in
    // which it is not.
    purgeHooks.disableWorkListControls = [self, purgeWindow] {
        purgeWindow->HoldBusy();
        self->busyState->DisableWorkListControls();
    };
    purgeHooks.enableWorkListControls = [self, purgeWindow] {
        self->busyState->EnableWorkListControls();
        purgeWindow->ReleaseBusy();
    };
    purgeHooks.pause = [self](double seconds) { self->pause(seconds); };
    s->oldCompletedPurge =
        std::make_unique<OldCompletedPurge>(state, settings, context.database, clock, window,
                                            *window.tmrDeleteOldCompleted, std::move(purgeHooks));
    s->levels = std::make_unique<PlaybackLevelControls>(state, settings, *s->player, window);
    DictationOpeningHooks openingHooks;
    openingHooks.decrementQueueListData = [self] { self->availableList->DecrementQueueListData(); };
    openingHooks.decrementCompletedListData = [self] {
        self->completedList->DecrementCompletedListData();
    };
    openingHooks.refreshCompletedWorkList = [self] {
        self->completedList->RefreshCompletedWorkList();
    };
    // A newly opened dictation gets speed, volume and balance together.
    openingHooks.applyPlaybackLevels = [self] {
        self->levels->ApplyPlaybackSpeed();
        self->levels->ApplyPlaybackVolume();
        self->levels->ApplyPlaybackBalance();
    };
    s->opening =
        std::make_unique<DictationOpening>(state, settings, context.database, context.dialogs,
                                           clock, *s->player, window, std::move(openingHooks));
    WorkListEventHooks eventHooks;
    eventHooks.selectFilterRecall = [self](int index) {
        self->configuration->SelectFilterRecall(index);
    };
    eventHooks.getSelectedJob = [self] { self->opening->GetSelectedJob(); };
    eventHooks.previewCompletedFile = [self] { self->opening->PreviewCompletedFile(); };
    s->listEvents =
        std::make_unique<WorkListEvents>(state, settings, window, std::move(eventHooks));
    // Starts from the common hooks and adds the one that needs the window and the clock. It must
    // be added before the set is moved into AvailableRefresh.
    AvailableRefreshHooks refreshHooks = s->AvailableRefreshHooksFor();
    // Unlike the work list's version, this one passes just the folder, with no listing or
    // per-folder work from the caller.
    refreshHooks.relocateCompletedFiles = [&state, &clock, main](const QString& folder) {
        SourceHousekeeping(state, *main, clock, ParsedStatusReader(state, clock))
            .RelocateCompletedFiles(folder);
    };
    // busyState, availableList and listEvents go in as references and so have to exist by this
    // line.
    s->availableRefresh = std::make_unique<AvailableRefresh>(
        state, settings, context.database, context.dialogs, window, *s->busyState,
        *s->availableList, *s->listEvents, std::move(refreshHooks));
    ListSorting::Hooks sortHooks;
    sortHooks.tellNotStored = [main](const QString& text) { main->SetStatusPanelText(1, text); };
    sortHooks.focusBox = [main] { main->FocusBox(); };
    // The place of this step matters: the Completed sorting gets the hooks before
    // beforeColumnClick is filled in. Moved below it, a click on the Completed headings would
    // restart the announcement's countdown as well.
    s->completedSort = std::make_unique<ListSorting>(
        SortedList::Completed, window.listViewCompleted, window.cmdResetCompletedWorkSort, state,
        settings, context.database, sortHooks);
    // A click on the Available headings starts the announcement's countdown
    // anew, a whole interval from now.
    sortHooks.beforeColumnClick = [main, &settings] {
        // The setting is normalised, turned into a number of seconds and multiplied for the timer,
        // which counts in milliseconds: 30 becomes 30000. It is read at the click, so a changed
        // interval counts from then on.
        main->tmrWorkWaitingAlert->stop();
        main->tmrWorkWaitingAlert->setInterval(
            GeneralSettings::NumberOf(
                GeneralSettings::NormaliseAlertInterval(settings.NewDictationAlertInterval)) *
            1000);
        main->tmrWorkWaitingAlert->start();
    };
    s->availableSort = std::make_unique<ListSorting>(SortedList::Available, window.listViewInQueue,
                                                     window.cmdResetAvailableWorkSort, state,
                                                     settings, context.database, sortHooks);
    SettingsDatabase& database = context.database;
    // The status line is given a way to ask for the client, not the client itself, so it uses
    // whichever one ftpClient holds at the time. The written return type is needed: without it the
    // lambda would return a copy instead of a reference.
    s->ftpStatus = std::make_unique<FtpStatusLine>(
        window.eMessage, [self]() -> FtpClient& { return *self->ftpClient; });
    FtpDownloadHooks ftpHooks;
    ftpHooks.pause = [self](double seconds) { self->pause(seconds); };
    ftpHooks.stopMedia = [self] { self->player->StopMedia(); };
    // The file is released before the Close command is sent, the same order as in the dialog's
    // releaseMedia hook.
    ftpHooks.releaseMedia = [self] {
        self->player->ReleaseMediaFile();
        self->player->MediaControl(QStringLiteral("Close"));
    };
    ftpHooks.disableWorkListControls = [self] { self->busyState->DisableWorkListControls(); };
    ftpHooks.enableWorkListControls = [self] { self->busyState->EnableWorkListControls(); };
    ftpHooks.endProgram = [self] { self->endProgram(); };
    s->ftp = std::make_unique<FtpDownloadView>(
        context.programFolder, state, settings, database, clock, context.dialogs, context.shell,
        window, *s->ftpStatus, [self]() -> FtpClient& { return *self->ftpClient; },
        std::move(ftpHooks));
    // The folder order controls refill the same combo from the same database as the settings page
    // does, so both show one list after either has changed it.
    FtpFolderOrderHooks orderHooks;
    orderHooks.loadFtpFolderNames = [&database, &state, &settings, main] {
        ComboFtpFolderList list(main->comboFtpServerNames);
        LoadFtpFolderNames(database, state, list, settings.FtpServerSelection);
    };
    orderHooks.showFtpDownloadView = [self] { self->ftp->ShowFtpDownloadView(); };
    orderHooks.focusBox = [main] { main->FocusBox(); };
    s->ftpFolderOrder = std::make_unique<FtpFolderOrderControls>(
        database, state, context.dialogs, window.comboFtpServerNames, window.UpDownFTPFolderRecall,
        std::move(orderHooks));
    s->windowConnections_ << QObject::connect(
        window.cmdFTPFolderNameDefaultSort, &QPushButton::clicked, &window,
        [self] { self->ftpFolderOrder->cmdFTPFolderNameDefaultSort_Click(); });
    SendToHooks sendToHooks;
    // The wind direction is cleared together with the timers. Otherwise the run state would go on
    // naming a wind that no timer drives any longer.
    sendToHooks.stopPreview = [main, &state] {
        main->tmrPlaySnipet->stop();
        main->tmrRewindForward->stop();
        state.WindDirection.clear();
    };
    sendToHooks.stopAndReleasePlayer = [self] {
        self->player->StopMedia();
        self->player->ReleaseMediaFile();
        self->player->MediaControl(QStringLiteral("Close"));
    };
    sendToHooks.playPrompt = [self](const QString& name) { self->player->PlayPrompt(name); };
    sendToHooks.refreshAvailableWorkList = [self] {
        self->availableList->RefreshAvailableWorkList();
    };
    // The root folder is worked out once, here, and not asked for again on later uploads.
    s->sendTo = std::make_unique<SendToControls>(state, settings, clock, context.dialogs, window,
                                                 SendToRootFolder(), std::move(sendToHooks));
    // The index is captured by value, so button 0 keeps sending 0 and button 1 keeps sending 1
    // after the loop variable is gone.
    for (int i = 0; i < 2; ++i)
        s->windowConnections_ << QObject::connect(
            window.cmdUploadTo[i], &QPushButton::clicked, &window,
            [self, i] { self->sendTo->cmdUploadTo_Click(i); });
    MainWindowImportSurroundings::Hooks importHooks;
    importHooks.stopMedia = [self] { self->player->StopMedia(); };
    importHooks.releaseMediaFile = [self] { self->player->ReleaseMediaFile(); };
    importHooks.mediaControl = [self](const QString& command) {
        self->player->MediaControl(command);
    };
    importHooks.pause = [self](double seconds) { self->pause(seconds); };
    s->importSurroundings =
        std::make_unique<MainWindowImportSurroundings>(window, std::move(importHooks));
    // The surroundings and the failure handler go into ImportView as references, so both are
    // created ahead of it.
    s->importFailure = std::make_unique<WorkListsFailure>(*self);
    s->import =
        std::make_unique<ImportView>(state, settings, context.database, clock, context.dialogs,
                                     window, *s->importSurroundings, *s->importFailure);
    MediaImportHooks mediaImportHooks;
    mediaImportHooks.showAvailableView = [main] { ShowAvailableView(*main); };
    // The handler itself: a disabled button would ignore a click().
    mediaImportHooks.pressRefreshList = [self] {
        self->availableRefresh->cmdUpdateFileList_Click();
    };
    s->mediaImport = std::make_unique<MediaImport>(state, settings, clock, context.dialogs,
                                                   std::move(mediaImportHooks));
    MediaStreamHooks streamHooks;
    streamHooks.applyPlaybackLevels = [self] {
        self->levels->ApplyPlaybackSpeed();
        self->levels->ApplyPlaybackVolume();
    };
    streamHooks.pressPlay = [self] { self->jobs->cmdPlay_Click(); };
    s->mediaStream =
        std::make_unique<MediaStream>(context.programFolder, state, settings, clock,
                                      context.dialogs, *s->player, window, std::move(streamHooks));
    s->windowConnections_ << ConnectMenuCommand(
        window.mnuImportWork, &window, [self] { self->mediaImport->ImportWorkFromMedia(); });
    // The menu command streams in dialog mode, whereas the maintenance page's hook passes on the
    // mode it is given.
    s->windowConnections_ << ConnectMenuCommand(window.mnuStreamWork, &window, [self] {
        self->mediaStream->StreamWorkFromMedia(MediaStream::kDialogMode);
    });
    // Takes *completedList by reference. Play requests from the pedal, the media stream and the
    // transport window reach this object through self, so none of them may come before this line.
    s->jobs = std::make_unique<JobLifecycle>(state, settings, context.dialogs, clock, window,
                                             *s->completedList, s->JobLifecycleHooksFor(window));
    // Set this late because the hooks above look it up when they run. For that reason none of the
    // constructors above may pause while it is being built.
    s->pause = [&clock](double seconds) { PauseSeconds(clock, seconds); };
    // exit asks the event loop to finish and then returns, so the code that called endProgram goes
    // on running until control gets back to the loop. The exit code is 0 even when a failure led
    // here.
    s->endProgram = [] { QCoreApplication::exit(0); };

    // Shared by the Stop button and the video controls, so both behave alike. While a job action
    // runs the playback is left alone, but the delay timer is still stopped and the focus still
    // goes back.
    const auto stopButton = [self, main, &state] {
        main->tmrKeepFileInUseDelay->stop();
        if (!state.JobActionBusy) self->transport->StopPlayback();
        main->FocusBox();
    };
    s->windowConnections_ << QObject::connect(window.cmdStop, &QPushButton::clicked, &window,
                                              stopButton);
    TransportWindowHooks transportWindowHooks;
    transportWindowHooks.setClipboard = SetClipboardText;
    transportWindowHooks.currentLabelClick = [self] {
        self->playPosition->lblFilePositionHMS_Click();
    };
    transportWindowHooks.playAction = [self] { self->jobs->cmdPlay_Click(); };
    s->transportWindow =
        std::make_unique<TransportWindow>(state, settings, window, std::move(transportWindowHooks));
    VideoControlsHooks videoHooks;
    videoHooks.pressStop = stopButton;
    videoHooks.askSaveFileName = [main](const SaveFileRequest& request) {
        return AskSaveFileName(main, request);
    };
    videoHooks.setClipboard = SetClipboardText;
    // Created after stopButton, which it receives as its pressStop hook. ConnectPlayerEvents later
    // shows the picture through this object.
    s->video = std::make_unique<VideoControls>(context.programFolder, state, settings, clock,
                                               context.dialogs, context.player, window,
                                               std::move(videoHooks));
    // The wind and skip buttons do nothing but take the focus while a job
    // action runs.
    const std::pair<QPushButton*, void (Winding::*)()> windButtons[] = {
        {window.cmdSkipBeg, &Winding::SkipToBeginning},
        {window.cmdRewind, &Winding::WindRewind},
        {window.cmdForward, &Winding::WindForward},
        {window.cmdSkipEnd, &Winding::SkipToEnd},
    };
    // One loop joins the four buttons to their Winding methods, so the busy check and the focus
    // are written once. A further wind button needs just another row in the table.
    for (const auto& [button, operation] : windButtons) {
        // op = operation copies the method pointer into the lambda. The table is local to Make and
        // gone by the time of a click, and a structured binding cannot be captured by its plain
        // name before C++20.
        s->windowConnections_ << QObject::connect(button, &QPushButton::clicked, &window,
                                                  [self, main, &state, op = operation] {
                                                      // get() is needed because unique_ptr has no ->*
                                                      // operator for calling through a member pointer.
                                                      if (!state.JobActionBusy)
                                                          (self->winding.get()->*op)();
                                                      main->FocusBox();
                                                  });
    }
    // A drag arrives as one press, any number of moves and one release, each passed to its own
    // PlayPosition handler.
    s->windowConnections_ << QObject::connect(
        window.slPosition, &QSlider::sliderPressed, &window,
        [self] { self->playPosition->slPosition_MouseDown(); });
    s->windowConnections_ << QObject::connect(
        window.slPosition, &QSlider::sliderMoved, &window,
        [self] { self->playPosition->slPosition_MouseMove(); });
    s->windowConnections_ << QObject::connect(window.slPosition, &QSlider::sliderReleased, &window,
                                              [self] { self->playPosition->slPosition_MouseUp(); });
    // Every write of the Current label, whoever makes it, runs its Change.
    s->windowConnections_ << QObject::connect(
        window.lblFilePositionHMS, &CaptionLabel::Change, &window,
        [self] { self->playPosition->lblFilePositionHMS_Change(); });
    // A move by key is a press and a release at the new place.
    s->windowConnections_ << QObject::connect(SliderKeys::Of(window.slPosition), &SliderKeys::Moved,
                                              &window, [self] {
                                                  // The two calls must stay in this order, since the
                                                  // release completes what the press began. No move is
                                                  // sent between them.
                                                  self->playPosition->slPosition_MouseDown();
                                                  self->playPosition->slPosition_MouseUp();
                                              });
    // The wind hooks start and stop this timer and set its interval; each timeout carries out the
    // next step of the wind.
    s->windowConnections_ << QObject::connect(window.tmrRewindForward, &QTimer::timeout, &window,
                                              [self] { self->winding->tmrRewindForward_Timer(); });
    s->windowConnections_ << QObject::connect(window.cmdToolbox, &QPushButton::clicked, &window,
                                              [self] { self->configuration->cmdToolbox_Click(); });

    // About stops the dictation and silences a prompt still sounding before
    // the box shows; the window owns no player.
    s->windowConnections_ << QObject::connect(
        &window, &frmMain::AboutBoxRequested, &window, [self] {
            // The request is ignored when there is no player, since there is then nothing to
            // silence.
            if (!self->player) return;
            self->player->StopMedia();
            self->player->PromptMediaControl(QStringLiteral("Stop"));
        });
    // Documents first moves the documents waiting in the FTP queue into their
    // folders; the routing reads the window through the work lists.
    frmMain* w = &window;
    s->windowConnections_ << QObject::connect(
        &window, &frmMain::MoveFtpQueueDocumentsRequested, &window, [self, &state, &dialogs, w] {
            // The routing object takes the refresh by reference, so without one the request is
            // dropped. It is made anew for each request and gone once the documents have been
            // moved.
            if (self->availableRefresh)
                QueueRouting(state, dialogs, *w, *self->availableRefresh).MoveFtpQueueDocuments();
        });
    // The movie's own events are not connected yet at this point; ConnectPlayerEvents does that
    // when it is called on the returned object.
    return s;
}

} // namespace velmora
