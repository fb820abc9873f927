/*
 * Shows one of 25 FTP profiles at a time for editing, copying, clearing and testing. The scroll
 * bar picks the profile, which is read from the database into the boxes; the boxes then hold the
 * working values, and here only SaveFtpConfigSettings writes them back. The page is also the view
 * of its connection test, which reports through the lamp and the two locked text boxes. Build must
 * run before Connect, and Activate loads the first profile shown. Many handlers run on changes
 * made by code as well as by the user, so the order of assignments matters.
 */
#include "ftp/ui/ftp_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "platform/core/dialogs.h"
#include "platform/ftp/ftp_client.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/settings_view.h"
#include "shell/form_builder.h"

namespace velmora {

namespace {

// Read-only rather than disabled, so a test message can still be selected and copied.
QPlainTextEdit* LockedText(QWidget* parent, const char* name, int left, int top, int width,
                           int height) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    form::Place(box, left, top, width, height);
    return box;
}

// Hands back the label it was given, so a call can wrap the creation of a label in one expression.
QLabel* Bold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QString FolderCaption(int folder) {
    return QStringLiteral("FTP Folder ") + QString::number(folder);
}

} // namespace

FtpSettingsPage::FtpSettingsPage(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                                 FtpPageHooks hooks, std::unique_ptr<FtpClient> testSession,
                                 QWidget* parent)
    : QWidget(parent), state_(state), database_(database), dialogs_(dialogs),
      hooks_(std::move(hooks)), profiles_(database) {
    setObjectName(QStringLiteral("frameFtp"));
    // The test receives this page as its view before Build has made any widget, so its constructor
    // must not call back into the page.
    test_ = std::make_unique<FtpConnectionTest>(
        static_cast<ConnectionTestView&>(*this),
        [this](double seconds) {
            // The hook is looked up at each pause; without one the test goes on with no wait.
            if (hooks_.pause) hooks_.pause(seconds);
        },
        std::move(testSession));
    // Connect dereferences the widgets made by Build. Values set in Build run no handler of the
    // page, so nothing is read from the database yet.
    Build();
    Connect();
}

FtpSettingsPage::~FtpSettingsPage() = default;

