#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>

#include "ftp/ftp_look_stamps.h"
#include "platform/core/file_in_use.h"
#include "platform/ftp/ftp_client.h"

namespace velmora {

class Clock;

// The folder of the queue folder that downloads are written in until they
// are complete. A server name never holds a "/", so no downloaded file can
// land in it, and the start-up clean-up looks nowhere else.
QString FtpStagingFolder(const QString& queueFolder);
// The name a download is written under in the staging folder: the server
// name, made unique by the six letters or digits given. A long name is cut
// so the whole fits 255 bytes.
QString FtpStagingName(const QString& name, const QString& unique);
// True for names FtpStagingName makes.
bool IsFtpStagingName(const QString& name);
// Deletes the staging files of downloads that ended with the program (a
// crash, a kill): those of the queue folder's staging folder last changed
// before the time given that no process holds. Returns how many went.
int RemoveStaleFtpStagingFiles(const QString& queueFolder, const QDateTime& changedBefore);

// What the end of a download did with its file.
enum class FtpPlacement {
    Verified,    // placed and flushed to disk; the bytes received equal every
                 // size the server announced, and the server file was the
                 // same (size, and a believable stamp) in two looks a
                 // settle window apart, the first more than a unit of its
                 // stamp before the bytes: the server copy may go
    Unverified,  // placed; the server gave no size or no believable stamp to
                 // check it by, the look it was held against came within a
                 // unit of its stamp before the bytes, or the flush failed:
                 // the server copy stays
    SizeDiffers, // the bytes received are short of a size the server
                 // announced (cut short): thrown away
    Changed,     // the server file changed between the two looks (still
                 // being uploaded): thrown away, the server copy stays
    Gone,        // the server file went (deleted or renamed) after the first
                 // look: thrown away
    LookFailed,  // the second look got no answer (a timeout): thrown away
    Closed,      // the server closed the connection at the second look, and
                 // it answered no look on a new one either: thrown away
    TooLong,     // the server sent more than it announced, and the file was
                 // the same as at the first look: thrown away
    Failed,      // the rename failed
    Halted,      // a wait was ended (a halt, a disconnect): nothing placed
    PlacedBefore // the bytes are those placed before under that name from
                 // the folder (TakeDigest): thrown away, nothing placed
};
// Only a verified download lets the server copy be deleted.
inline bool MayDeleteServerCopy(FtpPlacement placement) {
    return placement == FtpPlacement::Verified;
}
// The least time between the two looks at a server file, on this
// workstation's monotonic clock. An uploader pausing less than the window
// between its writes is always seen changing. The program itself takes a
// server silent for kStallLimit as stalled, not ended; an upload pausing as
// long must not be taken for a finished one, so the window is longer.
constexpr std::chrono::milliseconds kFtpSettleWindow{35000};
static_assert(kFtpSettleWindow > FtpClient::kStallLimit);

// One look at a server file and when it was answered (monotonic ms).
struct FtpLook {
    FtpFileFacts facts;
    qint64 atMs = 0;
    // Its stamp may not be the file's time (unset, or at odds with the
    // listing's): it proves nothing.
    bool doubtful = false;
};

// The look has a time to the second: MDTM's, or an MLSD or MLST fact (a LIST
// line gives the minute at best).
bool HasFineTime(const FtpFileFacts& facts);

// Two looks at a server file held against each other: Changed when a witness
// both gave differs (the size, MDTM's time, the listing line's time of one
// kind) or the later size is not `expected`; Gone when the first knew the
// file and the later finds nothing of it; else Verified.
FtpPlacement CompareLooks(const FtpFileFacts& before, const FtpFileFacts& after,
                          std::optional<qint64> expected);

// The first look of a file from one taken now (`taken`) and what the
// listing gave of it (`listed`, from when the listing was read): the
// listing's, which starts the window earlier, where the look taken now has
// no finer time than it and finds the file the same; else the look taken,
// doubtful where its time and the listing's cannot both be the file's.
FtpLook FirstLookOf(const FtpLook& taken, const std::optional<FtpLook>& listed);

// Runs `work` on a worker thread while the interface runs, through the
// library's pause (a halt or a disconnect ends that pause; the work is still
// waited for). `result`: what the work returned. False when a stop ended the
// pause meanwhile.
bool RunBesideInterface(FtpClient& client, const std::function<bool()>& work, bool& result);

class FtpFileTransfer {
  public:
    static constexpr int kDriverCallsPerTick = 25;

