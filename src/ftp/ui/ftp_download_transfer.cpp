// The download of the queued files: Download and Halt, the 55 ms driver
// timer, the end of each file and the lost connection.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_profiles.h"
#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view.h"
#include "intake/routing.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/shell.h"
#include "platform/core/time_text.h"
#include "platform/ftp/ftp_client.h"
#include "platform/media/media_length.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "startup/upgrade_check.h"

#include <limits>
#include <utility>

namespace velmora {

void FtpDownloadView::bDownload_Click() {
    frmMain& w = window_;
    const bool accessKeys = AccessKeysInUse();
    if (w.bDownload->text() == QLatin1String("Halt")) {
        HaltFtpDownload = true;
        w.bDownload->setEnabled(false);
        Display(QStringLiteral(" DOWNLOAD HALTED: please wait"));
        FocusBox();
        // A wait for the server ends at once; the step takes the halt.
        client_().AbortWait(0);
        return;
    }
    // The user's press starts a queue; the press of the queue itself goes
    // on with it.
    const bool startsQueue = !std::exchange(nextInQueue_, false);
    if (HeldForListingLook(w.bDownload)) return;
    // A queue being filled is not downloaded from; nothing starts while a
    // step waits.
    QListWidgetItem* first = w.listFtpDownloadList->item(0);
    if (listsFilling_ || !first || Waiting()) return;
    // A halted session disconnects a second later (its wait may have closed
    // the connection): a Download meanwhile is refused, as the line says.
    if (w.tmrFTPDisconnectDelay->isActive()) {
        Display(QStringLiteral(" DOWNLOAD HALTED: please wait"));
        FocusBox();
        return;
    }
    const SessionStep step(*this);
    // The queue's files not yet looked at are looked at together, below.
    StopLooksAfterListing();
    w.bDownload->setText(QStringLiteral("Halt"));
    FocusBox();
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.bConnect, w.bList, w.cmdFtpDownloadToList, w.cmdFtpListToDownload,
             w.listFtpDownloadList, w.listFtpList, w.comboFtpFileTypesToList, w.frameFtpFilename,
             w.chkFtpIncludeBytesInFileList})
        c->setEnabled(false);
    if (startsQueue && !StartQueue()) return;
    first = w.listFtpDownloadList->item(0);

    const QString name = FtpItemFileName(first->text(), listedWithSizes_);
    state_.DownloadingFileName = name;
    // A server name is only ever a name inside the queue folder.
    // A name beginning with "." is an uploader's temporary or hidden file.
    if (!IsPlainFtpName(name) || name.startsWith(u'.')) {
        GiveUpAndDisconnect(FtpStopLine(FtpStopReason::NameRefused));
        return;
    }
    // The listing's names are gathered once, not for every file.
    if (lookedUpListing_ != state_.FtpListBuffer) {
        const QStringList names = ParseFtpNameList(state_.FtpListBuffer);
        listedNames_ = QSet<QString>(names.cbegin(), names.cend());
        lookedUpListing_ = state_.FtpListBuffer;
    }
    if (!listedNames_.contains(name)) {
        GiveUpAndDisconnect(
            QStringLiteral(" NO FILES AVAILABLE: that meet the selected file types"));
        return;
    }
    FtpClient& ftp = client_();
    // A file found changing once before has the rest of its window waited
    // before it is looked at again; its size is that look's, the listing's
    // being older.
    const bool again = deferred_.contains(name);
    std::optional<qint64> listedSize;
    if (again) {
        listedSize = firstLooks_.value(name).facts.size;
    } else {
        QString entry = name;
        int sized = 0;
        {
            const SessionWait wait(*this);
            sized = ftp.fceGetList(0, 2, entry);
        }
        if (StopAsked()) return;
        if (sized > 0) listedSize = FtpClient::fceFileLength(entry, 3, 7);
    }
    // Halted before the file was asked for: it stays queued.
    if (HaltFtpDownload) {
        EndHalted();
        return;
    }
    FtpFileLength = listedSize.value_or(0);
    if (listedSize)
        Display(QStringLiteral(" FILE LENGTH: ") +
                (FtpFileLength < 0 ? QString() : QStringLiteral(" ")) +
                QString::number(FtpFileLength));
    // A file the queue's start did not look at (it could not then).
    if (!firstLooks_.contains(name) && !LookAtQueue()) {
        if (StopAsked()) return;
        EndHalted();
        return;
    }
    QString queue = state_.FtpQueueFolder;
    if (!queue.endsWith(u'/')) queue += u'/';
    transfer_ = std::make_unique<FtpFileTransfer>(ftp, queue, clock_, settleWindow_);
    transfer_->HoldWindowFrom(queueLooksEndMs_);
    transfer_->HoldBytesUntil(queueBytesFromMs_);
    transfer_->UseGrain(grain_);
    // Where the placed files are remembered, each file's digest is, and a
    // file placed before under its name is held against the bytes placed.
    if (placedMemory_) {
        const auto held = toProve_.constFind(name);
        transfer_->TakeDigest(held != toProve_.cend() ? held->digest : QByteArray());
    }
    const auto look = firstLooks_.constFind(name);
    const std::optional<FtpLook> firstLook =
        look != firstLooks_.cend() ? std::optional<FtpLook>(*look) : std::nullopt;
    // A file whose first look, taken after the listing, found another size
    // (an upload that went on after it): the listing's size is older than
    // the look the file is held against, and announces nothing of it.
    if (firstLook && firstLook->facts.size && listedSize && *listedSize != *firstLook->facts.size &&
        firstLook->atMs > listingReadAtMs_) {
        listedSize = firstLook->facts.size;
        FtpFileLength = *listedSize;
    }
    FtpPlacement prepared = FtpPlacement::Halted;
    {
        const SessionWait wait(*this);
        // The queue's one wait is counted down where it is longer than a
        // second or two; a file found changing waits its window again.
        if (again && firstLook)
            ShowWaitLine(qMax(firstLook->atMs + settleWindow_.count(),
                              FtpFileTransfer::ProvesFromMs(*firstLook, grain_)));
        else if (queueBytesFromMs_ - clock_.MonotonicMs() > kLongestUntoldWaitMs)
            ShowWaitLine(queueBytesFromMs_);
        prepared = transfer_->Prepare(name, listedSize, firstLook, again);
        StopWaitLine();
    }
    if (StopAsked()) return;
    switch (prepared) {
    case FtpPlacement::Verified:
        break;
    case FtpPlacement::Halted:
        // Halted before the file was asked for: it stays queued.
        EndHalted();
        return;
    case FtpPlacement::Changed:
        // Changed since its first look: the file waits at the end of the
        // queue for a window from this look, once; the others go on.
        if (!again) {
            firstLooks_.insert(name, transfer_->LastLook());
            DeferToQueueEnd(name);
            return;
        }
        TellNotPlaced(prepared, name);
        return;
    default:
        TellNotPlaced(prepared, name);
        return;
    }
    transferStartMs_ = clock_.MonotonicMs();
    w.eByteCount->setText(QStringLiteral("0"));
    w.eByteCount->show();
    Display(QStringLiteral(" FILE: ") + name);
    const int result = transfer_->Fetch();
    if (result >= 0) {
        w.tmrFtpDownload->start();
        return;
    }
    if (result == FCE_ERR_OPEN_FILE || result == FCE_ERR_LOCAL_DIR) {
        DownloadFailed(result);
        return;
    }
    ShowError(result);
    RestoreFolderBar(ConnectCaption(accessKeys));
    FocusBox();
}