void FtpSettingsPage::Build() {
    form::Place(this, 0, 0, 7335, 4935);
    frameFtpInfo = form::Group(this, "frameFtpInfo", FolderCaption(1), 120, 240, 4455, 4575);
    QWidget* f = frameFtpInfo;
    // Each row holds the addresses of the page's own pointers, so one loop can create the widgets
    // and fill in the members. The label sits 45 units below the top of its box: for Server ID the
    // box is at 600 and the label at 645.
    struct BoxRow {
        QLabel** label;
        const char* labelName;
        const char* caption;
        QLineEdit** box;
        const char* boxName;
        const char* tip;
        int top;
    };
    const BoxRow rows[] = {
        {&lblServerName, "lblServerName", "Folder Name", &txtFtpName, "txtFtpName",
         "A name to refer to this FTP Site by", 240},
        {&lblServerID, "lblServerID", "Server ID", &eServer, "eServer",
         "The site's IP Address or UNC Path name", 600},
        {&lblServerUserID, "lblServerUserID", "User Name", &eUser, "eUser",
         "The User Name to log-in with", 960},
        {&lblServerPassword, "lblServerPassword", "Password", &ePass, "ePass",
         "The Password to log-in with", 1320},
        {&lblServerDir, "lblServerDir", "Server Dir", &eServerDir, "eServerDir",
         "The folder on the server, for example /Dictations; / alone is the root folder", 1680},
    };
    for (const BoxRow& r : rows) {
        *r.label =
            form::Label(f, r.labelName, QString::fromLatin1(r.caption), 120, r.top + 45, 1150, 240);
        *r.box = form::Box(f, r.boxName, QString(), 1320, r.top, 2535, 285);
        (*r.box)->setToolTip(QString::fromLatin1(r.tip));
    }
    ePass->setEchoMode(QLineEdit::Password);
    // A line edit has no double-click signal, so eventFilter catches the event for this box.
    ePass->installEventFilter(this);
    chkFtpAutoListAndDownload = form::Check(
        f, "chkFtpAutoListAndDownload",
        QStringLiteral("Automatically download all files upon Connect"), 120, 2040, 4200, 240);
    chkFtpPassiveMode =
        form::Check(f, "chkFtpPassiveMode",
                    QStringLiteral("Server specifies \"data port\" to enable firewall access"), 120,
                    2280, 4320, 240);
    chkFtpPassiveMode->setToolTip(
        QStringLiteral("Passive mode: the server names the data port, so the connection passes "
                       "a firewall (on by default)"));
    chkFtpFileDeleteMode = form::Check(
        f, "chkFtpFileDeleteMode", QStringLiteral("Delete downloaded files from the FTP Folder"),
        120, 2520, 4200, 240);
    lblFilesSentToWorkFiltersPath = Bold(form::Label(
        f, "lblFilesSentToWorkFiltersPath",
        QStringLiteral("Files download to the current Work Filter's path."), 120, 2800, 4200, 240));
    lblFTPFolderNumber =
        Bold(form::Label(f, "lblFTPFolderNumber", FolderCaption(1), 1680, 3360, 1215, 255));
    lblFTPFolderNumber->setAlignment(Qt::AlignCenter);
    scrollFTPfolder = new QScrollBar(Qt::Horizontal, f);
    scrollFTPfolder->setObjectName(QStringLiteral("scrollFTPfolder"));
    // The profile number is the bar's value less 9: 10 gives profile 1 and 34 gives profile 25. A
    // change to this range must be matched in scrollFTPfolder_Change.
    scrollFTPfolder->setRange(10, 34);
    scrollFTPfolder->setSingleStep(1);
    scrollFTPfolder->setPageStep(1);
    scrollFTPfolder->setValue(10);
    // Profiles 2 to 25 lie behind this bar: Tab reaches it, the arrows step.
    scrollFTPfolder->setFocusPolicy(Qt::TabFocus);
    // A scroll bar's keys run backwards by default (Right steps down): here
    // Right goes on to the next profile.
    scrollFTPfolder->setInvertedControls(false);
    form::Place(scrollFTPfolder, 1680, 3600, 1215, 255);
    cmdFtpMemorize =
        form::Button(f, "cmdFtpMemorize", QStringLiteral("Copy"), 1080, 3960, 735, 280);
    cmdFtpMemorize->setToolTip(QStringLiteral("Copy the current FTP Folder's settings to memory"));
    cmdFtpClone = form::Button(f, "cmdFtpClone", QStringLiteral("Paste"), 1920, 3960, 735, 280);
    cmdFtpClone->setToolTip(
        QStringLiteral("Paste the copied data into the current FTP Folder's settings"));
    // Paste stays off until Copy has stored a profile.
    cmdFtpClone->setEnabled(false);
    cmdFtpClear = form::Button(f, "cmdFtpClear", QStringLiteral("Clear"), 2760, 3960, 735, 280);
    cmdFtpClear->setToolTip(QStringLiteral("Clearthe current FTP Folder's settings"));
    lblFtpImportDirectory = form::Label(f, "lblFtpImportDirectory", QStringLiteral("Link files to"),
                                        3720, 3240, 700, 240);
    lblFtpImportDirectory->hide();
    comboAuthorLastName = form::Combo(f, "comboAuthorLastName", 3840, 3480, 500, 315);
    comboAuthorLastName->hide();
    // Hidden, but still part of the profile: ShowProfile fills this box and PageValues reads it
    // back on saving. Without it the stored pointer would be lost at the next save.
    txtFtpParseGenericPointer =
        form::Box(f, "txtFtpParseGenericPointer", QString(), 3840, 3840, 500, 285);
    txtFtpParseGenericPointer->hide();

    frameTestSite = form::Group(this, "frameTestSite", QString(), 4800, 240, 2415, 3180);
    QWidget* t = frameTestSite;
    cmdTestFtpDestination = form::Button(t, "cmdTestFtpDestination",
                                         QStringLiteral("Test Connection"), 120, 240, 1695, 280);
    shapeTestConnection = form::Light(t, "shapeTestConnection", 1920, 240, 255, 255);
    txtTestFtpDestination = LockedText(t, "txtTestFtpDestination", 120, 720, 2175, 1125);
    txtTestErrorMessage = LockedText(t, "txtTestErrorMessage", 120, 1920, 2175, 1125);
    Label1 = Bold(form::Label(
        this, "Label1",
        QStringLiteral("FTP Folders are available for montly rental. Please contact your "
                       "Velmora supplier for details."),
        4800, 3600, 2415, 1095));
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("color: red"));
}

