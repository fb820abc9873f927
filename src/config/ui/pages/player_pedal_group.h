#pragma once

#include <QObject>

#include <functional>

#include "player/pedal_test_frame.h"

class QRadioButton;

namespace velmora {

class GeneralSettings;
class GeneralSettingsPage;

// The player adjustments and the foot-pedal group of the GENERAL SETTINGS
// page: each slider and box writes its setting at once, where the player and
// the pedal inputs read it at their next step; the pedal lamps and the
// diagnostic box show what the pedal inputs read.
class PlayerPedalGroup : public QObject {
    Q_OBJECT
  public:
    // What it is handed must outlive it; the controls are the page's.
    PlayerPedalGroup(GeneralSettingsPage& page, GeneralSettings& settings,
                     std::function<void()> focusBox);

    // The bound half-step box from the settings.
    void ShowStoredSettings();

    void sliderABS_Change();
    void sldPromptVol_Change();
    void chkAutoBackspaceHalfStep_Click();
    // The pedal type: "U" selects USB, any other text the serial pedal, and
    // the option chosen writes its code back.
    void txtUSBorSerialFootPedal_Change();

    // Yellow while held, light grey when released.
    void SetPedalLamp(Pedal pedal, bool held);
    void ShowTreadwireData(const QString& value);

    QRadioButton* optionSerial = nullptr; // hidden
    QRadioButton* optionUSB = nullptr;    // hidden

  protected:
    // Double-clicks on the pedal frame show the diagnostic box; on the box
    // they hide it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    GeneralSettingsPage& page_;
    GeneralSettings& settings_;
    std::function<void()> focusBox_;
};

} // namespace velmora