bool FtpDownloadView::StartQueue() {
    frmMain& w = window_;
    // The first looks are taken for the whole queue at once, as it starts,
    // so that the settle window runs for all of it together: the queue
    // waits once, a window from the last of them.
    if (!LookAtQueue()) {
        if (!StopAsked()) EndHalted();
        return false;
    }
    HoldQueueAgainstPlaced();
    if (StopAsked()) return false;
    // The files the memory knows as placed and kept on the server leave the
    // queue unfetched.
    if (!LeaveKeptFiles()) return false;
    queueLooksEndMs_ = queueBytesFromMs_ = std::numeric_limits<qint64>::min();
    for (int i = 0; i < w.listFtpDownloadList->count(); ++i) {
        const auto queued = firstLooks_.constFind(
            FtpItemFileName(w.listFtpDownloadList->item(i)->text(), listedWithSizes_));
        if (queued == firstLooks_.cend()) continue;
        queueLooksEndMs_ = qMax(queueLooksEndMs_, queued->atMs);
        // No byte before every look the queue holds its files against is
        // more than a unit of its stamp old: one wait, before the first.
        queueBytesFromMs_ = qMax(queueBytesFromMs_, FtpFileTransfer::ProvesFromMs(*queued, grain_));
    }
    return true;
}

void FtpDownloadView::DeferToQueueEnd(const QString& name) {
    frmMain& w = window_;
    deferred_.insert(name);
    transfer_.reset();
    w.listFtpDownloadList->addItem(w.listFtpDownloadList->takeItem(0));
    w.bDownload->setText(QStringLiteral("Download"));
    nextInQueue_ = true;
    bDownload_Click();
}