void FtpSettingsPage::Connect() {
    connect(scrollFTPfolder, &QScrollBar::valueChanged, this, [this] { scrollFTPfolder_Change(); });
    connect(txtFtpName, &QLineEdit::textChanged, this, [this] { txtFtpName_Change(); });
    // A test result holds only for the values it was made with, so a change to one of these boxes
    // clears it. The folder name is not handed to the test and leaves the result alone.
    for (QLineEdit* box : {eServer, eUser, ePass, eServerDir})
        connect(box, &QLineEdit::textChanged, this, [this] { ResetTestResult(); });
    connect(chkFtpPassiveMode, &QCheckBox::toggled, this, [this] {
        ResetTestResult();
        Focus();
    });
    // toggled also fires when ShowProfile changes a tick, so loading a profile can move the focus
    // too.
    for (QCheckBox* box : {chkFtpAutoListAndDownload, chkFtpFileDeleteMode})
        connect(box, &QCheckBox::toggled, this, [this] { Focus(); });
    connect(cmdFtpClear, &QPushButton::clicked, this, [this] { cmdFtpClear_Click(); });
    connect(cmdFtpMemorize, &QPushButton::clicked, this, [this] { cmdFtpMemorize_Click(); });
    connect(cmdFtpClone, &QPushButton::clicked, this, [this] { cmdFtpClone_Click(); });
    connect(cmdTestFtpDestination, &QPushButton::clicked, this,
            [this] { cmdTestFtpDestination_Click(); });
    connect(txtFtpParseGenericPointer, &QLineEdit::textChanged, this,
            [this] { txtFtpParseGenericPointer_Change(); });
    connect(comboAuthorLastName, &QComboBox::currentIndexChanged, this,
            [this] { comboAuthorLastName_Click(); });
}

void FtpSettingsPage::Focus() {
    if (hooks_.focusBox) hooks_.focusBox();
}

// Reads the current profile again, replacing what the boxes held. The author list comes second
// because its last step selects the entry that the profile's pointer names.
void FtpSettingsPage::Activate() {
    scrollFTPfolder_Change();
    RefillAuthorList();
}

void FtpSettingsPage::scrollFTPfolder_Change() {
    const int folder = scrollFTPfolder->value() - 9;
    // Set before the read, since SaveFtpConfigSettings writes to whichever profile this names.
    folder_ = folder;
    // Another profile never shows with the last one's password in the clear.
    MaskPassword();
    const std::optional<FtpFolderRead> read = profiles_.Read(folder);
    lblFTPFolderNumber->setText(FolderCaption(folder));
    frameFtpInfo->setTitle(FolderCaption(folder));
    if (!read) return;
    ShowProfile(read->profile);
    // The rest of the profile is already on the page when the message appears, so only the
    // password has to be typed again.
    if (read->passwordUnreadable) {
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - FTP SETTINGS"),
                      QStringLiteral("The stored password of %1 cannot be read on this computer. "
                                     "Please enter the password again.")
                          .arg(FolderCaption(folder)),
                      DialogIcon::Warning);
    }
}

