#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "ftp/ftp_look_stamps.h"
#include "ftp/ftp_placed_memory.h"
#include "ftp/ftp_status.h"
#include "ftp/ftp_transfer.h"

class QAbstractButton;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace velmora {

class Clock;
class Dialogs;
class FtpClient;
class FtpStatusLine;
class GeneralSettings;
class SettingsDatabase;
class Shell;
class frmMain;
struct RunState;

// What the Download view reaches in its neighbours.
struct FtpDownloadHooks {
    // Waits the given seconds letting the interface run.
    std::function<void(double)> pause;
    // Stops the player, then releases the file it holds and its media device.
    std::function<void()> stopMedia;
    std::function<void()> releaseMedia;
    // The window-wide lock of the work-list controls.
    std::function<void()> disableWorkListControls;
    std::function<void()> enableWorkListControls;
    // Ends the program at once, without the exit question and its saves.
    std::function<void()> endProgram;
};

// The main window's Download view: the FTP folder and file-type picks, the
// connection, the server file list, the download queue and the transfer
// driven by tmrFtpDownload. The handlers are split over five files by
// control group: the view and the connection (ftp_download_view.cpp), the
// list and the queue (ftp_download_lists.cpp), the first looks at the files
// (ftp_download_looks.cpp), the transfer (ftp_download_transfer.cpp), the
// memory of the files placed (ftp_download_memory.cpp).
class FtpDownloadView : public QObject {
  public:
    FtpDownloadView(const QString& programFolder, RunState& state, GeneralSettings& settings,
                    SettingsDatabase& database, const Clock& clock, Dialogs& dialogs, Shell& shell,
                    frmMain& window, FtpStatusLine& status, std::function<FtpClient&()> client,
                    FtpDownloadHooks hooks);
    ~FtpDownloadView() override;

    // --- view, folder and type ---------------------------------------------
    void ShowFtpDownloadView();
    void comboFtpServerNames_Click();
    // Typed text is not kept: the saved folder is picked again.
    void comboFtpServerNames_Change();
    void comboFtpFileTypesToList_Click();
    // Typed or written text gives way to the current choice, unless that
    // choice is none of the three entries.
    void comboFtpFileTypesToList_Change();
    // --- connection ------------------------------------------------------------
    void bConnect_Click();
    // --- file list and queue ------------------------------------------------
    void bList_Click();
    void chkFtpIncludeBytesInFileList_Click();
    void cmdFtpListToDownload_Click();
    void cmdFtpDownloadToList_Click();
    void listFtpList_ItemClick(QListWidgetItem* item);
    void listFtpDownloadList_ItemClick(QListWidgetItem* item);
    // `inOrder`: a list the caller has just filled in that order and colour.
    void SortFtpListsPriorityFirst(const QListWidget* inOrder = nullptr);
    // --- transfer -------------------------------------------------------------
    void bDownload_Click();
    void tmrFtpDownload_Timer();
    void tmrFTPDisconnectDelay_Timer();
    void ShowTransferProgress();

    // The settle window of the downloads (kFtpSettleWindow unless set).
    void SetSettleWindow(std::chrono::milliseconds window) { settleWindow_ = window; }

    // Where a listing gives no file a time to the second, the rows of the
    // list, from its top, whose files are looked at (MDTM and SIZE) as soon
    // as it is listed; a file queued from further down is looked at when it
    // is queued, the rest of a queue at Download.
    static constexpr int kRowsLookedAtWhenListed = 1000;

    // The longest wait of a queue for its stamps' unit that is not counted
    // down in the status box (a second or two: the grain of a server that
    // keeps seconds, or a FAT disk's two).
    static constexpr qint64 kLongestUntoldWaitMs = 3000;

    // Where the queue's last file clicked back leaves the queue frame (left
    // and width) and the queue list (width), in twips.
    static constexpr int kQueueFrameShiftedLeftTwips = 4900;
    static constexpr int kQueueFrameShiftedWidthTwips = 4200;
    static constexpr int kQueueShiftedWidthTwips = 3960;

