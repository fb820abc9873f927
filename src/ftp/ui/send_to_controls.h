#pragma once

#include <QObject>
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
// Available view. The combo's text can be typed into only while its list is
// open, so a destination is always one of the listed folders.
class SendToControls : public QObject {
  public:
    // root: the intake folder whose sub-folders are the destinations.
    SendToControls(RunState& state, const GeneralSettings& settings, const Clock& clock,
                   Dialogs& dialogs, frmMain& window, QString root, SendToHooks hooks);
    ~SendToControls() override;

    virtual void LoadSendToDestinations();
    // index 0 Send To, 1 Copy To.
    virtual void cmdUploadTo_Click(int index);
    // A destination picked: locked again, the window centred.
    void comboUploadTo_Click();
    // The list opened: the text may be typed into.
    void comboUploadTo_DropDown();
    // Text typed while unlocked: back to the first destination.
    void comboUploadTo_Change();
    bool IsComboUploadToLocked() const { return locked_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CentreHorizontally();
    // The title of Send To's (or Copy To's) boxes.
    QString Title(bool send) const;
    // The destination holds a file of the dictation's name: nothing moved.
    void TellTaken(bool send, const QString& name, const QString& folder);
    void Done();
    void SetLocked(bool locked);

    RunState& state_;
    const GeneralSettings& settings_;
    const Clock& clock_;
    Dialogs& dialogs_;
    frmMain& window_;
    QString root_;
    SendToHooks hooks_;
    bool locked_ = true;
};

} // namespace velmora
