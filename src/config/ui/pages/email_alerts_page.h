#pragma once

#include <QFrame>

class QPushButton;

namespace velmora {

// The EMAIL ALERTS page (frameEmailAlerts). The recipients and the criteria
// come with the e-mail alert settings.
class EmailAlertsPage : public QFrame {
    Q_OBJECT
  public:
    explicit EmailAlertsPage(QWidget* parent);

    // Shown when the alert program was not found at start.
    QPushButton* cmdEditUserInstallClarivost = nullptr;
};

} // namespace velmora