    bool HaltFtpDownload = false;
    // The size the server listed for the file being downloaded; 0 when none.
    qint64 FtpFileLength = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The one rule of the FTP session's waits. A handler of the session
    // holds a SessionStep while it runs and a SessionWait while it waits
    // (for the server, a pause, a box, the interface). While a wait runs, no
    // other step of the session starts and nothing of it is destroyed: a
    // Disconnect or a Halt asked for meanwhile ends the library's wait at
    // once, the step returns, and the disconnect is carried out when the
    // outermost step has returned.
    class SessionStep {
      public:
        explicit SessionStep(FtpDownloadView& v) : v_(v) { ++v_.steps_; }
        ~SessionStep() {
            if (--v_.steps_ == 0) v_.StepReturned();
        }
        SessionStep(const SessionStep&) = delete;
        SessionStep& operator=(const SessionStep&) = delete;

      private:
        FtpDownloadView& v_;
    };
    class SessionWait {
      public:
        explicit SessionWait(FtpDownloadView& v) : v_(v) { ++v_.waits_; }
        ~SessionWait() { --v_.waits_; }
        SessionWait(const SessionWait&) = delete;
        SessionWait& operator=(const SessionWait&) = delete;

      private:
        FtpDownloadView& v_;
    };
    bool Waiting() const { return waits_ > 0; }
    // A disconnect asked for during a wait: the step ends where it is.
    bool StopAsked() const { return disconnectAsked_; }
    void AskDisconnect();
    void StepReturned();
    // The view's pauses, boxes and turns of the interface, as waits.
    void Pause(double seconds);
    void LetEventsIn();

