// The Download view itself, the folder and file-type picks, and the
// connection.
#include "ftp/ui/ftp_download_view.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <initializer_list>
#include <utility>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_folder_names.h"
#include "ftp/ftp_profiles.h"
#include "ftp/ui/ftp_window_parts.h"
#include "intake/routing.h"
#include "platform/core/number_text.h"
#include "platform/ftp/ftp_client.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/menu_bar_keys.h"
#include "shell/twips.h"

namespace velmora {

// Drives the FTP page of the main window, from picking a folder to connecting, starting a listing
// and a download, and disconnecting. The constructor ties the window's widgets to handlers here,
// and eventFilter adds the key and double-click behaviour that signals do not give. A picked
// folder is stored in the settings, and its profile is read from the database when Connect runs.
// The caption of the Connect button doubles as the session state, so handlers test it to choose
// between connecting and disconnecting. Waits let the interface run, so a disconnect asked for
// meanwhile is recorded and carried out by StepReturned.
FtpDownloadView::FtpDownloadView(const QString& programFolder, RunState& state,
                                 GeneralSettings& settings, SettingsDatabase& database,
                                 const Clock& clock, Dialogs& dialogs, Shell& shell,
                                 frmMain& window, FtpStatusLine& status,
                                 std::function<FtpClient&()> client, FtpDownloadHooks hooks)
    : programFolder_(programFolder), state_(state), settings_(settings), database_(database),
      clock_(clock), dialogs_(dialogs), shell_(shell), window_(window), status_(status),
      client_(std::move(client)), hooks_(std::move(hooks)) {
    frmMain* w = &window;
    ConnectMenuCommand(w->mnuViewFtp, this, [this] { ShowFtpDownloadView(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so code can
    // move this combo without running the click handler. Code that wants the handler to run calls
    // it by hand, as comboFtpServerNames_Change does.
    connect(w->comboFtpServerNames, &QComboBox::activated, this,
            [this] { comboFtpServerNames_Click(); });
    connect(w->comboFtpFileTypesToList, &QComboBox::activated, this,
            [this] { comboFtpFileTypesToList_Click(); });
    // lineEdit() is null when the combo is not editable. textEdited reports typing only, so the
    // handler's own setCurrentIndex does not bring it back here.
    if (QLineEdit* typed = w->comboFtpFileTypesToList->lineEdit())
        connect(typed, &QLineEdit::textEdited, this, [this] { comboFtpFileTypesToList_Change(); });
    w->comboFtpServerNames->installEventFilter(this);
    connect(w->bConnect, &QPushButton::clicked, this, [this] { bConnect_Click(); });
    connect(w->bList, &QPushButton::clicked, this, [this] { bList_Click(); });
    connect(w->chkFtpIncludeBytesInFileList, &QCheckBox::clicked, this,
            [this] { chkFtpIncludeBytesInFileList_Click(); });
    connect(w->cmdFtpListToDownload, &QPushButton::clicked, this,
            [this] { cmdFtpListToDownload_Click(); });
    connect(w->cmdFtpDownloadToList, &QPushButton::clicked, this,
            [this] { cmdFtpDownloadToList_Click(); });
    connect(w->listFtpList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { listFtpList_ItemClick(item); });
    connect(w->listFtpDownloadList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { listFtpDownloadList_ItemClick(item); });
    connect(w->bDownload, &QPushButton::clicked, this, [this] { bDownload_Click(); });
    connect(w->tmrFtpDownload, &QTimer::timeout, this, [this] { tmrFtpDownload_Timer(); });
    connect(w->tmrFTPDisconnectDelay, &QTimer::timeout, this,
            [this] { tmrFTPDisconnectDelay_Timer(); });
    // Unlike textEdited, textChanged also reports text set by code, so status texts written by the
    // program pass through eMessage_Change as well.
    connect(w->eMessage, &QLineEdit::textChanged, this, [this] { eMessage_Change(); });
    w->eMessage->installEventFilter(this);
    w->listFtpList->installEventFilter(this);
    w->listFtpDownloadList->installEventFilter(this);
    // setChecked emits no clicked signal, so showing the saved choice does not run the checkbox's
    // handler.
    w->chkFtpIncludeBytesInFileList->setChecked(settings.FtpIncludeMegabytesInList);
    // The wait line counts down at least every second.
    waitLineTimer_ = new QTimer(this);
    // Five ticks a second keep the shown wait within about a fifth of a second of the clock; a
    // one-second timer could drift and skip a number.
    waitLineTimer_->setInterval(200);
    connect(waitLineTimer_, &QTimer::timeout, this, [this] { TickWaitLine(); });
    // One look after a listing a turn of the interface.
    listingLookTimer_ = new QTimer(this);
    // Being single-shot, the timer gives one look per start and has to be started again for the
    // next, as StepReturned does. The zero interval lets it fire as soon as the event loop is back
    // in control.
    listingLookTimer_->setSingleShot(true);
    listingLookTimer_->setInterval(0);
    connect(listingLookTimer_, &QTimer::timeout, this, [this] { LookAfterListing(); });
}

// The widgets belong to the window, so the window must still exist when this view is destroyed.
// Taking the filters off keeps late events from reaching a view that is half gone.
FtpDownloadView::~FtpDownloadView() {
    window_.listFtpDownloadList->removeEventFilter(this);
    window_.listFtpList->removeEventFilter(this);
    window_.eMessage->removeEventFilter(this);
    window_.comboFtpServerNames->removeEventFilter(this);
}

// Returning true swallows the event, and passing it on lets the widget act as usual. The
// double-click is passed on after the box is emptied, while handled keys are swallowed so that the
// widget does not act on them a second time.
bool FtpDownloadView::eventFilter(QObject* watched, QEvent* event) {
    // A double-click empties the status box.
    if (watched == window_.eMessage && event->type() == QEvent::MouseButtonDblClick)
        window_.eMessage->setText(QString());
    // Letters typed into the folder combo pick no folder of their own.
    if (watched == window_.comboFtpServerNames && event->type() == QEvent::KeyPress) {
        // Arrow keys carry no text, and Enter or Tab carries a control character, so these still
        // reach the combo. A letter such as "b", a digit or a space is printable and is swallowed
        // after the saved folder has been put back.
        const QString text = static_cast<const QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            comboFtpServerNames_Change();
            return true;
        }
    }
    // Space or Enter on a file moves it to the other list, as a click on it
    // does; the keys then stay on the list for the next file.
    if ((watched == window_.listFtpList || watched == window_.listFtpDownloadList) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* list = static_cast<QListWidget*>(watched);
            QListWidgetItem* item = list->currentItem();
            // With no current row there is nothing to move, but the key is still used up.
            if (!item) return true;
            list == window_.listFtpList ? listFtpList_ItemClick(item)
                                        : listFtpDownloadList_ItemClick(item);
            // The item is not touched after its handler has run, since the move may have taken it
            // off this list. Focus returns only to a list that is enabled and still has a file to
            // offer.
            if (list->isEnabled() && list->count() > 0) list->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FtpDownloadView::Display(const QString& text) {
    status_.Display(text);
}

void FtpDownloadView::ShowError(int code) {
    status_.ShowError(code);
}

void FtpDownloadView::FocusBox() {
    window_.FocusBox();
}

// The wait object lives exactly as long as the pause. Other handlers can run in that time, so a
// caller must not assume that the state it read before the pause still holds.
void FtpDownloadView::Pause(double seconds) {
    const SessionWait wait(*this);
    hooks_.pause(seconds);
}

// Any pending click or timer may be handled inside this call, so Connect tests StopAsked straight
// after it.
void FtpDownloadView::LetEventsIn() {
    const SessionWait wait(*this);
    QCoreApplication::processEvents();
}

void FtpDownloadView::AskDisconnect() {
    // The flag is set before the wait is broken off, so the request is already on record when the
    // interrupted call returns. StepReturned takes it up and clears it.
    disconnectAsked_ = true;
    // The library lets the interface run while it waits: it is told to
    // stop waiting, and its request returns at once.
    client_().AbortWait(0);
}

void FtpDownloadView::StepReturned() {
    // All three requests are taken and cleared before any is acted on, because the actions below
    // can start further steps and would otherwise find the same requests again. A disconnect
    // outranks a listing, and a listing outranks the held presses; whatever is outranked is
    // dropped.
    const bool refresh = std::exchange(refreshAsked_, false);
    const QList<QPointer<QAbstractButton>> presses = std::exchange(pressedWhileLooking_, {});
    if (std::exchange(disconnectAsked_, false)) {
        // Connect sets the Disconnect caption at its very start, so a connect that was cut short
        // still counts as open here and gets its cleanup. If the caption no longer says so, the
        // request has nothing left to end.
        if (IsFtpConnectionOpen(window_.bConnect->text())) Disconnect();
        return;
    }
    // A listing asked for meanwhile empties the queue: the presses held
    // with it are spent.
    if (refresh && state_.FtpConnected) {
        bList_Click();
        return;
    }
    // Pressed again as the user pressed them, each where it is still usable.
    for (const QPointer<QAbstractButton>& button : presses)
        if (button && button->isEnabled()) button->click();
    // The looks go on from here only when no press was held, and only while the index is still
    // inside the list of looks.
    if (presses.isEmpty() && nextListingLook_ < listingLooks_.size()) listingLookTimer_->start();
}

// Setting the text emits textChanged again and runs this handler a second time, nested in the
// first. It comes to rest because the text is set only when the rewording differs, so
// RewordFtpStatus must leave its own results unchanged.
void FtpDownloadView::eMessage_Change() {
    const QString text = window_.eMessage->text();
    const QString reworded = RewordFtpStatus(text);
    if (reworded != text) window_.eMessage->setText(reworded);
}

// Whether access keys are shown is kept nowhere but in the caption, so it has to be read before
// the caption is replaced. For example, "Disconnec&t" gives true, and ConnectCaption then answers
// "C&onnect".
bool FtpDownloadView::AccessKeysInUse() const {
    const QString caption = window_.bConnect->text();
    return caption == QLatin1String("C&onnect") || caption == QLatin1String("Disconnec&t");
}

QString FtpDownloadView::ConnectCaption(bool accessKeys) const {
    return accessKeys ? QStringLiteral("C&onnect") : QStringLiteral("Connect");
}

// --- the view -------------------------------------------------------------------

void FtpDownloadView::ShowFtpDownloadView() {
    frmMain& w = window_;
    w.eMessage->setToolTip(QStringLiteral("FTP Folder Status"));
    for (QPushButton* b : w.cmdPrintAvailableCompletedList)
        b->setEnabled(false);
    w.tmrPlaySnipet->stop();
    w.cmdComplete->setEnabled(false);

    // Narrow, without the video area, centred across the screen.
    w.SetWidthTwips(9330);
    // The left edge is half of the width left over: with 28800 twips available and a window of
    // 9330, it is (28800 - 9330) / 2 = 9735. The top stays where it was, and with no screen at all
    // the window is not moved.
    if (QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen())
        w.MoveTwips((PixelsToTwips(screen->availableGeometry().width()) - w.WidthTwips()) / 2,
                    w.TopTwips());
    hooks_.stopMedia();
    // Pausing is raised only around the zero-length pause, and the work list controls are switched
    // off for the same stretch. The media is stopped before it and released after it.
    state_.Pausing = true;
    hooks_.disableWorkListControls();
    hooks_.pause(0);
    state_.Pausing = false;
    hooks_.enableWorkListControls();
    hooks_.releaseMedia();

    // The saved folder is shown and stood on without the folder pick.
    ComboFtpFolderList list(w.comboFtpServerNames);
    LoadFtpFolderNames(database_, state_, list, settings_.FtpServerSelection);

    w.frameFtp->show();
    for (QWidget* other : std::initializer_list<QWidget*>{
             w.frameImport, w.frameCompleted, w.lblCompleted, w.frameInQueue, w.lblInQueue})
        other->hide();
    // This follows enableWorkListControls so that the disabling has the last word on these
    // controls.
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.cmdNormalSpeed, w.cmdNormalBalance, w.cmdSpeedHigher, w.cmdSpeedLower, w.slPosition,
             w.sldVol, w.sliderBalance, w.Slider1, w.cmdPrintAvailableCompletedList[0],
             w.cmdPrintAvailableCompletedList[1]})
        c->setEnabled(false);
    for (int panel = 1; panel <= 7; ++panel)
        w.SetStatusPanelText(panel, QString());
    w.slPosition->setValue(0);
    for (QPushButton* b : {w.cmdPlay, w.cmdStop, w.cmdImportCompleteSnipetStop})
        b->setEnabled(false);
    // Total first: the Current label's change handling copies it into
    // Remaining.
    w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
    w.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    w.frameFtpFilename->setEnabled(true);
    w.chkFtpIncludeBytesInFileList->setEnabled(true);
}

void FtpDownloadView::comboFtpServerNames_Click() {
    // A suppressed click changes no setting and no text, but the focus still moves.
    if (!state_.SuppressFtpFolderClick) {
        // The row number goes to the settings and to the text box; comboFtpServerNames_Change
        // later reads it back from the box to restore the choice.
        settings_.FtpServerSelection = QString::number(window_.comboFtpServerNames->currentIndex());
        window_.txtFtpServerSelection->setText(settings_.FtpServerSelection);
        // The profile itself is looked up by the combo's name when it is used.
        window_.comboFtpFileTypesToList->setEditText(
            FtpProfiles(database_).ListFileDefinition(window_.comboFtpServerNames->currentText()));
        // setEditText does not emit textEdited, so the handler tied to that signal is called by
        // hand.
        comboFtpFileTypesToList_Change();
        Display(QString());
    }
    FocusBox();
}

void FtpDownloadView::comboFtpServerNames_Change() {
    QComboBox* folders = window_.comboFtpServerNames;
    // A saved number outside the list falls back to the first folder. With three folders, "2"
    // selects the last one, while "5" becomes 0.
    int saved = LeadingWholeNumber(window_.txtFtpServerSelection->text());
    if (saved < 0 || saved >= folders->count()) saved = 0;
    if (folders->count() > 0) {
        // setCurrentIndex emits no activated signal, hence the direct call that follows. With no
        // folders, only the focus moves.
        folders->setCurrentIndex(saved);
        comboFtpServerNames_Click();
    }
    FocusBox();
}

void FtpDownloadView::comboFtpFileTypesToList_Change() {
    QComboBox* types = window_.comboFtpFileTypesToList;
    // A valid remembered row replaces what was typed with that row's text. An index below zero or
    // past the end leaves the typed text alone.
    if (state_.FtpFileTypeIndex >= 0 && state_.FtpFileTypeIndex < types->count())
        types->setCurrentIndex(state_.FtpFileTypeIndex);
    FocusBox();
}

void FtpDownloadView::comboFtpFileTypesToList_Click() {
    // The new row is stored first, so a listing started on the next line already finds it.
    // SuppressComboClick is tested after that and holds back only the saving, not the listing.
    state_.FtpFileTypeIndex = window_.comboFtpFileTypesToList->currentIndex();
    if (IsFtpConnectionOpen(window_.bConnect->text())) bList_Click();
    if (state_.SuppressComboClick) return;
    settings_.FtpFileTypePointer = state_.FtpFileTypeIndex;
    settings_.WriteFtpFileTypePointer(database_);
}

// --- connect and disconnect -----------------------------------------------------

void FtpDownloadView::bConnect_Click() {
    if (window_.comboFtpServerNames->currentText().isEmpty()) {
        // A press that cannot connect says why instead of doing nothing.
        if (!IsFtpConnectionOpen(window_.bConnect->text()))
            dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - FTP Connect"),
                          QStringLiteral("There is no named FTP Folder to connect to.\n\n\rName "
                                         "an FTP Folder on the Toolbox's FTP SETTINGS page, then "
                                         "click Connect again."));
        return;
    }
    // While a step waits, a disconnect (the user's, the exit's, the delay
    // timer's) ends the wait and follows when the step has returned; no
    // connect starts meanwhile.
    if (Waiting()) {
        if (IsFtpConnectionOpen(window_.bConnect->text())) AskDisconnect();
        return;
    }
    if (IsFtpConnectionOpen(window_.bConnect->text()))
        Disconnect();
    else
        Connect(AccessKeysInUse());
}

// Undoes what Connect disabled at its start, for a connect that failed. The three folder controls
// must stay the same as those in Connect, or one would remain disabled after a failed login.
void FtpDownloadView::RestoreFolderBar(const QString& connectCaption) {
    frmMain& w = window_;
    w.bConnect->setEnabled(true);
    w.bConnect->setText(connectCaption);
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.comboFtpServerNames, w.UpDownFTPFolderRecall, w.cmdFTPFolderNameDefaultSort})
        c->setEnabled(true);
    w.SetWorkMenusEnabled(true);
}

