#include "config/ui/pages/email_alerts_page.h"

#include <QPushButton>

#include "shell/form_builder.h"

namespace velmora {

EmailAlertsPage::EmailAlertsPage(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frameEmailAlerts"));
    setFrameShape(QFrame::NoFrame);
    form::Place(this, 120, 360, 9855, 5700);
    cmdEditUserInstallClarivost =
        form::Button(this, "cmdEditUserInstallClarivost", QStringLiteral("Install Clarivost"), 7560,
                     5100, 2175, 375);
    cmdEditUserInstallClarivost->hide();
}

} // namespace velmora
