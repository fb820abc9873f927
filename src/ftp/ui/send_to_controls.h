#pragma once

#include <QString>

#include <functional>

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class frmMain;
struct RunState;

// What Send To and Copy To reach in the player and the work lists.
struct SendToHooks {
    // Preview and winding off.
    std::function<void()> stopPreview;
    // The player stopped, its file released and the media control closed.
    std::function<void()> stopAndReleasePlayer;
    std::function<void(const QString&)> playPrompt;
    std::function<void()> refreshAvailableWorkList;
};

// The Send To and Copy To buttons and the destination combo of the
// Available view.
class SendToControls {
  public:
    // root: the intake folder whose sub-folders are the destinations.
    SendToControls(RunState& state, const GeneralSettings& settings, const Clock& clock,
                   Dialogs& dialogs, frmMain& window, QString root, SendToHooks hooks);
    virtual ~SendToControls() = default;

    virtual void LoadSendToDestinations();
    // index 0 Send To, 1 Copy To.
    virtual void cmdUploadTo_Click(int index);
    void comboUploadTo_Click();

  private:
    void CentreHorizontally();
    void Done();

    RunState& state_;
    const GeneralSettings& settings_;
    const Clock& clock_;
    Dialogs& dialogs_;
    frmMain& window_;
    QString root_;
    SendToHooks hooks_;
};

} // namespace velmora
