#pragma once

#include <functional>

#include "import/import_view.h"

namespace velmora {

class frmMain;

// The import's surroundings in the main window: its labels, timers, menus
// and buttons; the player through hooks.
class MainWindowImportSurroundings : public ImportSurroundings {
  public:
    struct Hooks {
        std::function<void()> stopMedia;
        std::function<void()> releaseMediaFile;
        // A command to the hidden multimedia control ("Close").
        std::function<void(const QString&)> mediaControl;
        std::function<void(double)> pause;
    };

    MainWindowImportSurroundings(frmMain& window, Hooks hooks);
    ~MainWindowImportSurroundings() override;

    void ResetTimeLabels() override;
    void StopPreviewTimer() override;
    void StopWindTimer() override;
    void StopMedia() override;
    void ReleaseMediaFile() override;
    void CloseMediaControl() override;
    void LockForImportRefresh() override;
    void UnlockAfterImportRefresh() override;
    void SetBusyPointer(bool busy) override;
    void FocusBox() override;
    void Pause(double seconds) override;

  private:
    void SetSendAndReportsEnabled(bool on);

    frmMain& window_;
    Hooks hooks_;
    bool pointerSet_ = false;
};

} // namespace velmora
