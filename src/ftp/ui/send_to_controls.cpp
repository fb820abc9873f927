/*
 * Sends or copies the dictation open in the player to a sub-folder of root_, and runs the combo
 * that picks that sub-folder. Events on the combo unlock its text, a pick locks it again, and the
 * button handler reads the chosen text. That handler stops the player, tests destination, name and
 * file in turn, asks the user, and only then hands the file to TransferDictation. The current file
 * is held in the shared state_, whose file name a finished send clears. Early exits give the focus
 * back, and those caused by the destination also refill the combo.
 */
#include "ftp/ui/send_to_controls.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QTreeWidget>

#include "ftp/send_to.h"
#include "intake/demographic_name.h"
#include "intake/path_busy.h"
#include "jobs/status_record.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

SendToControls::SendToControls(RunState& state, const GeneralSettings& settings, const Clock& clock,
                               Dialogs& dialogs, frmMain& window, QString root, SendToHooks hooks)
    : state_(state), settings_(settings), clock_(clock), dialogs_(dialogs), window_(window),
      root_(std::move(root)), hooks_(std::move(hooks)) {
    QComboBox* combo = window_.comboUploadTo;
    // QComboBox has no signal for its list being about to open, so the filter catches the presses
    // and keys that open it.
    combo->installEventFilter(this);
    // activated and textEdited come from the user alone, not from setCurrentIndex, so a refill of
    // the list neither locks the text nor moves the window.
    connect(combo, &QComboBox::activated, this, [this] { comboUploadTo_Click(); });
    if (QLineEdit* edit = combo->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this] { comboUploadTo_Change(); });
    // locked_ already starts true, but the text field turns read-only only through this call.
    SetLocked(true);
}

// The window may go first: Qt drops a deleted filter by itself.
SendToControls::~SendToControls() = default;

// Keeps the flag and the field's read-only state in step; a combo without a text field has the
// flag alone.
void SendToControls::SetLocked(bool locked) {
    locked_ = locked;
    if (QLineEdit* edit = window_.comboUploadTo->lineEdit()) edit->setReadOnly(locked);
}

void SendToControls::LoadSendToDestinations() {
    QComboBox* combo = window_.comboUploadTo;
    combo->clear();
    const QStringList names = SendToDestinations(root_);
    combo->addItems(names);
    combo->setCurrentIndex(SendCopyIndex(settings_.SendCopyPointer, int(names.size())));
    // A name longer than the box shows its beginning, not its end.
    if (QLineEdit* edit = combo->lineEdit()) edit->setCursorPosition(0);
}

void SendToControls::CentreHorizontally() {
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const int twipsPerPixel = 15;
    // In twips a screen 1920 pixels wide is 28800, so a window of 9330 gets its left edge at
    // (28800 - 9330) / 2 = 9735. The top is handed back as it was.
    const int screenTwips = screen->geometry().width() * twipsPerPixel;
    window_.MoveTwips((screenTwips - window_.WidthTwips()) / 2, window_.TopTwips());
}

void SendToControls::comboUploadTo_Click() {
    SetLocked(true);
    CentreHorizontally();
}

void SendToControls::comboUploadTo_DropDown() {
    SetLocked(false);
}

// Setting the row from code emits neither textEdited nor activated, so this does not call itself
// and leaves the lock as it is.
void SendToControls::comboUploadTo_Change() {
    if (locked_) return;
    QComboBox* combo = window_.comboUploadTo;
    if (combo->count() > 0) combo->setCurrentIndex(0);
    window_.FocusBox();
}

// The filter runs before the combo handles the event, so the text is unlocked by the time the list
// opens. The base class returns false, which lets the event go on to the combo; returning true
// would keep the list shut.
bool SendToControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.comboUploadTo) {
        // A press on the combo itself (not its text field) opens the list,
        // as do F4 and Alt+Down.
        bool opening = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            opening = key->key() == Qt::Key_F4 ||
                      ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
                       key->modifiers().testFlag(Qt::AltModifier));
        }
        if (opening) comboUploadTo_DropDown();
    }
    return QObject::eventFilter(watched, event);
}

QString SendToControls::Title(bool send) const {
    return state_.ProductTitle + (send ? QStringLiteral(" - Send To FTP Folder")
                                       : QStringLiteral(" - Copy To FTP Folder"));
}

void SendToControls::TellTaken(bool send, const QString& name, const QString& folder) {
    dialogs_.Tell(Title(send),
                  QStringLiteral("This dictation was not %1: the FTP Folder already holds a file "
                                 "of its name.\n\n\rFile: %2\nFTP Folder: %3\n\n\r"
                                 "Nothing was moved; the dictation is where it was.")
                      .arg(send ? QStringLiteral("SENT") : QStringLiteral("COPIED"), name,
                           QDir::toNativeSeparators(folder)),
                  DialogIcon::Information);
}

// Takes back one wait cursor if there is one, so it also suits a path that has already restored
// it.
void SendToControls::Done() {
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    window_.FocusBox();
}

