#pragma once

#include <QFrame>
#include <QUrl>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class GeneralSettings;
struct RunState;

// The EMAIL ALERTS page (frameEmailAlerts): who gets the alert program's
// e-mail, the subject, and the events (each also for priority dictations
// only) that queue an alert. The boxes show and edit the live settings; the
// criteria act at once, recipients and subject after the Close menu.
class EmailAlertsPage : public QFrame {
    Q_OBJECT
  public:
    // What it is handed must outlive it.
    EmailAlertsPage(GeneralSettings& settings, RunState& state, QWidget* parent);

    std::function<void()> focusBox;
    // Opens a web page in the desktop's browser; one that cannot start is
    // told to the user there.
    std::function<bool(const QUrl&)> openUrl;

    // The stored settings into the boxes (the dialog's load).
    void ShowStored();
    // Any criteria box: all twelve flags follow the boxes.
    void chkEmailAlertsCriteria_Click();
    void cmdEditUserInstallClarivost_Click();

    QGroupBox* frameEmailAlertsSettings = nullptr;
    QLineEdit* txtEmailToName = nullptr;
    QLineEdit* txtEmailTo = nullptr;
    QLineEdit* txtEmailCCName = nullptr;
    QLineEdit* txtEmailCC = nullptr;
    QLineEdit* txtEmailCC1Name = nullptr;
    QLineEdit* txtEmailCC1 = nullptr;
    QLineEdit* txtEmailSubject = nullptr;
    QGroupBox* frameSendEmailAlertsFor = nullptr;
    // 0 to 5 the events, 6 to 11 the same events for priority dictations.
    std::array<QCheckBox*, 12> chkEmailAlertsCriteria{};
    QLabel* lblEmailAlertsPriorityOnly = nullptr;
    // Shown when the alert program was not found at start.
    QPushButton* cmdEditUserInstallClarivost = nullptr;

  private:
    GeneralSettings& settings_;
    RunState& state_;
};

} // namespace velmora