void FtpDownloadView::ShowWaitLine(qint64 untilMs) {
    waitUntilMs_ = untilMs;
    shownWaitSeconds_ = -1;
    TickWaitLine();
    waitLineTimer_->start();
}

void FtpDownloadView::StopWaitLine() {
    waitLineTimer_->stop();
}

void FtpDownloadView::TickWaitLine() {
    const qint64 left = waitUntilMs_ - clock_.MonotonicMs();
    const qint64 seconds = (left + 999) / 1000;
    if (seconds <= 0 || seconds == shownWaitSeconds_) return;
    shownWaitSeconds_ = seconds;
    Display(FtpWaitLine(seconds));
}

void FtpDownloadView::TellNotPlaced(FtpPlacement placement, const QString& name) {
    transfer_.reset();
    switch (placement) {
    case FtpPlacement::Changed:
        // Still being uploaded: a later session takes it.
        SkipFile(FtpSkipLine(FtpSkipReason::Changing, name));
        return;
    case FtpPlacement::Gone:
        SkipFile(FtpSkipLine(FtpSkipReason::Gone, name));
        return;
    case FtpPlacement::Closed:
        // The connection is opened anew for the next file.
        SkipFile(FtpSkipLine(FtpSkipReason::Closed, name));
        return;
    case FtpPlacement::LookFailed:
        GiveUpAndDisconnect(FtpStopLine(FtpStopReason::NotChecked));
        return;
    case FtpPlacement::TooLong:
        GiveUpAndDisconnect(FtpStopLine(FtpStopReason::TooLong));
        return;
    case FtpPlacement::SizeDiffers:
        GiveUpAndDisconnect(FtpStopLine(FtpStopReason::Incomplete));
        return;
    default:
        GiveUpAndDisconnect(FtpStopLine(FtpStopReason::Failed));
        return;
    }
}

void FtpDownloadView::SkipFile(const QString& line) {
    Display(line);
    ++skippedInQueue_;
    GoOnWithQueue();
}

void FtpDownloadView::GiveUpAndDisconnect(const QString& message) {
    Display(message);
    Pause(3);
    window_.bDownload->setEnabled(false);
    window_.bConnect->setEnabled(true);
    bConnect_Click();
}

void FtpDownloadView::tmrFtpDownload_Timer() {
    window_.tmrFtpDownload->stop();
    if (!transfer_) return;
    const SessionStep step(*this);
    // A halt ends the file where it is: the rest would only be thrown away.
    if (HaltFtpDownload) {
        transfer_->Halt();
        EndOfFile();
        return;
    }
    int error = 0;
    switch (transfer_->Drive(error)) {
    case FtpFileTransfer::Step::Busy:
        LetEventsIn();
        if (StopAsked()) return;
        ShowTransferProgress();
        if (StopAsked()) return;
        window_.tmrFtpDownload->start();
        return;
    case FtpFileTransfer::Step::Failed:
        DownloadFailed(error);
        return;
    case FtpFileTransfer::Step::Complete:
        EndOfFile();
        return;
    }
}

void FtpDownloadView::ShowTransferProgress() {
    if (transfer_) bytesTransferred_ = transfer_->BytesSoFar();
    window_.eByteCount->setText(
        FtpByteCountText(bytesTransferred_, FtpFileLength, transferPercent_));
    LetEventsIn();
}

void FtpDownloadView::TellKeptNames() {
    if (keptUnderOtherNames_.isEmpty()) return;
    const QStringList kept = std::exchange(keptUnderOtherNames_, QStringList());
    const SessionWait wait(*this);
    dialogs_.Ask(state_.ProductTitle + QStringLiteral(" - Downloaded File Kept Beside Another"),
                 QStringLiteral("A file of the same name was already in the FTP queue folder. "
                                "Both files were kept; the downloaded file was saved as "
                                "follows:\n\n\r") +
                     kept.join(u'\n'),
                 DialogButtons::Ok, DialogIcon::Information);
}

