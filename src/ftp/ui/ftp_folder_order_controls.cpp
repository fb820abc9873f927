/*
 * Turns clicks on a two-way spin box and on Default Sort into changes of the folder order kept in
 * the database. An arrow's step goes through Move, which changes the database first, then reloads
 * the folder list through a hook and selects the moved folder. Default Sort rewrites the order and
 * has the whole view shown again.
 */
#include "ftp/ui/ftp_folder_order_controls.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include "ftp/ftp_folder_order.h"
#include "platform/core/dialogs.h"
#include "settings/run_state.h"

namespace velmora {

FtpFolderOrderControls::FtpFolderOrderControls(SettingsDatabase& database, RunState& state,
                                               Dialogs& dialogs, QComboBox* folders,
                                               QSpinBox* upDown, FtpFolderOrderHooks hooks)
    : database_(database), state_(state), dialogs_(dialogs), folders_(folders), upDown_(upDown),
      hooks_(std::move(hooks)) {
    // From 0 an arrow can only reach 1 or -1, so the sign alone tells the direction.
    upDown_->setRange(-1, 1);
    upDown_->setValue(0);
    // Each arrow is one click; the value goes back to 0 so both stay usable.
    QObject::connect(upDown_, &QSpinBox::valueChanged, upDown_, [this](int value) {
        if (value == 0) return;
        {
            // Without the blocker, going back to 0 would run this handler a second time.
            const QSignalBlocker quiet(upDown_);
            upDown_->setValue(0);
        }
        if (value > 0)
            UpDownFTPFolderRecall_UpClick();
        else
            UpDownFTPFolderRecall_DownClick();
    });
}

void FtpFolderOrderControls::UpDownFTPFolderRecall_UpClick() {
    Move(true);
}
void FtpFolderOrderControls::UpDownFTPFolderRecall_DownClick() {
    Move(false);
}

void FtpFolderOrderControls::Move(bool up) {
    const int index = folders_->currentIndex();
    const std::optional<int> to =
        MoveFtpFolder(database_, index, up ? FolderMove::Up : FolderMove::Down);
    // With no new position the list and its selection stay as they are.
    if (!to) return;
    hooks_.loadFtpFolderNames();
    // Handled as any other selection: it becomes the saved selection.
    state_.SuppressFtpFolderClick = false;
    // The position belongs to the new order, so the list must be reloaded first.
    folders_->setCurrentIndex(*to);
}

void FtpFolderOrderControls::cmdFTPFolderNameDefaultSort_Click() {
    hooks_.focusBox();
    if (!DefaultSortFtpFolders(database_)) {
        dialogs_.Tell(
            QStringLiteral("Velmora - FTP Default Sort"),
            QStringLiteral("Can not set the FTP Folder Name Sort to its Default at this "
                           "time\n\n\rPlease restart Velmora and click Default Sort again"),
            DialogIcon::Warning);
        return;
    }
    hooks_.showFtpDownloadView();
}

} // namespace velmora