void FtpDownloadView::Connect(bool accessKeys) {
    // The step object is declared first and so is destroyed last, on every way out. The returns
    // after StopAsked leave the caption and the disabled folder controls as they are, because the
    // disconnect that follows restores them; only a failure goes through RestoreFolderBar.
    const SessionStep step(*this);
    frmMain& w = window_;
    FtpClient& ftp = client_();
    // The delayed disconnect of the last session is not this session's.
    w.tmrFTPDisconnectDelay->stop();
    disconnectAsked_ = false;
    w.bConnect->setText(accessKeys ? QStringLiteral("Disconnec&t") : QStringLiteral("Disconnect"));
    w.bConnect->setEnabled(false);
    w.bDownload->setText(QStringLiteral("Download"));
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.comboFtpServerNames, w.UpDownFTPFolderRecall, w.cmdFTPFolderNameDefaultSort})
        c->setEnabled(false);
    // Stays false until login, folders and transfer mode are all settled, since StepReturned and
    // Disconnect act on it.
    state_.FtpConnected = false;
    // Lets the new caption and the disabled controls be painted before the connect call holds
    // things up.
    LetEventsIn();
    if (StopAsked()) return;
    // The screen's pointer shows the arrow, whatever an earlier step left;
    // its owner still takes its own back.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));

    // The profile of the first folder of that name in the folder order.
    FtpProfile profile;
    // If no folder has this name, or its record cannot be read, the profile keeps its default
    // values.
    FtpProfiles profiles(database_);
    if (const std::optional<int> folder =
            profiles.FolderNamed(w.comboFtpServerNames->currentText()))
        if (std::optional<FtpFolderRead> read = profiles.Read(*folder)) profile = read->profile;
    Display(QString());
    Display(QStringLiteral(" CONNECTING TO: ") + profile.FtpServerID +
            QStringLiteral(", please wait"));

    int result = 0;
    {
        // The inner braces end the wait as soon as the call returns, before StopAsked and the
        // result are looked at.
        const SessionWait wait(*this);
        result = ftp.fceConnect(0, profile.FtpServerID, profile.FtpServerUserID,
                                profile.FtpServerPassword);
    }
    if (StopAsked()) return;
    if (result >= 0) {
        Display(QStringLiteral(" CONNECTED"));
        // One trailing slash is removed, so "/data/queue/" is passed on as "/data/queue".
        QString local = state_.FtpQueueFolder;
        if (local.endsWith(u'/')) local.chop(1);
        result = ftp.fceSetLocalDir(0, local);
        // The server folder is tried only when the local one was accepted. This call is made under
        // a wait, as the login was, while setting the local folder is not.
        if (result >= 0) {
            const SessionWait wait(*this);
            result = ftp.fceSetServerDir(0, profile.FtpServerDir);
        }
        if (StopAsked()) return;
        // A login whose folders cannot be set is not kept open.
        if (result < 0) ftp.fceClose(0);
    }
    // The result holds the first negative code from the login, the local folder or the server
    // folder, so this one branch reports all three failures.
    if (result < 0) {
        ShowError(result);
        RestoreFolderBar(ConnectCaption(accessKeys));
        FocusBox();
        return;
    }
    // Binary mode transfers the bytes unchanged, whereas FTP's text mode may convert line endings
    // and so damage media files.
    ftp.fceSetMode(0, kFceBinaryMode);
    if (profile.FtpPassiveModeCheck) ftp.fceSetInteger(0, kFcePassiveMode, 1);
    state_.FtpConnected = true;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.bConnect, w.bList, w.comboFtpFileTypesToList, w.frameFtpFilename})
        c->setEnabled(true);
    bList_Click();
    if (StopAsked()) return;
    // With the profile's automatic option on and at least one file listed, the two handlers run in
    // the order a user would press them. StopAsked is tested between them because a disconnect may
    // be asked for during either.
    if (profile.FtpAutoListDownloadCheck && w.listFtpList->count() > 0) {
        cmdFtpListToDownload_Click();
        if (StopAsked()) return;
        bDownload_Click();
    }
    FocusBox();
}