    void Display(const QString& text);
    void ShowError(int code);
    void FocusBox();
    void Connect(bool accessKeys);
    void Disconnect();
    // Connect and the folder bar usable again after a failure; the seven
    // menus enabled.
    void RestoreFolderBar(const QString& connectCaption);
    bool AccessKeysInUse() const;
    QString ConnectCaption(bool accessKeys) const;
    void eMessage_Change();
    void SetListCaption(QListWidget* list);
    // Refresh's steps 6 and 7 for a listing: false when the lists were
    // emptied before the folder list was whole.
    bool FillFolderList(const QString& listing);
    // Both lists emptied; a list being filled is given up.
    void EmptyLists();
    // Pending events handled between two slices of a long list; false when
    // the lists were emptied meanwhile.
    bool LetInterfaceRun(int generation);
    // The texts added at the end of the list, priority rows red: a slice at
    // a time, false when the lists were emptied in between.
    bool AppendInSlices(QListWidget* list, const QStringList& texts, int generation);
    void AppendItems(QListWidget* list, const QStringList& texts);
    // Step 1 of a move of all files: every text of `from` added to `to`;
    // with the megabyte total of `to` and whether it is in order.
    bool MoveAllInSlices(QListWidget* from, QListWidget* to, QString& total, bool& inOrder);
    // True when the rows from..to-1 follow their row before in the order of
    // SortFtpListsPriorityFirst; their priority rows not yet red are coloured.
    bool RowsInOrder(QListWidget* list, int from, int to);
    void ShowDownloadTarget(bool moveAll);
    // A file that cannot be taken: the message, three seconds, then the
    // disconnect; the file stays on the server.
    void GiveUpAndDisconnect(const QString& message);
    void LostConnection();
    // The state after a halted file: " DOWNLOAD HALTED", the view usable,
    // the disconnect a second later.
    void EndHalted();
    // A download that failed: a file gone from the server or not a file, one
    // the server did not start sending, or one it closed the connection for,
    // is skipped and the queue goes on; a local write failure stops the
    // queue; anything else is a lost connection.
    void DownloadFailed(int error);
    // The queue's first item done with: removed, and the next file started,
    // or the end of the queue.
    void GoOnWithQueue();
    // The downloads of this session kept beside a file of the same name, in
    // one box, once.
    void TellKeptNames();
    void EndOfFile();
    // A placement that took nothing: the file is skipped with its line and
    // the queue goes on, or the session ends.
    void TellNotPlaced(FtpPlacement placement, const QString& name);
    // The first look at every queued file not yet looked at, for the whole
    // queue at once (the listing's where it gave the file's size and a time
    // to the second): false when a halt or a disconnect ended it.
    bool LookAtQueue();
    // What the last listing gave of a file, as a look from when it was read.
    std::optional<FtpLook> ListingLook(const QString& name) const;
    // After a listing without times to the second: the first looks of the
    // files of the list's first kRowsLookedAtWhenListed rows, taken one at a
    // time while the session is idle, so that the window starts when the
    // files are listed.
    void StartLooksAfterListing();
    // The next of those looks (the timer's tick).
    void LookAfterListing();
    void StopLooksAfterListing();
    // A file queued before its look after the listing: looked at next.
    void LookSoonAt(const QString& name);
    // A press of `button` the session cannot take while a look after the
    // listing waits for the server: shown at once, and pressed again, in
    // order, once each, when the look has returned (true).
    bool HeldForListingLook(QAbstractButton* button);
    // As the user's Download starts a queue: the first looks of its files,
    // the files placed before held against the bytes placed, and the
    // queue's one wait. False when the queue ended there (halted or
    // stopped).
    bool StartQueue();
    // Reads the memory of the server folder (where the profile deletes
    // placed files), lets go of the files it holds that are gone or changed,
    // and notes the queue's files that only their bytes can tell from the
    // ones placed before (toProve_).
    void HoldQueueAgainstPlaced();
    // The end of a queue whose last file is done with: the disconnect and
    // the last line.
    void EndQueue();
    // The queue's counts, memory and its trouble let go of.
    void EndQueueTally();
    // A placed file noted as placed (its bytes proven or not), with the
    // texts of its record and alert, before they are written and before its
    // server copy may go; and let go of once it went.
    void RememberPlaced(const QString& name, bool proven, const QString& itemText,
                        const QString& lengthText);
    void ForgetPlaced(const QString& name);
    // The DOWNLOAD alert (naming the queue's row) and status record of a
    // placed file, noted in the memory as written.
    void WriteDownloadRecord(const QString& name, const QString& itemText,
                             const QString& lengthText);
    // The queue's files whose look shows them as placed before and kept on
    // the server (keptKnown_): each one's delete asked again where a look
    // just before it still shows it so, told, counted and taken out of the
    // queue unfetched. False when the queue ended there (empty, halted or
    // stopped).
    bool LeaveKeptFiles();
    // A write of the memory beside the interface; a failure told once.
    void WriteMemory(const std::function<bool(FtpPlacedMemory&)>& write);
    // Deletes the server copy of a placed file; a delete whose answer was
    // lost is followed by a look on a connection opened again.
    FtpDeleteOutcome DeleteServerCopy(const QString& name);
    // A file whose bytes were placed before: its server copy deleted where
    // those were proven and these are proven the server copy's, told and
    // counted.
    void RetryDelete(const QString& name);
    void TellRetriedDelete(FtpDeleteOutcome outcome, const QString& name);
    // The memory cannot be read or written: told at once, once a session,
    // and in the last line.
    void TellMemoryTrouble(FtpMemoryTrouble trouble);
    // A file found changing before it was asked for goes to the end of the
    // queue, and the next file starts.
    void DeferToQueueEnd(const QString& name);
    // A file not taken: its line, and the queue goes on.
    void SkipFile(const QString& line);
    // " WAITING n SECONDS" counting down to the monotonic time given, while
    // a wait of the session runs.
    void ShowWaitLine(qint64 untilMs);
    void StopWaitLine();
    void TickWaitLine();
    QString DownloadedLengthText(const QString& path) const;

