/*
 * Builds the page that edits the alert e-mail's recipients, its subject and the twelve event
 * flags, working straight on the live settings it is handed. The constructor makes the controls
 * and ties them to their settings but copies no values in, so ShowStored has to run before the
 * page is used. From then on data flows from the boxes to the settings: typed text goes to its
 * string at once, while a click on a criteria box gathers all the flags and passes them to
 * ApplyAlertCriteria. The signals used are ones that setText and setChecked do not raise, so
 * filling the page writes nothing back.
 */
#include "config/ui/pages/email_alerts_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/alert_settings.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"

namespace velmora {

EmailAlertsPage::EmailAlertsPage(GeneralSettings& settings, RunState& state, QWidget* parent)
    : QFrame(parent), settings_(settings), state_(state) {
    setObjectName(QStringLiteral("frameEmailAlerts"));
    setFrameShape(QFrame::NoFrame);
    form::Place(this, 120, 360, 9855, 5700);
    frameEmailAlertsSettings =
        form::Group(this, "frameEmailAlertsSettings", QString(), 240, 240, 5655, 3975);
    QWidget* f = frameEmailAlertsSettings;
    QLabel* email = form::Label(f, "lblEditUserEmailAlert", QStringLiteral("Email Address"), 2040,
                                240, 3375, 195);
    email->setProperty("index", 7);
    QLabel* name =
        form::Label(f, "lblEditUserEmailAlert", QStringLiteral("Name"), 480, 240, 1455, 195);
    name->setProperty("index", 8);
    for (QLabel* heading : {email, name})
        heading->setAlignment(Qt::AlignCenter);

    // The widget columns hold the addresses of the page's pointer members because the boxes do not
    // exist yet; the loop below makes each box and stores it through its address.
    const struct {
        const char* caption;
        QLineEdit** nameBox;
        const char* nameBoxName;
        QString* nameField;
        QLineEdit** addressBox;
        const char* addressBoxName;
        QString* addressField;
    } rows[] = {
        {"To", &txtEmailToName, "txtEmailToName", &settings_.EmailToName, &txtEmailTo, "txtEmailTo",
         &settings_.EmailTo},
        {"cc", &txtEmailCCName, "txtEmailCCName", &settings_.EmailCcName, &txtEmailCC, "txtEmailCC",
         &settings_.EmailCc},
        {"cc", &txtEmailCC1Name, "txtEmailCC1Name", &settings_.EmailCc1Name, &txtEmailCC1,
         "txtEmailCC1", &settings_.EmailCc1},
    };
    // The rows stand at 480, 720 and 960, with each caption 30 units lower than its boxes.
    int top = 480;
    QList<std::pair<QLineEdit*, QString*>> bound;
    for (const auto& r : rows) {
        form::Label(f, "lblEmailRecipient", QLatin1String(r.caption), 240, top + 30, 240, 195);
        *r.nameBox = form::Box(f, r.nameBoxName, QString(), 480, top, 1500, 255);
        *r.addressBox = form::Box(f, r.addressBoxName, QString(), 2040, top, 3420, 255);
        bound << std::pair{*r.nameBox, r.nameField} << std::pair{*r.addressBox, r.addressField};
        top += 240;
    }
    form::Label(f, "lblEmailSubject", QStringLiteral("Subject"), 240, 1350, 600, 195);
    txtEmailSubject = form::Box(f, "txtEmailSubject", QString(), 840, 1320, 4620, 255);
    bound << std::pair{txtEmailSubject, &settings_.EmailSubject};
    // The length limit also cuts text set by code. A longer stored value shows only its first 255
    // characters, and the setting keeps the rest until the user edits that box.
    for (const auto& [box, field] : bound) {
        box->setMaxLength(255);
        box->setAlignment(Qt::AlignCenter);
        // Both pointers are captured by value, since the list goes away with the constructor; the
        // field pointer leads into settings_, which stays.
        connect(box, &QLineEdit::textEdited, this, [box, field] { *field = box->text(); });
    }

    frameSendEmailAlertsFor =
        form::Group(f, "frameSendEmailAlertsFor", QStringLiteral("Send Email Alerts for: "), 240,
                    1740, 2655, 2055);
    lblEmailAlertsPriorityOnly = form::Label(frameSendEmailAlertsFor, "lblEmailAlertsPriorityOnly",
                                             QStringLiteral("Priority Only"), 1560, 280, 1000, 195);
    const char* events[] = {"COMPLETED", "           SAVE", "            SKIP",
                            "DOWNLOAD",  "      IMPORT",    "      STREAM"};
    // Boxes i and i + 6 stand for the same event. For i = 8 the row is 2, so the box has no
    // caption and stands at 480 + 240 * 2 = 960, level with SKIP.
    for (int i = 0; i < 12; ++i) {
        const int row = i % 6;
        const bool priorityOnly = i >= 6;
        QCheckBox* box =
            form::Check(frameSendEmailAlertsFor, "chkEmailAlertsCriteria",
                        priorityOnly ? QString() : QLatin1String(events[row]),
                        priorityOnly ? 1560 : 240, 480 + 240 * row, priorityOnly ? 860 : 1305, 195);
        box->setProperty("index", i);
        // The box stands right of its caption.
        box->setLayoutDirection(Qt::RightToLeft);
        chkEmailAlertsCriteria[i] = box;
        connect(box, &QCheckBox::clicked, this, [this] { chkEmailAlertsCriteria_Click(); });
    }

    cmdEditUserInstallClarivost =
        form::Button(f, "cmdEditUserInstallClarivost", QStringLiteral("Install Clarivost"), 4080,
                     3360, 1335, 375);
    cmdEditUserInstallClarivost->setProperty("face", QStringLiteral("red"));
    cmdEditUserInstallClarivost->setToolTip(
        QStringLiteral("Email Alerts require the installation of Clarivost."));
    cmdEditUserInstallClarivost->hide();
    connect(cmdEditUserInstallClarivost, &QPushButton::clicked, this,
            [this] { cmdEditUserInstallClarivost_Click(); });
}

void EmailAlertsPage::ShowStored() {
    txtEmailToName->setText(settings_.EmailToName);
    txtEmailTo->setText(settings_.EmailTo);
    txtEmailCCName->setText(settings_.EmailCcName);
    txtEmailCC->setText(settings_.EmailCc);
    txtEmailCC1Name->setText(settings_.EmailCc1Name);
    txtEmailCC1->setText(settings_.EmailCc1);
    txtEmailSubject->setText(settings_.EmailSubject);
    // Flag i belongs to box i. Because setChecked does not raise clicked, ApplyAlertCriteria
    // cannot run halfway through this loop with some boxes still showing old values.
    const AlertCriteria stored = StoredAlertCriteria(settings_);
    for (std::size_t i = 0; i < stored.size(); ++i)
        chkEmailAlertsCriteria[i]->setChecked(stored[i]);
}

// The whole set is read again whichever box was clicked. The boxes must therefore hold the stored
// flags beforehand, or one click would also apply the blank state of the other eleven.
void EmailAlertsPage::chkEmailAlertsCriteria_Click() {
    AlertCriteria ticked{};
    for (std::size_t i = 0; i < ticked.size(); ++i)
        ticked[i] = chkEmailAlertsCriteria[i]->checkState() != Qt::Unchecked;
    ApplyAlertCriteria(settings_, state_, ticked);
    if (focusBox) focusBox();
}

void EmailAlertsPage::cmdEditUserInstallClarivost_Click() {
    // A browser that cannot start is told by the opener; no network is not.
    const QUrl page = AlertProgramInstallPage(state_.MakerWebSite);
    // Calling an empty std::function throws, hence the test of openUrl. Without a valid page or an
    // opener, the click just moves the focus.
    if (page.isValid() && openUrl) openUrl(page);
    if (focusBox) focusBox();
}

} // namespace velmora
