/*
 * Runs the FTP view's disconnect, file type choice and Download view on the window's widgets,
 * reaching the player, the channel and the status box through hooks. The hooks are called without
 * a test, so they must be set: an empty std::function throws.
 */
#include "app/stand_in_services.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "intake/routing.h"
#include "platform/ftp/ftp_client.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"

namespace velmora {

// --- FTP view -----------------------------------------------------------------

FtpView::FtpView(RunState& state, GeneralSettings& settings, SettingsDatabase& database,
                 frmMain& window, FtpViewHooks hooks)
    : state_(state), settings_(settings), database_(database), window_(window),
      hooks_(std::move(hooks)) {}

void FtpView::bConnect_Click() {
    const QString caption = window_.bConnect->text();
    // The caption is the test for being connected, so it must be read before it is rewritten
    // below.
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
    // By now the caption and lists are reset, so events handled during the pauses meet the
    // disconnected view.
    hooks_.pause(1);
    hooks_.pause(1);
}

void FtpView::comboFtpFileTypesToList_Click() {
    state_.FtpFileTypeIndex = window_.comboFtpFileTypesToList->currentIndex();
    // The index above is recorded even for a suppressed click; only the stored setting is spared.
    if (state_.SuppressComboClick) return;
    settings_.FtpFileTypePointer = state_.FtpFileTypeIndex;
    settings_.WriteFtpFileTypePointer(database_);
}

void FtpView::ShowFtpDownloadView() {
    window_.frameFtp->show();
    window_.frameInQueue->hide();
    window_.frameCompleted->hide();
    window_.frameImport->hide();
    // The dictation is let go before the folder names are rebuilt.
    hooks_.releaseMediaFile();
    hooks_.loadFtpFolderNames();
}

} // namespace velmora
