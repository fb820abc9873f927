#include "app/stand_in_services.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "platform/core/dialogs.h"
#include "platform/ftp/ftp_client.h"
#include "platform/media/prompt_player.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/settings_view.h"
#include "settings/work_filter_criteria.h"
#include "shell/main_window.h"

namespace velmora {

// --- Player -------------------------------------------------------------------

PlayerServices::PlayerServices(const QString& programFolder, const RunState& state,
                               const GeneralSettings& settings, MoviePlayer*& playerSlot,
                               MediaOutputs outputs)
    : programFolder_(programFolder), state_(state), settings_(settings), playerSlot_(playerSlot),
      outputs_(std::move(outputs)) {}

PlayerServices::~PlayerServices() {
    if (playerSlot_ == player_.get()) playerSlot_ = nullptr;
}

void PlayerServices::OpenPlayerEngine() {
    if (!player_) player_ = std::make_unique<MoviePlayer>(outputs_);
    if (!prompts_) prompts_ = std::make_unique<PromptPlayer>(outputs_);
    playerSlot_ = player_.get();
}

void PlayerServices::ClosePlayerEngine() {
    if (playerSlot_ == player_.get()) playerSlot_ = nullptr;
    player_.reset();
}

void PlayerServices::StopMedia() {
    if (player_) player_->StopMedia();
}

void PlayerServices::ReleaseMediaFile() {
    if (player_) player_->SetMediaFile(QString());
}

void PlayerServices::PlayPrompt(const QString& name) {
    if (!state_.AudioPromptsOn) return;
    StopMedia();
    if (!prompts_) return;
    const int volume = GeneralSettings::NumberOf(settings_.PromptVolume);
    if (volume >= 0 && volume <= 100) prompts_->SetVolume(volume);
    prompts_->Play(programFolder_ + QStringLiteral("/Prompts/") + name + QStringLiteral(".wav"));
}

void PlayerServices::PromptMediaControl(const QString& command) {
    if (prompts_ && (command == QLatin1String("Stop") || command == QLatin1String("Close")))
        prompts_->Stop();
}

void PlayerServices::MediaControl(const QString&) {
    // No tone is played through a control of its own yet.
}

// --- Work filters -------------------------------------------------------------

WorkFilters::WorkFilters(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                         std::array<QLineEdit*, 2> poolBoxes, std::function<QString()> chosenName,
                         WorkFilterCriteria& criteria)
    : state_(state), database_(database), dialogs_(dialogs), poolBoxes_(poolBoxes),
      chosenName_(std::move(chosenName)), criteria_(criteria) {}

void WorkFilters::FilterRecall() {
    const QString name = chosenName_();
    SettingsView filters(database_, SettingsTable::FilterDefinitions);
    if (!filters.Open() || !filters.FindFirst(QStringLiteral("FilterName"), name)) {
        dialogs_.Tell(state_.ProductTitle,
                      QStringLiteral("Database does not contain data for that filter name."),
                      DialogIcon::Information);
        return;
    }
    // The page's boxes are emptied, then filled from the row; a field with
    // no value leaves its box empty. Plus Any is always set from the row.
    const bool plusAny = criteria_.chkInQueueFilterExcAsgPlusAny;
    WorkFilterCriteria& c = criteria_;
    c = WorkFilterCriteria();
    const QVariant excAsgAny = filters.Field(QStringLiteral("ExcAsgAny"));
    c.chkInQueueFilterExcAsgPlusAny = excAsgAny.isNull() ? plusAny : excAsgAny.toBool();
    c.chkInQueueFilterPriority = filters.Field(QStringLiteral("Priority")).toBool();
    c.chkInQueueFilterSavedOnly = filters.Field(QStringLiteral("SavedOnly")).toBool();
    const std::pair<QString*, const char*> boxes[] = {
        {&c.txtInQueueFilterAuthor, "Author"},       {&c.txtInQueueFilterAuthorID, "AuthorID"},
        {&c.txtInQueueFilterWork, "Work"},           {&c.txtInQueueFilterDepartment, "Department"},
        {&c.txtInQueueFilterSubject, "Subject"},     {&c.txtInQueueFilterSaved, "Saved"},
        {&c.txtInQueueFilterSecretary, "Secretary"}, {&c.txtInQueueFilterDateFrom, "RecordedFrom"},
        {&c.txtInQueueFilterDateTo, "RecordedTo"},   {&c.txtInQueueFilterSystemID, "SystemID"},
        {&c.txtInQueueFilterLength, "Length"},
    };
    for (const auto& [box, field] : boxes)
        *box = filters.Text(QLatin1String(field));
    const QString pool = filters.Text(QStringLiteral("FilterPoolPathChoice"));
    poolBoxes_[0]->setText(pool);
    poolBoxes_[1]->setText(filters.Text(QStringLiteral("FilterPoolEqChoice")));
    RunState& s = state_;
    const QString* sources[] = {&s.SourceFolder1, &s.SourceFolder2, &s.SourceFolder3,
                                &s.SourceFolder4};
    const int n = GeneralSettings::NumberOf(pool);
    if (n >= 0 && n < 4 && !sources[n]->isEmpty()) s.ActiveSourceFolder = *sources[n];
}

// --- FTP view -----------------------------------------------------------------

FtpView::FtpView(RunState& state, GeneralSettings& settings, SettingsDatabase& database,
                 frmMain& window, FtpViewHooks hooks)
    : state_(state), settings_(settings), database_(database), window_(window),
      hooks_(std::move(hooks)) {}

void FtpView::Display(const QString& text) {
    window_.eMessage->setText(text);
}

void FtpView::bConnect_Click() {
    const QString caption = window_.bConnect->text();
    if (!IsFtpConnectionOpen(caption)) return; // connecting comes with the FTP view
    if (state_.FtpConnected) hooks_.closeChannel();
    window_.bConnect->setText(caption.contains(u'&') ? QStringLiteral("C&onnect")
                                                     : QStringLiteral("Connect"));
    window_.listFtpList->clear();
    window_.listFtpDownloadList->clear();
    window_.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    window_.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    window_.SetWorkMenusEnabled(true);
    Display(QStringLiteral(" DISCONNECTED"));
    hooks_.pause(1);
    hooks_.pause(1);
}

void FtpView::comboFtpFileTypesToList_Click() {
    state_.FtpFileTypeIndex = window_.comboFtpFileTypesToList->currentIndex();
    if (state_.SuppressComboClick) return;
    settings_.FtpFileTypePointer = state_.FtpFileTypeIndex;
    settings_.WriteFtpFileTypePointer(database_);
}

void FtpView::ShowFtpDownloadView() {
    window_.frameFtp->show();
    window_.frameInQueue->hide();
    window_.frameCompleted->hide();
    window_.frameImport->hide();
    hooks_.releaseMediaFile();
    window_.comboFtpServerNames->clear();
    SettingsView profiles(database_, SettingsTable::FtpSettings);
    if (profiles.Open())
        for (profiles.MoveFirst(); profiles.HasRow(); profiles.MoveNext()) {
            const QString name = profiles.Text(QStringLiteral("FtpServerName"));
            if (!IsUnusedFtpProfileName(name)) window_.comboFtpServerNames->addItem(name);
        }
    const int stored = window_.comboFtpServerNames->findText(settings_.FtpServerSelection);
    if (stored >= 0) window_.comboFtpServerNames->setCurrentIndex(stored);
}

void FtpView::LoadSendToDestinations() {
    // The destinations are the transfer product's intake folders, which come
    // with the FTP subsystem; until then none is listed.
    window_.comboUploadTo->clear();
}

// --- Import view ----------------------------------------------------------------

ImportView::ImportView(GeneralSettings& settings, frmMain& window)
    : settings_(settings), window_(window) {}

void ImportView::chkImportSynchronize_Click() {
    // The hidden box shows the live setting.
    const bool checked = window_.chkImportSynchronize->isChecked();
    settings_.ImportWavSynchronizeFlag = checked ? QStringLiteral("Y") : QStringLiteral("N");
    if (checked) {
        window_.txtImportSynchronize->setText(QStringLiteral("Y"));
        window_.comboAuthorLastName->setCurrentIndex(
            window_.scrollImportWavSubDirectories->value() - 1);
    } else {
        window_.txtImportSynchronize->setText(QStringLiteral("N"));
    }
    if (window_.isVisible()) window_.FocusBox();
}

void ImportView::AutoImportDssQueue() {
    const QString previous = window_.txtWavImportSubdirectory->text();
    window_.txtWavImportSubdirectory->setText(QStringLiteral("0"));
    // The Import view's refresh (its DSS conversion) comes with the import.
    window_.txtWavImportSubdirectory->setText(previous);
}

// --- Job lifecycle ----------------------------------------------------------------

JobLifecycle::JobLifecycle(RunState& state, frmMain& window) : state_(state), window_(window) {}

void JobLifecycle::cmdSave_Click() {
    RunState& s = state_;
    s.JobStarted = false;
    for (QPushButton* b : {window_.cmdSkip, window_.cmdSave, window_.cmdComplete})
        b->setEnabled(false);
    window_.SetHeightTwips(s.MainWindowHeight);
    window_.tmrWorkWaitingAlert->start();
}

} // namespace velmora
