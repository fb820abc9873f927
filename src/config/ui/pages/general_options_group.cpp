/*
 * Connects the option controls of the settings page to the stored settings, the running state and
 * the main window, so that a change takes effect at once. The click handlers write the setting,
 * copy what the running program needs into the run state, and normally end by handing the focus
 * back through a hook. The signals used fire for the user's actions and not for setChecked or
 * setText, so the loading methods can fill the controls without running a handler. Where one
 * option drags another with it, SetOption runs that second handler itself.
 */
#include "config/ui/pages/general_options_group.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "config/ui/pages/general_settings_page.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"
#include "shell/main_window.h"
#include "startup/session_settings.h"
#include "worklists/work_waiting_alert.h"

namespace velmora {

namespace {

// Some settings keep a tick as the text Y or N and others as a bool, so a new option must follow
// the type of its own field.
QString Code(bool ticked) {
    return ticked ? QStringLiteral("Y") : QStringLiteral("N");
}

// Top and height are fixed, so the options stand in one row and the caller supplies the horizontal
// place. The row is gapless: 0 + 680 = 680, 680 + 720 = 1400, and 1400 + 775 = 2175, the width of
// the frame.
QRadioButton* ReportOption(QWidget* parent, const char* name, const char* caption, int left,
                           int width, const char* tooltip) {
    QRadioButton* option =
        form::Option(parent, name, QLatin1String(caption), left, 120, width, 195);
    option->setToolTip(QLatin1String(tooltip));
    return option;
}

} // namespace

void SetAltCaptions(frmMain& w, bool altHotKeys) {
    for (const AltCaption& c : AltCaptionsFor(altHotKeys)) {
        // Stays null for the menu, which sets its own text in its case, so the shared setText
        // below is skipped for it.
        QPushButton* button = nullptr;
        switch (c.control) {
        case AltCaptionControl::cmdComplete:
            button = w.cmdComplete;
            break;
        case AltCaptionControl::cmdSkip:
            button = w.cmdSkip;
            break;
        case AltCaptionControl::cmdSave:
            button = w.cmdSave;
            break;
        case AltCaptionControl::cmdSpeedHigher:
            button = w.cmdSpeedHigher;
            break;
        case AltCaptionControl::cmdSpeedLower:
            button = w.cmdSpeedLower;
            break;
        case AltCaptionControl::cmdNormalSpeed:
            button = w.cmdNormalSpeed;
            break;
        case AltCaptionControl::cmdMoveToQueue:
            button = w.cmdMoveToQueue;
            break;
        case AltCaptionControl::cmdUpdateFileList:
            button = w.cmdUpdateFileList;
            break;
        case AltCaptionControl::cmdUpdateCompletedList:
            button = w.cmdUpdateCompletedList;
            break;
        case AltCaptionControl::bConnect:
            // The dialog is never open while connected: the button reads
            // "Connect" here.
            button = w.bConnect;
            break;
        case AltCaptionControl::cmdPlay:
            button = w.cmdPlay;
            break;
        case AltCaptionControl::cmdStop:
            button = w.cmdStop;
            break;
        case AltCaptionControl::cmdRewind:
            button = w.cmdRewind;
            break;
        case AltCaptionControl::cmdForward:
            button = w.cmdForward;
            break;
        case AltCaptionControl::mnuDocuments:
            w.mnuDocuments->setText(c.caption);
            break;
        }
        if (button) button->setText(c.caption);
    }
}

// The page becomes the QObject parent and so deletes this group with itself. Its frames and check
// boxes must already be built, since they are used here as parents and signal senders.
GeneralOptionsGroup::GeneralOptionsGroup(GeneralSettingsPage& page, GeneralSettings& settings,
                                         RunState& state, frmMain& mainWindow,
                                         GeneralOptionsHooks hooks)
    : QObject(&page), page_(page), settings_(settings), state_(state), main_(mainWindow),
      hooks_(std::move(hooks)) {
    QFrame* group = page.frameConfigOptions;
    lblWordProcessorPath = form::Label(group, "lblWordProcessorPath",
                                       QStringLiteral("Save Reports As"), 240, 4200, 1260, 195);
    frameSaveReportsAs = form::Frame(group, "frameSaveReportsAs", 1520, 4100, 2175, 375);
    optReportAsTxt =
        ReportOption(frameSaveReportsAs, "optReportAsTxt", ".txt", 0, 680, "Text document");
    optReportAsDoc =
        ReportOption(frameSaveReportsAs, "optReportAsDoc", ".doc", 680, 720, "Word document");
    optReportAsWpd = ReportOption(frameSaveReportsAs, "optReportAsWpd", ".wpd", 1400, 775,
                                  "Word Perfect document");
    // This default writes neither the settings nor the file extension; SelectStoredReportFormat
    // replaces it when the stored text names a format.
    optReportAsTxt->setChecked(true);
    lblPlayerUser = form::Label(group, "lblPlayerUser", QStringLiteral("Transcriptionist's Name"),
                                240, 4580, 1740, 195);
    txtUserName = form::Box(group, "txtUserName", QStringLiteral("Saved"), 1980, 4560, 1575, 285);
    txtUserName->setAlignment(Qt::AlignCenter);
    // The limit holds for setText as well as for typing.
    txtUserName->setMaxLength(15);
    txtUserName->setToolTip(QStringLiteral(
        "Dictations will be noted as Saved or Completed by this transcriptionist's name"));

    // The index is captured by value because the loop variable is gone when the click comes.
    // Passing this as context ends the connection with the group.
    for (int i = 0; i < int(page.chkGeneralSettings.size()); ++i)
        connect(page.chkGeneralSettings[i], &QCheckBox::clicked, this,
                [this, i] { chkGeneralSettings_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(page.chkCopyToClipboard[i], &QCheckBox::clicked, this,
                [this, i] { chkCopyToClipboard_Click(i); });
    const std::pair<QRadioButton*, ReportFormat> formats[] = {{optReportAsTxt, ReportFormat::Txt},
                                                              {optReportAsDoc, ReportFormat::Doc},
                                                              {optReportAsWpd, ReportFormat::Wpd}};
    for (const auto& [option, format] : formats)
        connect(option, &QRadioButton::clicked, this, [this, f = format] { optReportAs_Click(f); });
    // textEdited, unlike textChanged, stays silent when the handler puts corrected text back, so
    // the handler does not call itself.
    connect(page.txtNewDictationAlertInterval, &QLineEdit::textEdited, this,
            [this] { txtNewDictationAlertInterval_Change(); });
    connect(txtUserName, &QLineEdit::textEdited, this, [this] { txtUserName_Change(); });
}

void GeneralOptionsGroup::Focus() {
    if (hooks_.focusBox) hooks_.focusBox();
}

// Boxes 0 to 4 and 8 are not bound here and keep what they show. No handler runs, so the run state
// and the menus are left alone too.
void GeneralOptionsGroup::ShowStoredOptions() {
    const GeneralSettings& g = settings_;
    const std::pair<int, bool> bound[] = {{5, g.DeleteOriginalAfterImportFlag},
                                          {6, g.AltKeyboardMode},
                                          {7, g.BypassFileInUseTest},
                                          {9, g.UseWindowsUserForTranName},
                                          {10, g.ShowDownloadAndDocumentMenuOnly},
                                          {11, g.PlayBeepTonesWhenWinding},
                                          {12, g.ReviewOnlyMode}};
    for (const auto& [index, ticked] : bound)
        page_.chkGeneralSettings[index]->setChecked(ticked);
    // The stored name is shown as it is; only a typed name is filtered.
    txtUserName->setText(g.PlayerUser);
    // The box is open for typing just while the name does not come from the Windows login.
    txtUserName->setEnabled(!g.UseWindowsUserForTranName);
}

// The setting itself is changed, not just the box, so this must come before the boxes are filled.
// It works one way: with review-only mode off, the stored bypass value stands.
void GeneralOptionsGroup::LoadStoredOptions() {
    if (settings_.ReviewOnlyMode) settings_.BypassFileInUseTest = true;
    ShowStoredOptions();
}

// Does by hand what the handlers of options 10 and 12 do for menus and views. Option 8 is ticked
// and locked because the download-only mode implies it, and the menus are set whichever modes are
// stored.
void GeneralOptionsGroup::ApplyStoredModes() {
    if (settings_.ShowDownloadAndDocumentMenuOnly) {
        page_.chkGeneralSettings[8]->setChecked(true);
        page_.chkGeneralSettings[8]->setEnabled(false);
        if (hooks_.showFtpDownloadView) hooks_.showFtpDownloadView();
    }
    ApplyModeMenus();
}

// On false, neither the options nor the file extension have changed, so the caller can still
// choose a default.
bool GeneralOptionsGroup::SelectStoredReportFormat() {
    const std::optional<ReportFormat> format = ReportFormatFor(settings_.WordProcessorPath);
    if (!format) return false;
    QRadioButton* option = *format == ReportFormat::Doc   ? optReportAsDoc
                           : *format == ReportFormat::Wpd ? optReportAsWpd
                                                          : optReportAsTxt;
    option->setChecked(true);
    // Set here because setChecked does not run optReportAs_Click, which sets it for a user's
    // click.
    state_.ReportFileExtension = CodesFor(*format).extension;
    return true;
}

// The early return means the handler does not run when the box already stands right, so a caller
// that depends on the handler's effects must produce them itself.
void GeneralOptionsGroup::SetOption(int index, bool ticked) {
    QCheckBox* box = page_.chkGeneralSettings[index];
    if (box->isChecked() == ticked) return;
    box->setChecked(ticked);
    chkGeneralSettings_Click(index);
}

// Both modes decide the menus together, so they are read from the settings rather than passed in.
// A caller must store the new mode before calling this.
void GeneralOptionsGroup::ApplyModeMenus() {
    const ModeMenus m =
        ModeMenusFor(settings_.ShowDownloadAndDocumentMenuOnly, settings_.ReviewOnlyMode);
    main_.mnuViewQueue->setVisible(m.viewQueue);
    main_.mnuViewCompleted->setVisible(m.viewCompleted);
    main_.mnuViewFtp->setVisible(m.viewFtp);
    main_.mnuImportWork->setVisible(m.importWork);
    main_.mnuStreamWork->setVisible(m.streamWork);
    main_.mnuDocuments->setVisible(m.documents);
    main_.cmdUploadTo[0]->setVisible(m.sendToAvailable);
}

// Restarts the countdown from zero. The timer counts milliseconds, so a kept value of 20 becomes
// 20000.
void GeneralOptionsGroup::RearmAnnouncementTimer() {
    QTimer* timer = main_.tmrWorkWaitingAlert;
    timer->stop();
    // The box's own rule keeps a damaged value within 1 to 60 seconds.
    timer->setInterval(GeneralSettings::NumberOf(GeneralSettings::NormaliseAlertInterval(
                           settings_.NewDictationAlertInterval)) *
                       1000);
    timer->start();
}

// Announcing and automatic refreshing exclude each other: a tick clears and locks the refresh
// option, while unticking just unlocks it and leaves it off. The baseline is set before the timer
// starts, so with 12 files counted the first tick compares against 12.
void GeneralOptionsGroup::ApplyAnnouncement(bool ticked) {
    GeneralSettingsPage& p = page_;
    p.optNewWorkWaitingAllJobs->setEnabled(ticked);
    p.optNewWorkWaitingPriority->setEnabled(ticked);
    settings_.WorkWaitingAlertMode =
        AnnouncementModeFor(ticked, p.optNewWorkWaitingAllJobs->isChecked());
    if (ticked) {
        p.chkAutoRefreshMode->setChecked(false);
        settings_.AutoRefreshMode = false;
        p.chkAutoRefreshMode->setEnabled(false);
        // Only what arrives from now on is announced.
        CountAvailableFiles(state_);
        state_.LastAvailableCount = state_.AvailableCount;
        RearmAnnouncementTimer();
    } else {
        // The timer runs on; its tick does nothing while the mode is off.
        p.chkAutoRefreshMode->setEnabled(true);
    }
    p.txtNewDictationAlertInterval->setEnabled(ticked);
}

// The new state is read from the box, so code that calls this must set the box first.
void GeneralOptionsGroup::chkGeneralSettings_Click(int index) {
    GeneralSettings& g = settings_;
    RunState& s = state_;
    const bool ticked = page_.chkGeneralSettings[index]->isChecked();
    switch (index) {
    case 0:
        g.AlwaysOnTopFlag = Code(ticked);
        if (hooks_.setDialogTopmost) hooks_.setDialogTopmost(ticked);
        break;
    case 1:
        g.MinimizeMiniPlayerFlag = Code(ticked);
        break;
    case 2:
        g.AutoQueueDocumentFlag = Code(ticked);
        s.AutoQueueNext = ticked;
        break;
    case 3:
        // Returning here leaves the stored announcement mode untouched and also skips the focus
        // call at the end.
        if (hooks_.alertOptionClickSuppressed && hooks_.alertOptionClickSuppressed()) return;
        ApplyAnnouncement(ticked);
        break;
    case 4:
        g.VPNAccelerationMode = ticked;
        s.OmitFileLengths = ticked;
        break;
    case 5:
        g.DeleteOriginalAfterImportFlag = ticked;
        break;
    case 6:
        g.AltKeyboardMode = ticked;
        SetAltCaptions(main_, ticked);
        break;
    case 7:
        g.BypassFileInUseTest = ticked;
        s.FileInUseTestMode = FileInUseTestModeFor(ticked);
        break;
    case 8:
        // Stored at closing; the next start opens the Download view.
        break;
    case 9:
        g.UseWindowsUserForTranName = ticked;
        if (ticked) {
            // The name must be loaded before it is copied into the box. Without the hook, the box
            // shows the name the run state already holds.
            if (hooks_.loadWindowsUserName) hooks_.loadWindowsUserName();
            txtUserName->setText(s.TranscriptionistName);
        }
        txtUserName->setEnabled(!ticked);
        break;
    case 10:
        g.ShowDownloadAndDocumentMenuOnly = ticked;
        // Ticked before it is locked. Unticking this mode unlocks option 8 but leaves its tick in
        // place.
        if (ticked) SetOption(8, true);
        page_.chkGeneralSettings[8]->setEnabled(!ticked);
        ApplyModeMenus();
        if (ticked && hooks_.showFtpDownloadView) hooks_.showFtpDownloadView();
        break;
    case 11:
        g.PlayBeepTonesWhenWinding = ticked;
        s.BeepWhileWinding = ticked;
        break;
    case 12:
        g.ReviewOnlyMode = ticked;
        // Bypass follows this mode both ways, so unticking review-only also clears a bypass that
        // had been ticked on its own.
        SetOption(7, ticked);
        // Repeated because SetOption skips the handler of option 7 when that box already matches.
        s.FileInUseTestMode = FileInUseTestModeFor(ticked);
        ApplyModeMenus();
        s.ReviewOnlyPlayback = ticked;
        s.ReviewOnlySetting = ticked;
        break;
    default:
        break;
    }
    Focus();
}

// Index 0 is the reference copied on play and index 1 the time copied on stop. Just the run state
// is written here, not the settings.
void GeneralOptionsGroup::chkCopyToClipboard_Click(int index) {
    const bool ticked = page_.chkCopyToClipboard[index]->isChecked();
    (index == 0 ? state_.ClipReferenceOnPlay : state_.ClipTimeOnStop) = ticked;
    Focus();
}

// The setting receives the format's code text, which SelectStoredReportFormat later turns back
// into an option.
void GeneralOptionsGroup::optReportAs_Click(ReportFormat format) {
    const ReportFormatCodes codes = CodesFor(format);
    settings_.WordProcessorPath = codes.wordProcessorPath;
    state_.ReportFileExtension = codes.extension;
    Focus();
}

void GeneralOptionsGroup::txtNewDictationAlertInterval_Change() {
    QLineEdit* box = page_.txtNewDictationAlertInterval;
    const QString kept = GeneralSettings::NormaliseAlertInterval(box->text());
    // The text is replaced just when it differs, because setText moves the cursor to the end and
    // would disturb typing in the middle.
    if (kept != box->text()) box->setText(kept);
    settings_.NewDictationAlertInterval = kept;
    // The baseline stays: only the countdown starts anew.
    if (page_.chkGeneralSettings[3]->isChecked()) RearmAnnouncementTimer();
}

void GeneralOptionsGroup::txtUserName_Change() {
    const QString kept = UserNameBoxText(txtUserName->text());
    if (kept != txtUserName->text()) txtUserName->setText(kept);
    // The filtered text is passed on, not the text as typed, so the box and the name in use agree.
    SetUserNameBox(state_, settings_.PlayerUser, kept);
}

} // namespace velmora
