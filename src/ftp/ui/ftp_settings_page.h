#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "ftp/ftp_connection_test.h"
#include "ftp/ftp_profiles.h"
#include "platform/ftp/ftp_client.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace velmora {

class Dialogs;
class SettingsDatabase;
struct RunState;

// What the page reaches outside itself.
struct FtpPageHooks {
    // LoadFtpFolderNames: the rebuild of the main window's folder list.
    std::function<void()> loadFtpFolderNames;
    // Focus to the dialog's focus box (a failure is ignored).
    std::function<void()> focusBox;
    // Waits the given seconds while the interface keeps running.
    std::function<void(double)> pause;
};

// The FTP SETTINGS page: one of the 25 FTP folder profiles at a time, its
// Clear, Copy and Paste, and the connection test. The page's boxes hold the
// shown profile until SaveFtpConfigSettings writes them into its row.
class FtpSettingsPage : public QWidget, private ConnectionTestView {
    Q_OBJECT
  public:
    // testSession: the client of the connection test (a fresh one when null).
    FtpSettingsPage(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                    FtpPageHooks hooks, std::unique_ptr<FtpClient> testSession = nullptr,
                    QWidget* parent = nullptr);
    ~FtpSettingsPage() override;

    // The dialog's activation: the folder of the scroll bar's value read
    // anew, the hidden author list refilled and set to the link pointer.
    void Activate();
    // Writes the shown profile into its row, then rebuilds the main window's
    // folder list. False when the row could not be written.
    bool SaveFtpConfigSettings();
    // The folder shown, 1 to 25.
    int CurrentFolder() const { return folder_; }
    void MaskPassword();

    // Handlers, as the controls' events run them.
    void scrollFTPfolder_Change();
    void txtFtpName_Change();
    void cmdFtpClear_Click();
    void cmdFtpMemorize_Click();
    void cmdFtpClone_Click();
    void ePass_DblClick();
    void cmdTestFtpDestination_Click();
    void txtFtpParseGenericPointer_Change();
    void comboAuthorLastName_Click();

    QGroupBox* frameFtpInfo = nullptr;
    QLabel* lblServerName = nullptr;
    QLineEdit* txtFtpName = nullptr;
    QLabel* lblServerID = nullptr;
    QLineEdit* eServer = nullptr;
    QLabel* lblServerUserID = nullptr;
    QLineEdit* eUser = nullptr;
    QLabel* lblServerPassword = nullptr;
    QLineEdit* ePass = nullptr;
    QLabel* lblServerDir = nullptr;
    QLineEdit* eServerDir = nullptr;
    QCheckBox* chkFtpAutoListAndDownload = nullptr;
    QCheckBox* chkFtpPassiveMode = nullptr;
    QCheckBox* chkFtpFileDeleteMode = nullptr;
    QLabel* lblFilesSentToWorkFiltersPath = nullptr;
    QLabel* lblFTPFolderNumber = nullptr;
    QScrollBar* scrollFTPfolder = nullptr;
    QPushButton* cmdFtpMemorize = nullptr;
    QPushButton* cmdFtpClone = nullptr;
    QPushButton* cmdFtpClear = nullptr;
    QLabel* lblFtpImportDirectory = nullptr;
    QComboBox* comboAuthorLastName = nullptr;
    QLineEdit* txtFtpParseGenericPointer = nullptr;
    QGroupBox* frameTestSite = nullptr;
    QPushButton* cmdTestFtpDestination = nullptr;
    QFrame* shapeTestConnection = nullptr;
    QPlainTextEdit* txtTestFtpDestination = nullptr;
    QPlainTextEdit* txtTestErrorMessage = nullptr;
    QLabel* Label1 = nullptr;

  protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Build();
    void Connect();
    void ShowProfile(const FtpProfile& profile);
    FtpProfile PageValues() const;
    void ResetTestResult();
    void RefillAuthorList();
    void Focus();

    // The test frame.
    void SetLamp(TestLamp lamp) override;
    void SetTestResult(const QString& text) override;
    void SetTestError(const QString& text) override;
    void SetTestEnabled(bool enabled) override;

    RunState& state_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    FtpPageHooks hooks_;
    FtpProfiles profiles_;
    std::unique_ptr<FtpConnectionTest> test_;
    // FtpProfileClipboard: the copied profile, kept while the page lives.
    std::optional<FtpProfile> clipboard_;
    int folder_ = 1;
};

} // namespace velmora