void FtpDownloadView::DownloadFailed(int error) {
    switch (error) {
    case FCE_ERR_NOT_FOUND: {
        // Taken by another workstation since the listing, or a folder: not a
        // fault of the line. The file is skipped and the queue goes on.
        const QString name = transfer_ ? transfer_->Name() : state_.DownloadingFileName;
        transfer_.reset();
        SkipFile(FtpSkipLine(FtpSkipReason::NotAFile, name));
        return;
    }
    case FCE_ERR_NOT_STARTED: {
        // Held back by the server (an upload of it still runs there): a later
        // session takes it.
        const QString name = transfer_ ? transfer_->Name() : state_.DownloadingFileName;
        transfer_.reset();
        SkipFile(FtpSkipLine(FtpSkipReason::NotSent, name));
        return;
    }
    case FCE_ERR_CLOSED: {
        // The server closed the connection instead of sending the file.
        const QString name = transfer_ ? transfer_->Name() : state_.DownloadingFileName;
        transfer_.reset();
        TellNotPlaced(FtpPlacement::Closed, name);
        return;
    }
    case FCE_ERR_OVERRUN: {
        if (!transfer_) break;
        const QString name = transfer_->Name();
        FtpPlacement placement = FtpPlacement::Halted;
        {
            const SessionWait wait(*this);
            placement = transfer_->AfterOverrun();
        }
        if (StopAsked()) return;
        if (placement == FtpPlacement::Halted) {
            EndHalted();
            return;
        }
        TellNotPlaced(placement, name);
        return;
    }
    case FCE_ERR_WRITE:
    case FCE_ERR_OPEN_FILE:
    case FCE_ERR_LOCAL_DIR: {
        // The queue folder cannot take the file (disk full, no permission,
        // something else under the staging folder's name): every next file
        // would fail the same way.
        transfer_.reset();
        const QString text =
            FtpStopLine(error == FCE_ERR_LOCAL_DIR ? FtpStopReason::StagingNotFolder
                                                   : FtpStopReason::CannotWrite);
        Display(text);
        {
            const SessionWait wait(*this);
            dialogs_.Ask(state_.ProductTitle + QStringLiteral(" - FTP Download Stopped"),
                         QStringLiteral("The downloaded file cannot be written to the FTP queue "
                                        "folder:\n\n\r") +
                             state_.FtpQueueFolder +
                             QStringLiteral("\n\n\rThe disk may be full, or the folder may not "
                                            "be writable. The file stays on the server."),
                         DialogButtons::Ok, DialogIcon::Warning);
        }
        if (StopAsked()) return;
        GiveUpAndDisconnect(text);
        return;
    }
    default:
        break;
    }
    LostConnection();
}

void FtpDownloadView::LostConnection() {
    frmMain& w = window_;
    // Nothing half-written stays in the queue folder.
    transfer_.reset();
    TellKeptNames();
    w.bConnect->setText(QStringLiteral("Connect"));
    w.bConnect->setEnabled(false);
    w.bDownload->setText(QStringLiteral("Download"));
    w.bDownload->setEnabled(false);
    const QString title = state_.ProductTitle;
    Display(QStringLiteral(" FTP CONNECTION LOST: please restart ") + title);
    const QString lineBreak = QStringLiteral("\n\n\r");
    const QString text =
        QStringLiteral("The FTP Connection was lost.") + lineBreak +
        QStringLiteral("Please restart ") + title +
        QStringLiteral(" and wait a few minutes before connecting to or downloading from the FTP "
                       "Folder again.") +
        lineBreak +
        QStringLiteral("The FTP Connection can be lost if you are trying to download a file that "
                       "is still in the process of being uploaded to the FTP Folder, or if the "
                       "FTP Folder connection timed-out.") +
        lineBreak + QStringLiteral("Click OK to automatically restart ") + title;
    DialogAnswer answer = DialogAnswer::Cancel;
    {
        const SessionWait wait(*this);
        answer = dialogs_.Ask(title + QStringLiteral(" - Try FTP Download again later"), text,
                              DialogButtons::OkCancel, DialogIcon::Information);
    }
    if (answer != DialogAnswer::Ok) {
        w.SetWorkMenusEnabled(true);
        return;
    }
    FtpClient& ftp = client_();
    if (state_.FtpConnected) ftp.fceClose(0);
    state_.FtpConnected = false;
    if (state_.FtpAttached) ftp.fceRelease();
    state_.FtpAttached = false;
    Pause(1);
    // Started with its argument, never through a command line; a failure
    // to start it does not keep the program.
    shell_.StartProgram(programFolder_ + QStringLiteral("/VelmoraRestartBootstrap/") +
                            ProgramFileName(QStringLiteral("Velmora Restart Bootstrap")),
                        {QStringLiteral("1")});
    hooks_.endProgram();
}