void FtpDownloadView::Disconnect() {
    const SessionStep step(*this);
    // This call fulfils the request, so it is cleared here and cannot trigger a second disconnect.
    disconnectAsked_ = false;
    frmMain& w = window_;
    // A disconnect in the middle of a file (the exit presses Connect) drops
    // what was written of it.
    w.tmrFtpDownload->stop();
    // The timer is stopped first so that no later tick finds the transfer gone.
    transfer_.reset();
    // The flag decides whether there is a connection to close, so it is read here before it is
    // cleared below.
    if (state_.FtpConnected) client_().fceClose(0);
    // Channel 0 holds no connection any more.
    state_.FtpConnected = false;
    firstLooks_.clear();
    deferred_.clear();
    StopLooksAfterListing();
    EndQueueTally();
    // The argument is worked out before setText runs, so AccessKeysInUse still sees the Disconnect
    // caption and the access key carries over.
    w.bConnect->setText(ConnectCaption(AccessKeysInUse()));
    // Connect is refused, visibly, until the disconnect has ended.
    w.bConnect->setEnabled(false);
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.comboFtpServerNames, w.UpDownFTPFolderRecall, w.cmdFTPFolderNameDefaultSort})
        c->setEnabled(true);
    // One list serves both loops, so what is hidden before the pause is exactly what is shown
    // again after it.
    const std::initializer_list<QWidget*> hidden{w.frameFtpFilename,
                                                 w.frameFtpConnectionStatus,
                                                 w.cmdFTPFolderNameDefaultSort,
                                                 w.frameFtpDownloadList,
                                                 w.cmdFtpDownloadToList,
                                                 w.cmdFtpListToDownload,
                                                 w.eMessage};
    for (QWidget* c : hidden)
        c->hide();
    w.lblFtpParsing->show();
    w.lblFtpWait->show();
    w.bDownload->setText(QStringLiteral("Download"));
    w.eByteCount->clear();
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.bDownload, w.eByteCount, w.cmdFtpDownloadToList, w.cmdFtpListToDownload, w.bList,
             w.chkFtpIncludeBytesInFileList, w.comboFtpFileTypesToList, w.frameFtpFilename,
             w.frameFtpDownloadList})
        c->setEnabled(false);
    // Events may run during this second; with Connect disabled, the user cannot start a new
    // session in the middle of the cleanup.
    Pause(1);
    w.SetWorkMenusEnabled(true);
    for (QWidget* c : hidden)
        c->show();
    w.lblFtpParsing->hide();
    w.lblFtpWait->hide();
    // The lists are emptied before their titles are set, so the zero counts agree with what they
    // show.
    EmptyLists();
    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    w.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    Display(QString());
    // These two were disabled above and become usable again without a connection. The List button
    // and the file-type combo stay disabled until Connect has logged in.
    w.frameFtpFilename->setEnabled(true);
    w.chkFtpIncludeBytesInFileList->setEnabled(true);
    Display(QStringLiteral(" DISCONNECTED"));
    // Keeps the message in view for a second before Connect can be pressed again.
    Pause(1);
    // A session ended while it was connecting leaves Connect usable too.
    w.bConnect->setEnabled(true);
    TellKeptNames();
    FocusBox();
}

} // namespace velmora
