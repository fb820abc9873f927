#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

namespace velmora {

class GeneralSettings;
class PlayerServices;
class frmMain;
struct RunState;

// The speed, volume and balance sliders of the player panel and their four
// buttons. A slider acts when the mouse is released on it or a key moves it,
// a button when it is clicked; while JobActionBusy they only give the focus
// back. Each change reaches the player and the setting saved at exit.
class PlaybackLevelControls : public QObject {
  public:
    // Everything handed in must outlive it.
    PlaybackLevelControls(const RunState& state, GeneralSettings& settings, PlayerServices& player,
                          frmMain& window);
    ~PlaybackLevelControls() override;

    // The speed and volume sliders' positions to the player; a position
    // outside the table changes nothing.
    void ApplyPlaybackSpeed();
    void ApplyPlaybackVolume();
    // The balance slider's position to the player.
    void ApplyPlaybackBalance();

    void cmdSpeedHigher_Click();
    void cmdSpeedLower_Click();
    void cmdNormalSpeed_Click();
    void cmdNormalBalance_Click();
    void Slider1_MouseUp();
    void sldVol_MouseUp();
    void sliderBalance_MouseUp();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // True (and the focus given back) while a job action is busy.
    bool Busy();
    void StepSpeed(int step);

    const RunState& state_;
    GeneralSettings& settings_;
    PlayerServices& player_;
    frmMain& window_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