QString FtpDownloadView::DownloadedLengthText(const QString& path) const {
    QString text = QStringLiteral("00:00:00");
    if (const std::optional<double> seconds = MeasureMediaDuration(path))
        FormatMsAsHms(*seconds * 1000.0, text);
    return text;
}

void FtpDownloadView::EndOfFile() {
    const SessionStep step(*this);
    frmMain& w = window_;
    FtpClient& ftp = client_();
    const int result = ftp.fceSetInteger(0, kFceAutoDriver, 1);
    if (result < 0) {
        transfer_.reset();
        ShowError(result);
        RestoreFolderBar(QStringLiteral("Connect"));
        FocusBox();
        return;
    }
    const double elapsed = double(clock_.MonotonicMs() - transferStartMs_) / 1000.0;
    if (elapsed > 0) {
        const double rate = double(bytesTransferred_) / 1000.0 / elapsed;
        w.eMessage->setToolTip(QStringLiteral("Transfer Rate:  ") +
                               QString::number(qint64(rate + 0.5)) + QStringLiteral(" KB/S"));
    }
    ShowTransferProgress();
    // A disconnect asked for meanwhile drops the file: it stays on the
    // server.
    if (StopAsked()) return;
    Display(QStringLiteral(" BYTES TRANSFERRED: ") + w.eByteCount->text());
    w.eByteCount->clear();

    const QString name = transfer_->Name();
    // A halt pressed up to here keeps the file on the server and out of the
    // queue folder.
    bool halted = HaltFtpDownload;
    QString localPath;
    FtpPlacement placement = FtpPlacement::Failed;
    if (!halted) {
        // The queue waits what is left of the window once, and says so,
        // counting down; a file already cut short is not waited for.
        {
            const SessionWait wait(*this);
            // Bytes placed before are not placed again, and wait for nothing.
            placement = transfer_->ArrivedWhole() ? transfer_->HoldAgainstPlacedBefore()
                                                  : FtpPlacement::Verified;
            if (placement == FtpPlacement::Verified) {
                if (const qint64 left = transfer_->SettleLeftMs();
                    left > 0 && transfer_->ArrivedWhole())
                    ShowWaitLine(clock_.MonotonicMs() + left);
                placement = transfer_->Place();
                StopWaitLine();
            }
        }
        switch (placement) {
        case FtpPlacement::Verified:
        case FtpPlacement::Unverified:
            ++placedInQueue_;
            localPath = transfer_->PlacedPath();
            if (QFileInfo(localPath).fileName() != name)
                keptUnderOtherNames_
                    << name + QStringLiteral(" as ") + QFileInfo(localPath).fileName();
            break;
        case FtpPlacement::Halted:
            // Not placed; a disconnect takes it from here, a halt as halted.
            if (StopAsked()) return;
            halted = true;
            break;
        case FtpPlacement::PlacedBefore:
            // Its bytes were placed before (and recorded then, or as the
            // queue started): no second copy, record or alert.
            RetryDelete(name);
            GoOnWithQueue();
            return;
        default:
            TellNotPlaced(placement, name);
            return;
        }
    }
    // Only a file that arrived is told of: a halted one was thrown away.
    if (!halted) {
        FtpProfiles profiles(database_);
        std::optional<FtpFolderRead> profile;
        if (const std::optional<int> folder =
                profiles.FolderNamed(w.comboFtpServerNames->currentText()))
            profile = profiles.Read(*folder);
        const bool deletes = profile && profile->profile.FtpDeleteFileCheck;
        const QString length = DownloadedLengthText(localPath);
        // The alert names the queue's row as listed, size prefix and all.
        const QListWidgetItem* queued = w.listFtpDownloadList->item(0);
        const QString item = queued ? queued->text() : name;
        // Noted as placed before its record and alert, and they before its
        // server copy may go: a session ended anywhere after the placing
        // leaves one record and one alert (this one's, or the next's, owed
        // by the memory), and no later session places its bytes again while
        // its copy stays (the delete refused, unanswered, not asked for, or
        // the program ended meanwhile); once it is gone, it is let go of.
        if (deletes) RememberPlaced(name, placement == FtpPlacement::Verified, item, length);
        WriteDownloadRecord(name, item, length);
        if (deletes) {
            const FtpDeleteOutcome outcome =
                MayDeleteServerCopy(placement) ? DeleteServerCopy(name) : FtpDeleteOutcome::Kept;
            // Placed, and still on the server (placed unverified, or the
            // delete refused): the last line says so, and a later session
            // leaves it there while it holds these bytes; a copy no look
            // could see is told apart.
            if (outcome == FtpDeleteOutcome::Deleted)
                ForgetPlaced(name);
            else if (outcome == FtpDeleteOutcome::MayBeKept)
                ++mayBeKeptInQueue_;
            else
                ++keptInQueue_;
        }
    }
    GoOnWithQueue();
}

