#pragma once

#include <functional>

class QComboBox;
class QSpinBox;

namespace velmora {

class Dialogs;
class SettingsDatabase;
struct RunState;

// The up-down control and Default Sort of the Download view's folder list.
struct FtpFolderOrderHooks {
    // LoadFtpFolderNames into the folder list.
    std::function<void()> loadFtpFolderNames;
    std::function<void()> showFtpDownloadView;
    std::function<void()> focusBox;
};

class FtpFolderOrderControls {
  public:
    FtpFolderOrderControls(SettingsDatabase& database, RunState& state, Dialogs& dialogs,
                           QComboBox* folders, QSpinBox* upDown, FtpFolderOrderHooks hooks);

    void UpDownFTPFolderRecall_UpClick();
    void UpDownFTPFolderRecall_DownClick();
    void cmdFTPFolderNameDefaultSort_Click();

  private:
    void Move(bool up);

    SettingsDatabase& database_;
    RunState& state_;
    Dialogs& dialogs_;
    QComboBox* folders_;
    QSpinBox* upDown_;
    FtpFolderOrderHooks hooks_;
};

} // namespace velmora
