#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "platform/core/file_in_use.h"
#include "platform/ftp/ftp_client.h"

namespace velmora {

class Clock;

// The name a download is written under in the queue folder until it is
// complete: hidden from the intake sweep by its leading dot, unique by the
// six letters or digits given. A long name is cut so the whole fits 255
// bytes.
QString FtpStagingName(const QString& name, const QString& unique);
// True for names FtpStagingName makes.
bool IsFtpStagingName(const QString& name);
// Deletes the staging files of downloads that ended with the program (a
// crash, a kill): those of the folder last changed before the time given
// that no process holds. Returns how many went.
int RemoveStaleFtpStagingFiles(const QString& folder, const QDateTime& changedBefore);

// What the end of a download did with its file.
enum class FtpPlacement {
    Verified,    // placed and flushed to disk; the bytes received equal every
                 // size the server announced, and the server file was the
                 // same (size, and MDTM time where answered) in two looks
                 // kFtpSettleMs apart: the server copy may go
    Unverified,  // placed; the server gave no size to check it by, or the
                 // flush failed: the server copy stays
    SizeDiffers, // the bytes received are not a size the server announced
                 // (cut short, or grown meanwhile): thrown away
    Changed,     // the server file changed or went between the two looks
                 // (still being uploaded): thrown away
    Failed,      // the rename failed
    Halted       // the wait for the second look was ended (a halt, a
                 // disconnect): nothing placed
};
// Only a verified download lets the server copy be deleted.
inline bool MayDeleteServerCopy(FtpPlacement placement) {
    return placement == FtpPlacement::Verified;
}
// The least time between the two looks at a server file, on this
// workstation's monotonic clock: the shared folders' window for a file
// still being written.
constexpr qint64 kFtpSettleMs = 2000;

// One file downloaded through channel 0 into a staging name in the queue
// folder (held while it is written, so that no clean-up takes it), and put
// into place under its server name only when complete; a file of that name
// already in the folder is never replaced: the download takes a numbered
// name beside it.
class FtpFileTransfer {
  public:
    static constexpr int kDriverCallsPerTick = 25;

    enum class Step { Busy, Complete, Failed };

    // queueFolder: the library's local folder, ending in "/".
    FtpFileTransfer(FtpClient& client, const QString& queueFolder, const Clock& clock);
    ~FtpFileTransfer();
    FtpFileTransfer(const FtpFileTransfer&) = delete;
    FtpFileTransfer& operator=(const FtpFileTransfer&) = delete;

    // Looks at the file on the server (size and time) and asks for it; the
    // result is fceGetFile's (negative: an error, nothing was made), or
    // FCE_ERR_HALTED when the look was ended (nothing asked for).
    // listedSize: the size the server listed, if any.
    int Start(const QString& name, std::optional<qint64> listedSize);
    // At most kDriverCallsPerTick driver calls, stopping at the first that
    // is not busy; error gets a failure's code.
    Step Drive(int& error);
    qint64 BytesSoFar() const;
    // Ends the running download where it is; Discard then removes its file.
    void Halt();
    // After Complete: compares the bytes received with every size the
    // server announced, looks at the server file again once kFtpSettleMs
    // have passed since the first look (waiting the rest with the interface
    // running), and renames the staging file into place, beside a file of
    // the same name if there is one, flushed to disk; anything not placed is
    // deleted. Its waits are the library's: FtpClient::AbortWait ends them.
    FtpPlacement Place();
    // Where Place put the file: the queue folder and the server name, or a
    // numbered name beside a file of that name.
    QString PlacedPath() const { return placed_; }
    // Ends a download still running and deletes the staging file of a
    // halted, failed or lost download.
    void Discard();

    QString Name() const { return name_; }
    QString StagingPath() const { return staging_; }

  private:
    // False when the wait was ended.
    bool WaitUntil(qint64 monotonicMs) const;

    FtpClient& client_;
    QString queueFolder_;
    const Clock& clock_;
    FtpFileFacts before_; // the first look, before the bytes were asked for
    qint64 beforeAtMs_ = 0;
    QString name_;
    QString staging_;
    FileHold hold_;
    bool running_ = false;
    QString placed_;
    std::optional<qint64> listedSize_;
};

} // namespace velmora