void FtpDownloadView::GoOnWithQueue() {
    frmMain& w = window_;
    // Done with: a file of that name listed later is another.
    if (const QListWidgetItem* done = w.listFtpDownloadList->item(0)) {
        const QString name = FtpItemFileName(done->text(), listedWithSizes_);
        firstLooks_.remove(name);
        deferred_.remove(name);
    }
    delete w.listFtpDownloadList->takeItem(0);
    SetListCaption(w.listFtpDownloadList);
    const bool empty = w.listFtpDownloadList->count() == 0;

    // A disconnect asked for meanwhile ends the session here.
    if (StopAsked()) return;
    // A halt pressed while the server copy was deleted stops the queue
    // before the next file; the file just placed stays.
    if (HaltFtpDownload) {
        EndHalted();
        return;
    }
    transfer_.reset();
    if (empty) {
        EndQueue();
        return;
    }
    w.bDownload->setText(QStringLiteral("Download"));
    nextInQueue_ = true;
    bDownload_Click();
}

void FtpDownloadView::EndQueue() {
    frmMain& w = window_;
    w.listFtpDownloadList->clear();
    w.eByteCount->setEnabled(false);
    w.bDownload->setEnabled(false);
    w.bDownload->setText(QStringLiteral("Download"));
    w.bList->setEnabled(false);
    w.chkFtpIncludeBytesInFileList->setEnabled(false);
    // Told after the disconnect, as it was before it.
    const QString told =
        FtpQueueEndLine(placedInQueue_, skippedInQueue_, keptInQueue_, mayBeKeptInQueue_,
                        alreadyInQueue_, memoryTrouble_, refusedNames_);
    EndQueueTally();
    w.bConnect->setEnabled(true);
    bConnect_Click();
    w.frameFtpDownloadList->setTitle(QStringLiteral("Files Queued for Download: 0"));
    w.frameFtpFilename->setTitle(QStringLiteral("Files in FTP Folder: 0"));
    Display(told);
    w.tmrFTPDisconnectDelay->start();
}

void FtpDownloadView::EndHalted() {
    frmMain& w = window_;
    const bool empty = w.listFtpDownloadList->count() == 0;
    Display(QString());
    Display(QStringLiteral(" DOWNLOAD HALTED"));
    for (QWidget* c : std::initializer_list<QWidget*>{w.bDownload, w.cmdFtpDownloadToList,
                                                      w.cmdFtpListToDownload, w.listFtpDownloadList,
                                                      w.listFtpList})
        c->setEnabled(true);
    if (empty)
        for (QWidget* c :
             std::initializer_list<QWidget*>{w.cmdFtpDownloadToList, w.cmdFtpListToDownload,
                                             w.bDownload, w.listFtpDownloadList})
            c->setEnabled(false);
    w.eByteCount->setEnabled(false);
    w.bDownload->setText(QStringLiteral("Download"));
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.bConnect, w.bList, w.chkFtpIncludeBytesInFileList, w.comboFtpFileTypesToList,
             w.frameFtpFilename, w.frameFtpDownloadList})
        c->setEnabled(true);
    HaltFtpDownload = false;
    EndQueueTally();
    w.tmrFTPDisconnectDelay->start();
    // The halted file leaves the queue folder.
    transfer_.reset();
}

void FtpDownloadView::tmrFTPDisconnectDelay_Timer() {
    window_.tmrFTPDisconnectDelay->stop();
    const QString caption = window_.bConnect->text();
    if (caption != QLatin1String("Connect") && caption != QLatin1String("C&onnect"))
        bConnect_Click();
}

} // namespace velmora
