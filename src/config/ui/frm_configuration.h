#pragma once

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

#include "config/toolbox_pages.h"
#include "player/pedal_test_frame.h"

class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QTabBar;

namespace velmora {

class Clock;
class CrossReferenceFrame;
class Dialogs;
class GeneralSettings;
class SettingsDatabase;
class TabStops;
class frmMain;
class DictationSourcePage;
class EmailAlertsPage;
class GeneralOptionsGroup;
class GeneralSettingsPage;
class MaintenanceCommands;
class PlayerPedalGroup;
class WorkFilterButtons;
class WorkFiltersPage;
struct RunState;
struct WorkFilterCriteria;

// What the settings dialog reaches in its neighbours.
struct ConfigurationHooks {
    // The work filters' recall of the filter named in comboFilterRecall.
    std::function<void()> filterRecall;
    // Selects a position in the main window's two filter combos, with their
    // click handling: the filter becomes the current one and the Available
    // list is built anew.
    std::function<void(int)> chooseFilterChoice;
    // The player: stop (keeping the position), then release the open file
    // and the media device.
    std::function<void()> stopMedia;
    std::function<void()> releaseMedia;
    std::function<void(double)> pause;
    std::function<void()> disableWorkListControls;
    std::function<void()> enableWorkListControls;
    // ReloadSessionSettings after a close.
    std::function<void()> reloadSessionSettings;
    // Opens the serial pedal's COM port and starts its poll; false when it
    // cannot.
    std::function<bool(int port)> openSerialFootPedal;
    // The main window's FTP Download view.
    std::function<void()> showFtpDownloadView;
    // LoadWindowsUserName.
    std::function<void()> loadWindowsUserName;
};

// The FTP SETTINGS page's content, which the FTP side builds and hands to
// the dialog's page slot frameFtp.
struct FtpSettingsPageHooks {
    // At each activation: the author list refilled and the folder profile
    // that the folder scroll bar names shown.
    std::function<void()> showCurrentProfile;
    // At a close, inside the close's transaction: stores the profile shown.
    std::function<bool()> saveFtpConfigSettings;
    // At a close, after the save: the main window's list of FTP folders.
    std::function<void()> afterSave;
    // At a close: the password box masked again.
    std::function<void()> maskPassword;
};

// The settings dialog "Velmora - Toolbox": created once, hidden, while the
// main window loads, and never destroyed; it shows and edits the live
// settings object and stores it when it closes. The main window is hidden
// while the dialog is shown.
class frmConfiguration : public QMainWindow, public PedalTestFrame {
    Q_OBJECT
  public:
    // What it is handed must outlive it.
    frmConfiguration(const QString& programFolder, RunState& state, GeneralSettings& settings,
                     WorkFilterCriteria& criteria, SettingsDatabase& database, Dialogs& dialogs,
                     const Clock& clock, frmMain& mainWindow, ConfigurationHooks hooks,
                     QWidget* parent = nullptr);
    ~frmConfiguration() override;

    // The dialog's load: runs once, at the first touch of the dialog during
    // the main window's load, whether or not the dialog is ever shown.
    virtual void EnsureLoaded();
    bool IsLoaded() const { return loaded_; }

    // The main window's Toolbox button: the only way in.
    void cmdToolbox_Click();
    // Each time the dialog is shown: the stored codes onto the controls,
    // the lists refilled; writes no row.
    void Form_Activate();
    // The Close menu; the window's close box does the same.
    void mnuClose_Click();

    void tabConfiguration_Click();
    ConfigPage ShownPage() const { return shownPage_; }
    void optMMDDYYYY_Click();
    void optDDMMYYYY_Click();

    // The Work (Dept) name of the cross-reference row shown, stored in one
    // transaction; then the name lists are refilled.
    void SaveWorkXRefConfigSettings();
    void SaveDeptXRefConfigSettings();

    // The Reference heading (txtSubjectHeading, the live SubjectHeading):
    // every change of the box passes through here and then reaches every
    // place that names the Reference through ReferenceHeadingChanged.
    void txtSubjectHeading_Change();
    QString ReferenceHeading() const;

