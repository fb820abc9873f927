/*
 * Gives the main window the least it needs from the player, the settings dialog, the work filters,
 * the FTP and import views and the saving of a job. StandIns makes the set, and several of its
 * parts keep a reference to it, so they find each other at call time and pick up a part that has
 * been replaced. They share the AppContext, with its settings, run state, database and player
 * pointer, and they read and write the window's widgets directly. OpenPlayerEngine has to run
 * before anything can sound, and EnsureLoaded before a filter can be selected.
 */
#include "app/neighbour_services.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "shell/main_window.h"
#include "platform/core/dialogs.h"
#include "platform/ftp/ftp_client.h"
#include "platform/core/pause.h"
#include "platform/pedal/pedalsense.h"
#include "platform/media/prompt_player.h"
#include "app/app_context.h"
#include "settings/settings_view.h"

namespace velmora {

// --- Player -------------------------------------------------------------------

PlayerServices::PlayerServices(AppContext& context, MediaOutputs outputs)
    : context_(context), outputs_(std::move(outputs)) {}

// Withdraws the shared pointer while the player still exists. The comparison leaves alone a player
// that a replacement has put there.
PlayerServices::~PlayerServices() {
    if (context_.player == player_.get()) context_.player = nullptr;
}

// A repeated call keeps the engine already made. outputs_ is not moved from, so an open after
// ClosePlayerEngine builds the new player on the same outputs.
void PlayerServices::OpenPlayerEngine() {
    if (!player_) player_ = std::make_unique<MoviePlayer>(outputs_);
    if (!prompts_) prompts_ = std::make_unique<PromptPlayer>(outputs_);
    context_.player = player_.get();
}

// The shared pointer goes before the player does, so it is not left dangling. Until the next open,
// StopMedia and ReleaseMediaFile find no player and do nothing.
void PlayerServices::ClosePlayerEngine() {
    if (context_.player == player_.get()) context_.player = nullptr;
    player_.reset();
}

void PlayerServices::StopMedia() {
    if (player_) player_->StopMedia();
}

void PlayerServices::ReleaseMediaFile() {
    if (player_) player_->SetMediaFile(QString());
}

void PlayerServices::PlayPrompt(const QString& name) {
    // Tested before StopMedia, so with prompts switched off a running dictation is not interrupted
    // either.
    if (!context_.runState.AudioPromptsOn) return;
    StopMedia();
    if (!prompts_) return;
    const int volume = GeneralSettings::NumberOf(context_.settings.PromptVolume);
    // A stored volume outside 0 to 100 is passed over and the prompt player keeps the one it had:
    // 150 changes nothing, 0 is set.
    if (volume >= 0 && volume <= 100) prompts_->SetVolume(volume);
    prompts_->Play(context_.programFolder + QStringLiteral("/Prompts/") + name +
                   QStringLiteral(".wav"));
}

void PlayerServices::PromptMediaControl(const QString& command) {
    // The match is exact, case included, so "stop" would be ignored. Both commands only stop the
    // sound; the prompt player stays and can play again.
    if (prompts_ && (command == QLatin1String("Stop") || command == QLatin1String("Close")))
        prompts_->Stop();
}

void PlayerServices::MediaControl(const QString&) {
    // No tone is played through a control of its own yet.
}

// --- Settings dialog ----------------------------------------------------------

frmConfiguration::frmConfiguration(AppContext& context, frmMain& window,
                                   NeighbourServices& services)
    : comboFilterRecall(std::make_unique<QComboBox>()), context_(context), window_(window),
      services_(services) {
    comboFilterRecall->setObjectName(QStringLiteral("comboFilterRecall"));
}

// Defined here because the header only declares QComboBox, and unique_ptr needs the complete type
// to delete it.
frmConfiguration::~frmConfiguration() = default;

void frmConfiguration::EnsureLoaded() {
    if (loaded_) return;
    // Set before the work, so a nested call returns at once. A table that fails to open is
    // therefore not tried again, and no names are added.
    loaded_ = true;
    SettingsView filters(context_.database, SettingsTable::FilterDefinitions);
    if (filters.Open()) {
        for (filters.MoveFirst(); filters.HasRow(); filters.MoveNext()) {
            const QString name = filters.Text(QStringLiteral("FilterName"));
            // The first name added to the empty combo also becomes its current one, and that is
            // the filter FilterRecall loads below.
            comboFilterRecall->addItem(name);
            window_.comboFilterChoice->addItem(name);
            window_.comboFilterChoiceCompleted->addItem(name);
        }
    }
    // FilterRecall reads the combo through services_.configuration, so this object must already be
    // in the set when the load runs.
    services_.filters->FilterRecall();
    context_.runState.ConfigurationLoaded = true;
}

void frmConfiguration::SetUseTreadwire(bool checked) {
    // Setting the value it already has is no click, so it does not use up the ConfigurationLoaded
    // mark either.
    if (context_.settings.UseTreadwire == checked) return;
    context_.settings.UseTreadwire = checked;
    chkUseTreadwire_Click();
}

void frmConfiguration::chkUseTreadwire_Click() {
    // The click that follows the dialog's load is not the user's.
    if (context_.runState.ConfigurationLoaded) {
        // The mark works once: after EnsureLoaded the first change passes silently, and the next
        // one shows the message.
        context_.runState.ConfigurationLoaded = false;
        return;
    }
    context_.dialogs.Tell(
        QStringLiteral("Foot Pedal Driver"),
        QStringLiteral(
            "The foot pedal driver change will be applied after you exit and restart Velmora"),
        DialogIcon::Information);
}

bool frmConfiguration::SelectFilterRecall(int index) {
    // With three filters, 0 to 2 are accepted; -1 and 3 are refused before anything is touched.
    if (index < 0 || index >= comboFilterRecall->count()) return false;
    comboFilterRecall->setCurrentIndex(index);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the handling is
    // called by hand. It runs even when the index was already current.
    comboFilterRecall_Click();
    return true;
}

void frmConfiguration::comboFilterRecall_Click() {
    // The recall goes by the combo and not by the setting, so the setting can follow it. The name
    // is stored even when the recall has reported it unknown.
    services_.filters->FilterRecall();
    context_.settings.FilterChoice = comboFilterRecall->currentText();
}

// --- Work filters -------------------------------------------------------------

WorkFilters::WorkFilters(AppContext& context, frmMain& window, NeighbourServices& services)
    : context_(context), window_(window), services_(services) {}

void WorkFilters::FilterRecall() {
    const QString name = services_.configuration->comboFilterRecall->currentText();
    SettingsView filters(context_.database, SettingsTable::FilterDefinitions);
    // A table that does not open and a name that is not found end alike: the filter fields and the
    // active source folder stay as they were.
    if (!filters.Open() || !filters.FindFirst(QStringLiteral("FilterName"), name)) {
        context_.dialogs.Tell(
            context_.runState.ProductTitle,
            QStringLiteral("Database does not contain data for that filter name."),
            DialogIcon::Information);
        return;
    }
    const QString pool = filters.Text(QStringLiteral("FilterPoolPathChoice"));
    window_.txtFilterPoolPathChoice->setText(pool);
    window_.txtFilterPoolEqChoice->setText(filters.Text(QStringLiteral("FilterPoolEqChoice")));
    RunState& s = context_.runState;
    const QString* sources[] = {&s.SourceFolder1, &s.SourceFolder2, &s.SourceFolder3,
                                &s.SourceFolder4};
    const int n = GeneralSettings::NumberOf(pool);
    // The pool number counts from zero, so 2 picks SourceFolder3. A number outside 0 to 3, or a
    // folder left empty, keeps the present source folder.
    if (n >= 0 && n < 4 && !sources[n]->isEmpty()) s.ActiveSourceFolder = *sources[n];
}

// --- FTP view -----------------------------------------------------------------

FtpView::FtpView(AppContext& context, frmMain& window, NeighbourServices& services)
    : context_(context), window_(window), services_(services) {}

void FtpView::Display(const QString& text) {
    window_.eMessage->setText(text);
}

void FtpView::bConnect_Click() {
    const QString caption = window_.bConnect->text();
    if (!IsFtpConnectionOpen(caption)) return; // connecting comes with the FTP view
    // The caption decides whether a disconnect takes place; this flag only decides whether there
    // is a channel to close.
    if (context_.runState.FtpConnected) services_.ftpClient->fceClose(0);
    // A caption with a keyboard mnemonic gets its counterpart with one, so the shortcut style of
    // the button is kept.
    window_.bConnect->setText(caption.contains(u'&') ? QStringLiteral("C&onnect")
                                                     : QStringLiteral("Connect"));
    window_.listFtpList->clear();
    window_.listFtpDownloadList->clear();
    window_.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    window_.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    for (QAction* menu :
         {window_.mnuFile, window_.mnuViewQueue, window_.mnuViewCompleted, window_.mnuViewFtp,
          window_.mnuImportWork, window_.mnuStreamWork, window_.mnuDocuments})
        menu->setEnabled(true);
    Display(QStringLiteral(" DISCONNECTED"));
    // The pauses keep the message up for about two seconds while events are still handled. The
    // caption has been changed by then, so a click arriving meanwhile is judged by the new one.
    services_.pause(1);
    services_.pause(1);
}

void FtpView::comboFtpFileTypesToList_Click() {
    // The run state follows the combo even while clicks are suppressed; only the setting and its
    // database write are held back, so filling the combo from code does not overwrite the stored
    // choice.
    context_.runState.FtpFileTypeIndex = window_.comboFtpFileTypesToList->currentIndex();
    if (context_.runState.SuppressComboClick) return;
    context_.settings.FtpFileTypePointer = context_.runState.FtpFileTypeIndex;
    context_.settings.WriteFtpFileTypePointer(context_.database);
}

void FtpView::ShowFtpDownloadView() {
    window_.frameFtp->show();
    window_.frameInQueue->hide();
    window_.frameCompleted->hide();
    window_.frameImport->hide();
    services_.player->ReleaseMediaFile();
    // Emptied first, or showing the view again would list the profiles twice.
    window_.comboFtpServerNames->clear();
    SettingsView profiles(context_.database, SettingsTable::FtpSettings);
    if (profiles.Open())
        for (profiles.MoveFirst(); profiles.HasRow(); profiles.MoveNext()) {
            const QString name = profiles.Text(QStringLiteral("FtpServerName"));
            if (!IsUnusedFtpProfileName(name)) window_.comboFtpServerNames->addItem(name);
        }
    // Looked up by name, since skipped unused profiles make combo positions differ from table
    // rows. If the name is gone, findText gives -1 and the first entry stays current.
    const int stored = window_.comboFtpServerNames->findText(context_.settings.FtpServerSelection);
    if (stored >= 0) window_.comboFtpServerNames->setCurrentIndex(stored);
}

void FtpView::LoadSendToDestinations() {
    // The destinations are the transfer product's intake folders, which come
    // with the FTP subsystem; until then none is listed.
    window_.comboUploadTo->clear();
}

// --- Import view ----------------------------------------------------------------

ImportView::ImportView(AppContext& context, frmMain& window) : context_(context), window_(window) {}

void ImportView::chkImportSynchronize_Click() {
    // The hidden box shows the live setting.
    const bool checked = window_.chkImportSynchronize->isChecked();
    context_.settings.ImportWavSynchronizeFlag =
        checked ? QStringLiteral("Y") : QStringLiteral("N");
    if (checked) {
        window_.txtImportSynchronize->setText(QStringLiteral("Y"));
        // Turns a position counted from one into a combo index: 1 selects the first entry, and 0
        // gives -1, which clears the selection.
        window_.comboAuthorLastName->setCurrentIndex(
            window_.scrollImportWavSubDirectories->value() - 1);
    } else {
        window_.txtImportSynchronize->setText(QStringLiteral("N"));
    }
    // The handler can also run before the window is first shown, when there is nothing to focus.
    if (window_.isVisible()) window_.FocusBox();
}

void ImportView::AutoImportDssQueue() {
    const QString previous = window_.txtWavImportSubdirectory->text();
    window_.txtWavImportSubdirectory->setText(QStringLiteral("0"));
    // The Import view's refresh (its DSS conversion) comes with the import.
    window_.txtWavImportSubdirectory->setText(previous);
}

// --- Job lifecycle ----------------------------------------------------------------

JobLifecycle::JobLifecycle(AppContext& context, frmMain& window)
    : context_(context), window_(window) {}

void JobLifecycle::cmdSave_Click() {
    RunState& s = context_.runState;
    s.JobStarted = false;
    for (QPushButton* b : {window_.cmdSkip, window_.cmdSave, window_.cmdComplete})
        b->setEnabled(false);
    window_.SetHeightTwips(s.MainWindowHeight);
    // Starting a QTimer that is already running restarts it, so the alert waits its full interval
    // from this save.
    window_.tmrWorkWaitingAlert->start();
}

// --- The set --------------------------------------------------------------------

NeighbourServices::NeighbourServices() = default;

NeighbourServices::~NeighbourServices() {
    // The connected lambdas hold a plain pointer to this set, and the window may live longer. This
    // body runs before the members are destroyed, so the signals are cut while the parts still
    // exist.
    for (const QMetaObject::Connection& c : windowConnections)
        QObject::disconnect(c);
}

std::unique_ptr<NeighbourServices> NeighbourServices::StandIns(AppContext& context, frmMain& window,
                                                               MediaOutputs outputs) {
    // The set lives on the heap, so the reference given to the parts stays good when the pointer
    // is returned. Later parts are still null while earlier ones are built: a constructor may keep
    // the reference but not call through it.
    auto s = std::make_unique<NeighbourServices>();
    s->ftpClient = std::make_unique<FtpClient>();
    s->pedalsense = std::make_unique<NullPedalsense>();
    s->player = std::make_unique<PlayerServices>(context, std::move(outputs));
    s->configuration = std::make_unique<frmConfiguration>(context, window, *s);
    s->filters = std::make_unique<WorkFilters>(context, window, *s);
    s->workLists = std::make_unique<WorkLists>(context, window, *s);
    s->ftp = std::make_unique<FtpView>(context, window, *s);
    s->import = std::make_unique<ImportView>(context, window);
    s->jobs = std::make_unique<JobLifecycle>(context, window);
    const Clock& clock = context.clock;
    // The clock is captured by reference, so the context must outlive the set.
    s->pause = [&clock](double seconds) { PauseSeconds(clock, seconds); };
    // exit only tells the event loop to finish and then returns, so statements after a call to
    // endProgram still run.
    s->endProgram = [] { QCoreApplication::exit(0); };
    // About stops the dictation and silences a prompt still sounding before
    // the box shows; the window owns no player.
    NeighbourServices* services = s.get();
    // The player is looked up when the signal arrives, so one put in after this call is the one
    // stopped.
    s->windowConnections << QObject::connect(&window, &frmMain::AboutBoxRequested, &window,
                                             [services] {
                                                 if (!services->player) return;
                                                 services->player->StopMedia();
                                                 services->player->PromptMediaControl(
                                                     QStringLiteral("Stop"));
                                             });
    // Documents first moves the documents waiting in the FTP queue into their
    // folders; the routing reads the window through the work lists.
    AppContext* ctx = &context;
    frmMain* w = &window;
    // The routing object is made anew for each request and gone after it, so it uses the work
    // lists in place at that moment.
    s->windowConnections << QObject::connect(
        &window, &frmMain::MoveFtpQueueDocumentsRequested, &window, [services, ctx, w] {
            if (services->workLists)
                QueueRouting(ctx->runState, ctx->dialogs, *w, *services->workLists)
                    .MoveFtpQueueDocuments();
        });
    return s;
}

} // namespace velmora