void SendToControls::cmdUploadTo_Click(int index) {
    const bool send = index == 0;
    // The width is set first because the centring reads it back from the window.
    window_.SetWidthTwips(9330);
    CentreHorizontally();
    hooks_.stopPreview();
    // The player lets go of the file before it is tested, copied or deleted.
    hooks_.stopAndReleasePlayer();

    // Kept as a copy: the question, the transfer and the record all name this folder, whatever the
    // combo shows later.
    const QString destination = window_.comboUploadTo->currentText();
    if (destination.isEmpty()) {
        hooks_.playPrompt(send ? QStringLiteral("NoIntakePathsSend")
                               : QStringLiteral("NoIntakePathsCopy"));
        window_.FocusBox();
        LoadSendToDestinations();
        return;
    }
    // With no destination set up, a question whose Yes can do nothing is not
    // asked: the user is told where destinations come from.
    if (destination == NoSendToDestinationText()) {
        hooks_.playPrompt(QStringLiteral("NoIntakePathAvailable"));
        dialogs_.Tell(Title(send),
                      QStringLiteral("There is no FTP Folder to %1 this dictation to.\n\n\r"
                                     "The FTP Folders are the sub-folders of %2, which PARCELRY "
                                     "sets up. To use, setup PARCELRY.")
                          .arg(send ? QStringLiteral("SEND") : QStringLiteral("COPY"),
                               QDir::toNativeSeparators(root_)),
                      DialogIcon::Information);
        window_.FocusBox();
        LoadSendToDestinations();
        return;
    }
    // Used as a gate and for the record; the transfer takes its file name from the path. A
    // finished send clears it, so a second press stops here until a name is set again.
    const QString name = state_.CurrentFileName;
    if (name.isEmpty()) {
        hooks_.playPrompt(send ? QStringLiteral("MoveErrIntakeSend")
                               : QStringLiteral("MoveErrIntakeCopy"));
        window_.FocusBox();
        return;
    }
    // The test, the copy and the delete all name the file the player had open.
    const QString source = state_.CurrentFilePath;
    // Its folder on a share that does not answer is told busy; nothing is
    // sent or copied.
    if (!source.isEmpty() && !AnswersOrTellBusy(dialogs_, state_.ProductTitle,
                                                {source.left(source.lastIndexOf(u'/') + 1)})) {
        window_.FocusBox();
        return;
    }
    if (source.isEmpty() || !FileOps::IsFile(source)) {
        window_.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
        dialogs_.Tell(
            state_.ProductTitle + QStringLiteral(" - File Not Available"),
            QStringLiteral("The selected file is in use or has been uploaded by another user."),
            DialogIcon::Information);
        QTreeWidget* list = window_.listViewInQueue;
        // The index counts the rows from 1, as the list's clicks set it.
        const int row = state_.AvailableSelectedIndex;
        // takeTopLevelItem hands over ownership, hence the delete. Row 3 is item 2; row 0 or one
        // past the end removes nothing.
        if (row >= 1 && row <= list->topLevelItemCount()) delete list->takeTopLevelItem(row - 1);
        state_.CurrentFileName.clear();
        window_.slPosition->setValue(0);
        hooks_.refreshAvailableWorkList();
        window_.FocusBox();
        return;
    }

    // Each way out from here on has to take this cursor back, through Done or directly.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // For "/in/a.wav" this is 3, and mid(4) gives "a.wav". Without a slash it is -1, and mid(0)
    // gives the whole text.
    const int slash = int(source.lastIndexOf(u'/'));
    // Only read for the question: the fallback rename would move the file
    // away from the path the copy and the delete use.
    const DemographicParse parsed = ParseDemographicName(source.mid(slash + 1), state_.DateOrder,
                                                         state_.TranscriptionistName, clock_.Now());
    const DemographicFields& fields = parsed.Fields;
    const QString title = Title(send);
    const QString text =
        (send
             ? QStringLiteral("Are you sure you want to SEND this dictation to this FTP Folder?")
             : QStringLiteral("Are you sure you want to COPY this dictation to this FTP Folder?")) +
        QStringLiteral("\n\nFile: ") + fields.FileNumber + QStringLiteral("\nAuthor: ") +
        fields.AuthorName + (send ? QStringLiteral("\nSend To: ") : QStringLiteral("\nCopy To: ")) +
        destination;
    // Closing the box without a Yes counts as a No and leaves before the transfer starts.
    if (dialogs_.Ask(title, text, DialogButtons::YesNo, DialogIcon::Question) !=
        DialogAnswer::Yes) {
        Done();
        return;
    }

    const TransferResult result =
        TransferDictation(send ? SendCopyAction::Send : SendCopyAction::Copy, source, root_,
                          destination, source.mid(slash + 1));
    // Just these two results count as failure; a further one would be recorded and announced as
    // done unless it is added here.
    if (result == TransferResult::CopyFailed || result == TransferResult::TargetExists) {
        // Restored before the box opens, so the user does not answer it under a wait cursor.
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        hooks_.playPrompt(QStringLiteral("NoIntakePathAvailable"));
        // The prompt is silent on a seat without sound; a refusal by the
        // destination has a cause the user can act on, so it is told.
        if (result == TransferResult::TargetExists)
            TellTaken(send, source.mid(slash + 1), root_ + u'/' + destination);
        window_.FocusBox();
        LoadSendToDestinations();
        return;
    }
    const StatusRecords records(state_, clock_);
    if (send) {
        // Written before the name is cleared and the list refreshed, so the length text still
        // belongs to this dictation.
        records.WriteTransferRecord(TransferEvent::SendTo, name, state_.CurrentLengthText,
                                    destination);
        state_.CurrentFileName.clear();
        window_.slPosition->setValue(0);
        hooks_.playPrompt(QStringLiteral("IntakeDictationSent"));
        hooks_.refreshAvailableWorkList();
    } else {
        // After a copy the source is still in place, so the name, the slider and the work list
        // stay and the same dictation can be sent or copied again.
        records.WriteTransferRecord(TransferEvent::CopyTo, name, state_.CurrentLengthText,
                                    destination);
        hooks_.playPrompt(QStringLiteral("IntakeDictationCopied"));
    }
    Done();
}

} // namespace velmora