// Each box whose text really changes runs its handler: the name rule is applied, an old test
// result is cleared and the author list follows the pointer. Equal values run nothing.
void FtpSettingsPage::ShowProfile(const FtpProfile& p) {
    txtFtpName->setText(p.FtpServerName);
    eServer->setText(p.FtpServerID);
    eUser->setText(p.FtpServerUserID);
    ePass->setText(p.FtpServerPassword);
    eServerDir->setText(p.FtpServerDir);
    chkFtpAutoListAndDownload->setChecked(p.FtpAutoListDownloadCheck);
    chkFtpPassiveMode->setChecked(p.FtpPassiveModeCheck);
    chkFtpFileDeleteMode->setChecked(p.FtpDeleteFileCheck);
    txtFtpParseGenericPointer->setText(p.FtpParseGenericPointer);
}

// The counterpart of ShowProfile. A field added to the profile must be added to both, or saving
// and pasting would replace it with its default.
FtpProfile FtpSettingsPage::PageValues() const {
    FtpProfile p;
    p.FtpServerName = txtFtpName->text();
    p.FtpServerID = eServer->text();
    p.FtpServerUserID = eUser->text();
    p.FtpServerPassword = ePass->text();
    p.FtpServerDir = eServerDir->text();
    p.FtpAutoListDownloadCheck = chkFtpAutoListAndDownload->isChecked();
    p.FtpPassiveModeCheck = chkFtpPassiveMode->isChecked();
    p.FtpDeleteFileCheck = chkFtpFileDeleteMode->isChecked();
    p.FtpParseGenericPointer = txtFtpParseGenericPointer->text();
    return p;
}

void FtpSettingsPage::txtFtpName_Change() {
    const QString name = txtFtpName->text();
    const QString kept = ApplyFtpNameRule(name);
    // The rule must leave its own result unchanged, or this handler would call itself without end.
    // The cursor is read first because setText moves it to the end; a cursor at 12 in a name cut
    // to 10 lands at 10. The inner run has already reloaded the folder names, hence the return.
    if (kept != name) {
        // Setting the box runs this handler again on the shorter name.
        const int cursor = qMin(txtFtpName->cursorPosition(), kept.size());
        txtFtpName->setText(kept);
        txtFtpName->setCursorPosition(cursor);
        return;
    }
    if (hooks_.loadFtpFolderNames) hooks_.loadFtpFolderNames();
}

// The folder names are reloaded even when the write failed; the caller learns of the failure only
// from the result.
bool FtpSettingsPage::SaveFtpConfigSettings() {
    const bool written = profiles_.Write(folder_, PageValues());
    if (hooks_.loadFtpFolderNames) hooks_.loadFtpFolderNames();
    return written;
}

void FtpSettingsPage::ResetTestResult() {
    txtTestFtpDestination->clear();
    txtTestErrorMessage->clear();
    SetLamp(TestLamp::Rest);
}

void FtpSettingsPage::cmdFtpClear_Click() {
    // Cleared explicitly, because ShowProfile triggers no reset when the boxes already hold the
    // same values, as on a page that is already empty.
    ResetTestResult();
    ShowProfile(FtpProfile());
    Focus();
}

void FtpSettingsPage::cmdFtpMemorize_Click() {
    // Takes what the boxes show now, saved or not, password included. The copy outlives a change
    // of profile, which is what lets it be pasted into another one.
    clipboard_ = PageValues();
    cmdFtpClone->setEnabled(true);
    Focus();
}

void FtpSettingsPage::cmdFtpClone_Click() {
    if (!clipboard_) return;
    ResetTestResult();
    // Fills the boxes only; the database keeps the old profile until the next save.
    ShowProfile(*clipboard_);
    Focus();
}

void FtpSettingsPage::MaskPassword() {
    ePass->setEchoMode(QLineEdit::Password);
}