    enum class Step { Busy, Complete, Failed };

    // queueFolder: the library's local folder, ending in "/".
    FtpFileTransfer(FtpClient& client, const QString& queueFolder, const Clock& clock,
                    std::chrono::milliseconds settleWindow = kFtpSettleWindow);
    ~FtpFileTransfer();
    FtpFileTransfer(const FtpFileTransfer&) = delete;
    FtpFileTransfer& operator=(const FtpFileTransfer&) = delete;

    // The looks before the bytes of `name` are asked for. firstLook: the
    // file's first look (from the listing, or taken for the whole queue);
    // without one it is taken now. Within the window the first look is what
    // the look after the download is held against. Where it is a window or
    // more old (after waiting what is left of it when `waitForWindow`), the
    // second look is taken too, so that a file still changing costs no
    // download: Changed or Gone then tell the file not to be fetched, and a
    // file the same in both looks has settled; the look after the download
    // is then held against the second, unless that has a finer time than
    // the first (the file's sameness at that precision is not shown).
    // The look the bytes are held against came more than a unit of its
    // stamp before them (the grain its server keeps, or LIST's minute: else
    // the rest is waited). Before any of it, the queue's one wait
    // (HoldBytesUntil). Verified: Fetch may follow; Halted: a wait was
    // ended. listedSize: the size the server listed, if any.
    FtpPlacement Prepare(const QString& name, std::optional<qint64> listedSize,
                         std::optional<FtpLook> firstLook = std::nullopt,
                         bool waitForWindow = false);
    // Asks for the file prepared; the result is fceGetFile's (negative: an
    // error, nothing was made). No more bytes than the least size announced
    // are taken.
    int Fetch();
    // The newest look Prepare took (the second look of a file it found
    // changed: the next first look).
    const FtpLook& LastLook() const { return last_; }
    // At most kDriverCallsPerTick driver calls, stopping at the first that
    // is not busy; error gets a failure's code.
    Step Drive(int& error);
    qint64 BytesSoFar() const;
    // Ends the running download where it is; Discard then removes its file.
    void Halt();
    // What is left of the settle window, in ms (0: nothing to wait).
    qint64 SettleLeftMs() const;
    // The window runs from this monotonic time at the earliest (the last
    // first look of the queue: the queue waits once).
    void HoldWindowFrom(qint64 monotonicMs) { windowFromMs_ = monotonicMs; }
    // No look is taken and no byte asked for before this monotonic time:
    // the queue's one wait, until every look it holds its files against is
    // more than a unit old.
    void HoldBytesUntil(qint64 monotonicMs) { bytesFromMs_ = monotonicMs; }
    // The grain of the server's times, shared with the session: every look
    // the transfer takes is noted in it. Without one, its own looks alone.
    void UseGrain(FtpStampGrain& grain) { grain_ = &grain; }
    // When a look's stamp stops proving anything of the bytes asked for
    // after it: a unit of the stamp after the look (monotonic ms).
    static qint64 ProvesFromMs(const FtpLook& look, const FtpStampGrain& grain);
    // The bytes received equal every size the server announced.
    bool ArrivedWhole() const;
    // After Complete: compares the bytes received with every size the
    // server announced, looks at the server file again once the settle
    // window has passed since the first look (waiting the rest with the
    // interface running; held against Prepare's second look where it took
    // one), flushes the file to disk off the interface thread
    // and renames it into place, beside a file of the same name if there is
    // one; anything not placed is deleted. Its waits are the library's:
    // FtpClient::AbortWait ends them.
    FtpPlacement Place();
    // After Complete, where the digest of bytes placed before was given
    // (TakeDigest): the bytes received held against them, beside the
    // interface. PlacedBefore where they are the same (the look after them
    // taken, for Proven(); nothing placed, the file thrown away), Halted
    // where the wait was ended, else Verified: Place goes on, with no second
    // digest. Place runs it first where it was not.
    FtpPlacement HoldAgainstPlacedBefore();
    // After the download failed with FCE_ERR_OVERRUN: a look tells a file
    // still growing (Changed) or gone from a server sending more than it
    // said (TooLong). The bytes are thrown away either way.
    FtpPlacement AfterOverrun();
    // Where Place put the file: the queue folder and the server name, or a
    // numbered name beside a file of that name.
    QString PlacedPath() const { return placed_; }
    // Place takes the digest of the bytes (Digest(): empty where they could
    // not be read); where `placedBefore` is given (the digest of the bytes
    // placed before under the name), bytes that equal them are not placed
    // again (PlacedBefore), and no window is waited for them: the look
    // after them only tells whether the server copy holds them still.
    void TakeDigest(const QByteArray& placedBefore = QByteArray()) {
        digestWanted_ = true;
        placedBefore_ = placedBefore;
    }
    const QByteArray& Digest() const { return digest_; }
    // After Place: the bytes received were shown to be the server copy's (its
    // size known, its stamp the same from more than a unit before them to
    // after them).
    bool Proven() const { return reference_.facts.size && proven_; }
    // The look after the download (Place's) and the look it was held
    // against: what a placed file is known by.
    const FtpFileFacts& LookAfter() const { return after_; }
    const FtpLook& Reference() const { return reference_; }
    // Ends a download still running and deletes the staging file of a
    // halted, failed or lost download.
    void Discard();