    QString programFolder_;
    RunState& state_;
    GeneralSettings& settings_;
    SettingsDatabase& database_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    frmMain& window_;
    FtpStatusLine& status_;
    std::function<FtpClient&()> client_;
    FtpDownloadHooks hooks_;
    std::unique_ptr<FtpFileTransfer> transfer_;
    std::chrono::milliseconds settleWindow_ = kFtpSettleWindow;
    // The first looks of this session's queue, by name.
    QHash<QString, FtpLook> firstLooks_;
    // Files of the queue found changing before they were asked for, and sent
    // to its end once.
    QSet<QString> deferred_;
    // When the last listing was read (monotonic ms): its sizes and times are
    // first looks from then.
    qint64 listingReadAtMs_ = 0;
    // The files to be looked at after the listing, in order, and the next.
    QStringList listingLooks_;
    qsizetype nextListingLook_ = 0;
    QTimer* listingLookTimer_ = nullptr;
    // A look after the listing waits for the server, and the buttons
    // pressed meanwhile.
    bool lookingAtListing_ = false;
    QList<QPointer<QAbstractButton>> pressedWhileLooking_;
    // The press that starts the next file of a running queue (not the
    // user's): the queue's files were looked at when it started.
    bool nextInQueue_ = false;
    // When the last first look of the running queue was taken (monotonic
    // ms): the queue's one wait runs a window from it.
    qint64 queueLooksEndMs_ = std::numeric_limits<qint64>::min();
    // Files of the running queue placed, skipped, and placed (now or
    // before) while their server copy stays where the profile deletes them,
    // for its last line.
    int placedInQueue_ = 0;
    int skippedInQueue_ = 0;
    int keptInQueue_ = 0;
    // Placed where no look could tell whether the server copy went.
    int mayBeKeptInQueue_ = 0;
    QTimer* waitLineTimer_ = nullptr;
    qint64 waitUntilMs_ = 0;
    qint64 shownWaitSeconds_ = -1;
    QStringList keptUnderOtherNames_; // "name as kept name"
    qint64 transferStartMs_ = 0;
    qint64 bytesTransferred_ = 0;
    qint64 transferPercent_ = 0;
    // What the queue's files are held against: the grain of the server's
    // times (from the listing and every look of the session), and the
    // files placed from the folder and left on its server (where the
    // profile deletes downloaded files), as the queue started.
    FtpStampGrain grain_;
    std::unique_ptr<FtpPlacedMemory> placedMemory_;
    // The running queue's files placed before under their names whose look
    // cannot tell them from another file: their records (digests).
    QHash<QString, FtpPlacedFile> toProve_;
    // Those whose look shows them as placed before and kept on the server.
    QSet<QString> keptKnown_;
    // Names of the last listing refused (left on the server).
    int refusedNames_ = 0;
    FtpMemoryTrouble memoryTrouble_ = FtpMemoryTrouble::None;
    // No byte of the running queue is asked for before this monotonic
    // time: its one wait, until every look its files are held against is
    // more than a unit of its stamp old.
    qint64 queueBytesFromMs_ = std::numeric_limits<qint64>::min();
    // Files of the running queue placed before whose server copy is gone
    // now.
    int alreadyInQueue_ = 0;
    // Rows handled between two turns of the event loop.
    static constexpr qsizetype kRowsPerSlice = 4096;
    // Counts the times both lists were emptied: a fill that sees it change
    // stops where it is.
    int listsGeneration_ = 0;
    // A list is being filled: it is not whole, and nothing moves, queues or
    // downloads until it is.
    bool listsFilling_ = false;
    // The rows of the lists carry a size prefix: File Size was ticked when
    // the folder was listed (the box is disabled until the next listing).
    bool listedWithSizes_ = false;
    // The names of the listing Download last looked a file up in.
    QString lookedUpListing_;
    QSet<QString> listedNames_;
    int steps_ = 0;
    int waits_ = 0;
    bool disconnectAsked_ = false;
    // A Refresh asked for while a list is being filled: the fill stops and
    // the folder is listed again when the step has returned.
    bool refreshAsked_ = false;
};

} // namespace velmora