    // Setting "use the pedal reader" (bound to UseTreadwire) from code; a
    // change runs the click handling.
    void SetUseTreadwire(bool checked);
    virtual void chkUseTreadwire_Click();
    // Selecting a filter runs the combo's click handling. False when the
    // index is outside the list (nothing changes then).
    bool SelectFilterRecall(int index);
    virtual void comboFilterRecall_Click();
    // After the filter lists were refilled or shortened: the position chosen
    // in all three, its filter recalled and made the current work filter.
    void ChooseFilter(int position);
    // The source combo filled again with the sources' names (after a
    // description changed, or from the Available menu): the filter's source
    // stays selected by its position.
    void RebuildSourceCombo();
    // The WORK FILTERS page's buttons and up/down arrows.
    WorkFilterButtons& FilterButtons() { return *filterButtons_; }

    // The serial pedal's port box, loaded with the stored row: with the
    // serial pedal type, opens the port; a failure is told.
    void txtSerialFootPedalComPort_Change();

    // The pedal test frame: ShapeLeftPedal, ShapeCenterPedal and
    // ShapeRightPedal lit while held, and the hidden txtTreadwireData.
    void SetPedalLamp(Pedal pedal, bool held) override;
    void ShowTreadwireData(const QString& value) override;

    // The FTP SETTINGS page's place: the FTP side's page goes in frameFtp.
    void SetFtpSettingsPage(QWidget* page, FtpSettingsPageHooks hooks);

    // Gives the focus to txtFocus; a failure (hidden dialog) is ignored.
    // After a key, a control the user can see keeps the keys instead.
    void FocusBox();

    QTabBar* tabConfiguration = nullptr;
    QAction* mnuClose = nullptr;
    QLineEdit* txtFocus = nullptr;
    GeneralSettingsPage* general = nullptr;
    GeneralOptionsGroup* options = nullptr;
    PlayerPedalGroup* pedals = nullptr;
    // On the GENERAL SETTINGS page.
    CrossReferenceFrame* crossReferences = nullptr;
    WorkFiltersPage* workFilters = nullptr;
    DictationSourcePage* dictationSource = nullptr;
    QFrame* frameFtp = nullptr;
    EmailAlertsPage* emailAlerts = nullptr;
    // The maintenance buttons and the conversion rate of GENERAL SETTINGS.
    MaintenanceCommands* maintenance = nullptr;
    // The WORK FILTERS page's filter combo: the current filter.
    QComboBox* comboFilterRecall = nullptr;

    // While set, the activation is setting controls whose handlers must do
    // nothing.
    bool SuppressDateOptionClick = false;
    bool SuppressAlertOptionClick = false;

  signals:
    void ReferenceHeadingChanged(const QString& heading);

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab stops only at controls that can be seen.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The source chosen in the WORK FILTERS page's combo since the last
    // recall; -1 for none.
    int chosenSource_ = -1;
    void ShowPage(ConfigPage page);
    void EnterWorkFilters();
    void EnterDictationSource();
    void ApplyDateOrder(const QString& dateOrder);
    void FillSourceDescriptions();
    void SelectFilterSource();
    void ShowMirrors();
    // The WORK FILTERS page's Work and Dept lists from WorkXRef, each
    // filter number chosen again.
    void FillFilterCrossReferences();
    void ShowReferenceHeading(const QString& heading);
    void CloseAndSave();

    const QString programFolder_;
    RunState& state_;
    GeneralSettings& settings_;
    WorkFilterCriteria& criteria_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    const Clock& clock_;
    frmMain& main_;
    ConfigurationHooks hooks_;
    FtpSettingsPageHooks ftpPage_;
    std::unique_ptr<WorkFilterButtons> filterButtons_;
    bool loaded_ = false;
    TabStops* tabStops_ = nullptr;
    // The user's last input in the dialog was a key, not the mouse.
    bool keysLast_ = false;
    ConfigPage shownPage_ = ConfigPage::GeneralSettings;
};

} // namespace velmora
