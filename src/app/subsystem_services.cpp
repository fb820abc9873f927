#include "app/subsystem_services.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/app_context.h"
#include "config/ui/frm_configuration.h"
#include "intake/parsed_status_reader.h"
#include "intake/routing.h"
#include "intake/source_housekeeping.h"
#include "platform/core/pause.h"
#include "platform/ftp/ftp_client.h"
#include "platform/pedal/pedalsense.h"
#include "shell/main_window.h"
#include "shell/main_window_workstation_view.h"
#include "startup/session_settings.h"
#include "worklists/ui/available_work_list.h"
#include "worklists/ui/completed_work_list.h"
#include "worklists/ui/list_sorting.h"
#include "worklists/ui/work_list_busy_state.h"

namespace velmora {

SubsystemServices::SubsystemServices() = default;

SubsystemServices::~SubsystemServices() {
    for (const QMetaObject::Connection& c : windowConnections_)
        QObject::disconnect(c);
}

WorkListHooks SubsystemServices::WorkListHooksFor() {
    WorkListHooks hooks;
    hooks.pause = [this](double seconds) { pause(seconds); };
    hooks.endProgram = [this] { endProgram(); };
    hooks.autoImportDssQueue = [this] { import->AutoImportDssQueue(); };
    hooks.showFilterInDialog = [this](int index) {
        configuration->comboFilterRecall->setCurrentIndex(index);
    };
    hooks.refreshAvailableWorkList = [this] { availableList->RefreshAvailableWorkList(); };
    return hooks;
}

void SubsystemServices::cmdUpdateCompletedList_Click(frmMain& w) {
    RunState& s = *runState_;
    s.ListRefreshInProgress = true;
    s.HaltCompletedRefresh = false;
    w.cmdCompletedJobsRefreshHalt->setEnabled(true);
    w.lblRefreshing2->setText(QStringLiteral("please wait"));
    w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
    w.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    player->StopMedia();
    s.Pausing = true;
    busyState->DisableWorkListControls();
    pause(0);
    s.Pausing = false;
    busyState->EnableWorkListControls();
    player->ReleaseMediaFile();
    player->MediaControl(QStringLiteral("Close"));
    w.frameCompleted->show();
    w.lblCompleted->show();
    for (QWidget* other : {static_cast<QWidget*>(w.frameInQueue), static_cast<QWidget*>(w.frameFtp),
                           static_cast<QWidget*>(w.frameImport)})
        other->hide();
    w.lblCompleted->setText(QStringLiteral("COMPLETED:"));
    // While the list builds, only its progress and Cancel are in use.
    w.listViewCompleted->hide();
    const std::array<QPushButton*, 4> rowButtons = CompletedListControls::Of(w).rowButtons;
    for (QPushButton* b : rowButtons)
        b->setEnabled(false);
    w.SetWorkMenusEnabled(false);
    s.CompletedFileName.clear();
    completedList->RefreshCompletedWorkList();
    for (QPushButton* b : rowButtons)
        b->setEnabled(s.CompletedRowCount != 0);
    s.CurrentListView = QStringLiteral("Complete");
    w.listViewCompleted->show();
    w.lblCompleted->show();
    w.SetWorkMenusEnabled(true);
    s.ListRefreshInProgress = false;
    w.FocusBox();
}

std::unique_ptr<SubsystemServices> SubsystemServices::Make(AppContext& context, frmMain& window,
                                                           MediaOutputs outputs) {
    auto s = std::make_unique<SubsystemServices>();
    SubsystemServices* self = s.get();
    RunState& state = context.runState;
    GeneralSettings& settings = context.settings;
    s->ftpClient = std::make_unique<FtpClient>();
    s->pedalsense = std::make_unique<NullPedalsense>();
    s->player = std::make_unique<PlayerServices>(context.programFolder, state, settings,
                                                 context.player, std::move(outputs));
    ConfigurationHooks configurationHooks;
    configurationHooks.filterRecall = [self] { self->filters->FilterRecall(); };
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
        MainWindowWorkstationView view(*mainWindow, app->player);
        ReloadSessionSettings(app->programFolder, app->runState, app->settings, app->shell, view);
    };
    s->configuration = std::make_unique<frmConfiguration>(
        context.programFolder, state, settings, context.workFilter, context.database,
        context.dialogs, context.clock, window, std::move(configurationHooks));
    s->filters = std::make_unique<WorkFilters>(
        state, context.database, context.dialogs,
        std::array<QLineEdit*, 2>{window.txtFilterPoolPathChoice, window.txtFilterPoolEqChoice},
        [self] { return self->configuration->comboFilterRecall->currentText(); },
        context.workFilter);
    s->workLists = std::make_unique<WorkLists>(state, settings, context.clock, context.dialogs,
                                               window, s->WorkListHooksFor());
    const Clock& clock = context.clock;
    AvailableListHooks listHooks;
    listHooks.releaseMediaFile = [self] { self->player->ReleaseMediaFile(); };
    frmMain* main = &window;
    listHooks.steps.relocateCompletedFiles = [&state, &clock, main](const QString& folder) {
        SourceHousekeeping(state, *main, clock, ParsedStatusReader(state, clock))
            .RelocateCompletedFiles(folder);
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
    s->busyState = std::make_unique<WorkListBusyState>(window);
    ListSorting::Hooks sortHooks;
    sortHooks.tellNotStored = [main](const QString& text) { main->SetStatusPanelText(1, text); };
    sortHooks.focusBox = [main] { main->FocusBox(); };
    s->completedSort = std::make_unique<ListSorting>(
        SortedList::Completed, window.listViewCompleted, window.cmdResetCompletedWorkSort, state,
        settings, context.database, sortHooks);
    // A click on the Available headings starts the announcement's countdown
    // anew, a whole interval from now.
    sortHooks.beforeColumnClick = [main, &settings] {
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
    s->runState_ = &state;
    FtpViewHooks ftpHooks;
    ftpHooks.pause = [self](double seconds) { self->pause(seconds); };
    ftpHooks.closeChannel = [self] { self->ftpClient->fceClose(0); };
    ftpHooks.releaseMediaFile = [self] { self->player->ReleaseMediaFile(); };
    s->ftp =
        std::make_unique<FtpView>(state, settings, context.database, window, std::move(ftpHooks));
    s->import = std::make_unique<ImportView>(settings, window);
    s->jobs = std::make_unique<JobLifecycle>(state, window);
    s->pause = [&clock](double seconds) { PauseSeconds(clock, seconds); };
    s->endProgram = [] { QCoreApplication::exit(0); };

    s->windowConnections_ << QObject::connect(
        window.cmdUpdateCompletedList, &QPushButton::clicked, &window,
        [self, main] { self->cmdUpdateCompletedList_Click(*main); });
    s->windowConnections_ << QObject::connect(
        window.mnuViewCompleted, &QAction::triggered, &window,
        [self, main] { self->cmdUpdateCompletedList_Click(*main); });
    s->windowConnections_ << QObject::connect(window.cmdToolbox, &QPushButton::clicked, &window,
                                              [self] { self->configuration->cmdToolbox_Click(); });
    s->windowConnections_ << QObject::connect(window.cmdCompletedJobsRefreshHalt,
                                              &QPushButton::clicked, &window,
                                              [&state] { state.HaltCompletedRefresh = true; });

    // About stops the dictation and silences a prompt still sounding before
    // the box shows; the window owns no player.
    s->windowConnections_ << QObject::connect(
        &window, &frmMain::AboutBoxRequested, &window, [self] {
            if (!self->player) return;
            self->player->StopMedia();
            self->player->PromptMediaControl(QStringLiteral("Stop"));
        });
    // Documents first moves the documents waiting in the FTP queue into their
    // folders; the routing reads the window through the work lists.
    Dialogs& dialogs = context.dialogs;
    frmMain* w = &window;
    s->windowConnections_ << QObject::connect(
        &window, &frmMain::MoveFtpQueueDocumentsRequested, &window, [self, &state, &dialogs, w] {
            if (self->workLists)
                QueueRouting(state, dialogs, *w, *self->workLists).MoveFtpQueueDocuments();
        });
    return s;
}

} // namespace velmora
