#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace velmora {

class GeneralSettings;
struct RunState;

// The GENERAL SETTINGS page (frameConfigSettings): the player adjustments,
// the maintenance buttons, the option group with the date format, the pedal
// group; the Work/Dept cross-reference frame is a class of its own. The
// mirror controls here show the codes of the live settings; their handlers
// write the codes back. The general options' handlers are
// GeneralOptionsGroup's; the rest of the player and pedal handlers are
// PlayerPedalGroup's.
class GeneralSettingsPage : public QFrame {
    Q_OBJECT
  public:
    GeneralSettingsPage(GeneralSettings& settings, RunState& state, QWidget* parent);

    // What the handlers reach outside the page.
    std::function<void()> focusBox;

    // --- Handlers of the mirror controls (also run when code changes them)
    void chkAutoImportMode_Click();
    void chkSkipBegEnd_Click();
    void chkSwapRewindForwardPedals_Click();
    void chkAudioPrompts_Click();
    void chkAccelerateWindIncrement_Click();
    void sliderAutoPreview_Change();
    void sliderWindIncrement_Change();
    // The pedal labels for the transpose box's state.
    void SetPedalLabels(QChar left, QChar right);

    // --- Player adjustments (frameConfigAdjustments) -------------------------
    QFrame* frameConfigAdjustments = nullptr;
    QGroupBox* frameAutoPreview = nullptr;
    QSlider* sliderAutoPreview = nullptr;
    QGroupBox* frameAutoBackspace = nullptr;
    QSlider* sliderABS = nullptr;
    QLineEdit* txtAutoBackspaceDisplay = nullptr; // hidden
    QGroupBox* frameWindIncrement = nullptr;
    QSlider* sliderWindIncrement = nullptr;
    QCheckBox* chkAutoBackspaceHalfStep = nullptr;
    QCheckBox* chkAccelerateWindIncrement = nullptr;
    QGroupBox* framePromptVolume = nullptr;
    QSlider* sldPromptVol = nullptr;
    QCheckBox* chkAudioPrompts = nullptr;
    // --- Maintenance buttons (frameCenterMiniPlayer) --------------------------
    QFrame* frameCenterMiniPlayer = nullptr;
    std::array<QPushButton*, 4> cmdTooboxCommands{};
    // --- Options (frameConfigOptions) -------------------------------------------
    QFrame* frameConfigOptions = nullptr;
    std::array<QCheckBox*, 13> chkGeneralSettings{};
    QLineEdit* txtNewDictationAlertInterval = nullptr;
    QLabel* lblNewDictationAnnouncementSeconds = nullptr;
    std::array<QCheckBox*, 2> chkCopyToClipboard{};
    QRadioButton* optNewWorkWaitingAllJobs = nullptr;  // hidden
    QRadioButton* optNewWorkWaitingPriority = nullptr; // hidden
    QCheckBox* chkAutoImportMode = nullptr;            // hidden
    QCheckBox* chkAutoRefreshMode = nullptr;           // hidden
    QLineEdit* txtAutoQueueRefreshInterval = nullptr;  // hidden, carries nothing
    QCheckBox* chkDateFormatMode = nullptr;            // hidden
    QLabel* lblShowDateAs = nullptr;
    QFrame* frameOptShowDateAs = nullptr;
    QRadioButton* optMMDDYYYY = nullptr;
    QRadioButton* optDDMMYYYY = nullptr;
    // --- Foot pedal (frameConfigFootPedal) ---------------------------------------
    QGroupBox* frameConfigFootPedal = nullptr;
    QFrame* ShapeCenterPedal = nullptr;
    QFrame* linePedal1 = nullptr;
    QFrame* linePedal2 = nullptr;
    QFrame* Line6 = nullptr;
    QFrame* ShapeLeftPedal = nullptr;
    QFrame* ShapeRightPedal = nullptr;
    QLabel* lblLeftPedal = nullptr;
    QLabel* lblRightPedal = nullptr;
    QLabel* lblPlay = nullptr;
    QCheckBox* chkSwapRewindForwardPedals = nullptr;
    QCheckBox* chkSkipBegEnd = nullptr;
    QCheckBox* chkUseTreadwire = nullptr;
    QLineEdit* txtTreadwireData = nullptr; // hidden
  private:
    void BuildAdjustments();
    void BuildOptions();
    void BuildFootPedal();
    void Focus();

    GeneralSettings& settings_;
    RunState& state_;
};

} // namespace velmora
