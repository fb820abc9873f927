#pragma once

#include <QObject>

#include <array>
#include <functional>

#include "config/general_options.h"

class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora {

class GeneralSettings;
class GeneralSettingsPage;
class frmMain;
struct RunState;

// What the general options reach outside the dialog.
struct GeneralOptionsHooks {
    // The activation is mapping the stored announcement mode: the
    // announcement's handlers then do nothing.
    std::function<bool()> alertOptionClickSuppressed;
    std::function<void(bool)> setDialogTopmost;
    std::function<void()> focusBox;
    // The FTP Download view of the main window.
    std::function<void()> showFtpDownloadView;
    // LoadWindowsUserName: the login name (or the name kept) into the
    // transcriptionist's name and the name box.
    std::function<void()> loadWindowsUserName;
};

// Sets the main window's captions that the Alt hot-key option changes.
void SetAltCaptions(frmMain& window, bool altHotKeys);

// The option group of the GENERAL SETTINGS page (frameConfigOptions): the
// thirteen general options, the clipboard options, the report format, the
// transcriptionist's name and the announcement interval. Each takes effect
// in the running program when its control changes.
class GeneralOptionsGroup : public QObject {
    Q_OBJECT
  public:
    // What it is handed must outlive it; the check boxes are the page's.
    GeneralOptionsGroup(GeneralSettingsPage& page, GeneralSettings& settings, RunState& state,
                        frmMain& mainWindow, GeneralOptionsHooks hooks);

    // The dialog's load: the bound boxes from the settings; a stored
    // review-only mode ticks "Bypass File Permissions" with it, as a tick of
    // the mode does.
    void LoadStoredOptions();
    // Each activation: the bound boxes and the name box as the settings
    // hold them now.
    void ShowStoredOptions();
    // The main window's load: the menus and views of the two modes, as if
    // each stored mode were ticked now.
    void ApplyStoredModes();
    // The report format option the stored text names; false when it names
    // none.
    bool SelectStoredReportFormat();

    // --- Handlers (also run where code changes the control) ------------------
    void chkGeneralSettings_Click(int index);
    void chkCopyToClipboard_Click(int index);
    void optReportAs_Click(ReportFormat format);
    void txtNewDictationAlertInterval_Change();
    void txtUserName_Change();

    QFrame* frameSaveReportsAs = nullptr;
    QLabel* lblWordProcessorPath = nullptr;
    QRadioButton* optReportAsTxt = nullptr;
    QRadioButton* optReportAsDoc = nullptr;
    QRadioButton* optReportAsWpd = nullptr;
    QLabel* lblPlayerUser = nullptr;
    QLineEdit* txtUserName = nullptr;

  private:
    // Sets a box from code and runs its handler when that changed it.
    void SetOption(int index, bool ticked);
    void ApplyModeMenus();
    void ApplyAnnouncement(bool ticked);
    void RearmAnnouncementTimer();
    void Focus();

    GeneralSettingsPage& page_;
    GeneralSettings& settings_;
    RunState& state_;
    frmMain& main_;
    GeneralOptionsHooks hooks_;
};

} // namespace velmora