void FtpSettingsPage::ePass_DblClick() {
    // Each double-click switches between hidden and readable. Changing profile, testing or hiding
    // the page masks the password again.
    ePass->setEchoMode(ePass->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                : QLineEdit::Password);
    Focus();
}

void FtpSettingsPage::cmdTestFtpDestination_Click() {
    Focus();
    MaskPassword();
    // The result is not checked: the test takes its values from the boxes, so it can run even if
    // the save failed.
    SaveFtpConfigSettings();
    // The values are passed as a function, so the test gets what the boxes hold at the moment it
    // asks, not a copy made at the click.
    test_->Run(
        [this] {
            return ConnectionTestValues{eServer->text(), eUser->text(), ePass->text(),
                                        eServerDir->text()};
        },
        state_.ActiveSourceFolder);
    // Shown during the pause, the password is hidden again afterwards.
    MaskPassword();
}

void FtpSettingsPage::RefillAuthorList() {
    // Clearing the list and adding its first entry both change the current index. With signals on,
    // comboAuthorLastName_Click would write 0 into the pointer box and overwrite the profile's own
    // value.
    comboAuthorLastName->blockSignals(true);
    comboAuthorLastName->clear();
    SettingsView authors(database_, SettingsTable::ImportAuthors);
    if (authors.Open()) {
        for (authors.MoveFirst(); authors.HasRow(); authors.MoveNext())
            comboAuthorLastName->addItem(authors.Text(QStringLiteral("AuthorLastName")));
    }
    // Adding the first entry selected it; this undoes that while signals are still blocked. The
    // call at the end then selects the entry the pointer names, or leaves none selected if it is
    // out of range.
    comboAuthorLastName->setCurrentIndex(-1);
    comboAuthorLastName->blockSignals(false);
    txtFtpParseGenericPointer_Change();
}

// The pointer is a zero-based position in the list: with 5 entries, 3 selects the fourth, while 5
// is out of range and changes nothing. This handler and comboAuthorLastName_Click set each other's
// widget, and the chain ends because setting an equal value sends no signal.
void FtpSettingsPage::txtFtpParseGenericPointer_Change() {
    const int index = GeneralSettings::NumberOf(txtFtpParseGenericPointer->text());
    if (index >= 0 && index < comboAuthorLastName->count())
        comboAuthorLastName->setCurrentIndex(index);
}

void FtpSettingsPage::comboAuthorLastName_Click() {
    const int index = comboAuthorLastName->currentIndex();
    // An index of -1 means no selection and must not reach the pointer box as a number.
    if (index >= 0) txtFtpParseGenericPointer->setText(QString::number(index));
}

void FtpSettingsPage::SetLamp(TestLamp lamp) {
    // The resting colour is the button face, so the lamp blends in until a test runs.
    QColor colour = form::ButtonFaceColour();
    switch (lamp) {
    case TestLamp::Rest:
        break;
    case TestLamp::Running:
        colour = QColor(0xFF, 0xFF, 0x00);
        break;
    case TestLamp::Passed:
        colour = QColor(0x00, 0xFF, 0x00);
        break;
    case TestLamp::Failed:
        colour = QColor(0xFF, 0x00, 0x00);
        break;
    }
    form::FillLight(shapeTestConnection, colour);
}

void FtpSettingsPage::SetTestResult(const QString& text) {
    txtTestFtpDestination->setPlainText(text);
}

void FtpSettingsPage::SetTestError(const QString& text) {
    txtTestErrorMessage->setPlainText(text);
}

void FtpSettingsPage::SetTestEnabled(bool enabled) {
    cmdTestFtpDestination->setEnabled(enabled);
}

// Keeps a password made readable from still being so when the page is shown again.
void FtpSettingsPage::hideEvent(QHideEvent* event) {
    MaskPassword();
    QWidget::hideEvent(event);
}

bool FtpSettingsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ePass && event->type() == QEvent::MouseButtonDblClick) {
        ePass_DblClick();
        // The event ends here, so the line edit does not also select the word under the mouse.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
