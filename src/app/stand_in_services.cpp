#include "app/stand_in_services.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "intake/routing.h"
#include "platform/core/dialogs.h"
#include "platform/core/number_text.h"
#include "platform/ftp/ftp_client.h"
#include "platform/media/movie_player.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/settings_view.h"
#include "settings/work_filter_criteria.h"
#include "shell/main_window.h"

namespace velmora {

// --- Pedal dispatch -------------------------------------------------------------

void StandInHandleFootPedalState(const RunState& state, MoviePlayer* player) {
    if (!player) return;
    if (state.PedalState == 2 && !player->MediaFile().isEmpty())
        player->PlayMedia();
    else if (state.PedalState == 0)
        player->StopMedia();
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
    hooks_.display(QStringLiteral(" DISCONNECTED"));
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
    hooks_.loadFtpFolderNames();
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