    QString Name() const { return name_; }
    QString StagingPath() const { return staging_; }

  private:
    // False when the wait was ended.
    bool WaitUntil(qint64 monotonicMs) const;
    // Prepare's looks; then Prepare keeps the reference a unit before the
    // bytes.
    FtpPlacement PrepareLooks(std::optional<FtpLook> firstLook, bool waitForWindow);
    // When the window ends (monotonic ms).
    qint64 WindowEndMs() const;
    // The second look, held against the reference look: Changed, Gone,
    // Closed, LookFailed or Halted for a file not to be taken; Verified when
    // it is the same (size `received`).
    FtpPlacement LookAgain(std::optional<qint64> received);
    // The queue folder's staging folder, made where it is not; a file in its
    // place is moved aside under a numbered name. False where neither helps.
    bool MakeStagingFolder(QString& folder) const;
    // A file or folder to the disk on a worker thread; false when the wait
    // was ended (the flush is waited for even then).
    bool FlushOffThread(const QString& path, bool& flushed);

    FtpClient& client_;
    QString queueFolder_;
    const Clock& clock_;
    std::chrono::milliseconds settleWindow_;
    FtpLook first_;               // before the bytes were asked for
    FtpLook reference_;           // the look a later one is held against
    FtpLook last_;                // Prepare's newest look
    FtpFileFacts after_;          // the look after the download
    std::optional<qint64> limit_; // the least size announced before the transfer
    QString name_;
    QString staging_;
    FileHold hold_;
    bool running_ = false;
    QString placed_;
    std::optional<qint64> listedSize_;
    // The look after the download showed the reference's stamp, believable,
    // and the reference came more than a unit of it before the bytes.
    bool proven_ = false;
    bool digestWanted_ = false;
    QByteArray placedBefore_;
    bool heldAgainstBefore_ = false;
    QByteArray digest_;
    qint64 fetchAtMs_ = 0;
    qint64 windowFromMs_ = std::numeric_limits<qint64>::min();
    qint64 bytesFromMs_ = std::numeric_limits<qint64>::min();
    FtpStampGrain ownGrain_;
    FtpStampGrain* grain_ = &ownGrain_;
};

} // namespace velmora
