#pragma once

#include "startup/workstation_view.h"

#include <functional>

namespace velmora {

class MoviePlayer;
class frmMain;

// The start-up's and the settings reload's view of the main window. The
// settings dialog's parts (its load and its name box) go through the two
// hooks, which whoever builds the dialog sets; unset, they do nothing.
class MainWindowWorkstationView : public WorkstationView {
  public:
    // player: the video control's engine, or null while there is none.
    MainWindowWorkstationView(frmMain& window, MoviePlayer* player);

    std::function<void()> loadSettingsDialog;
    std::function<void(bool)> setUserNameBoxEnabled;

    void EnsureSettingsDialogLoaded() override;
    void SetListColumns(WorkList list, const QVector<ColumnSpec>& columns) override;
    void SetFtpListColumn(FtpList list, const QString& heading) override;
    void ApplyVideoLayout(const VideoLayout& layout) override;
    void SetEditReferenceCaption(const QString& caption) override;
    void SetOemBrandingVisible(bool visible) override;
    void SetWindowCaption(const QString& caption) override;
    void ShowFerrovantUserName(const QString& caption) override;
    void SetUserNameBoxEnabled(bool enabled) override;

  private:
    frmMain& window_;
    MoviePlayer* player_;
};

} // namespace velmora
