#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "platform/core/file_in_use.h"

namespace velmora {

class FtpClient;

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
    Verified,   // renamed into place; the size listed before, the size asked
                // again after, the bytes received and the file all agree:
                // the server copy may go
    Unverified, // renamed into place; no size to compare before or after
    SizeDiffers,
    Failed, // the rename failed
    Halted  // the size asked again was not waited for (a halt, a disconnect):
            // nothing placed
};
// Only a verified download lets the server copy be deleted.
inline bool MayDeleteServerCopy(FtpPlacement placement) {
    return placement == FtpPlacement::Verified;
}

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
    FtpFileTransfer(FtpClient& client, const QString& queueFolder);
    ~FtpFileTransfer();
    FtpFileTransfer(const FtpFileTransfer&) = delete;
    FtpFileTransfer& operator=(const FtpFileTransfer&) = delete;

    // Asks for the file; the result is fceGetFile's (negative: an error,
    // nothing was made). listedSize: the size the server listed, if any.
    int Start(const QString& name, std::optional<qint64> listedSize);
    // At most kDriverCallsPerTick driver calls, stopping at the first that
    // is not busy; error gets a failure's code.
    Step Drive(int& error);
    qint64 BytesSoFar() const;
    // Ends the running download where it is; Discard then removes its file.
    void Halt();
    // After Complete: compares the sizes (asking the server's again) and
    // renames the staging file into place, beside a file of the same name if
    // there is one; anything not placed is deleted.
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
    FtpClient& client_;
    QString queueFolder_;
    QString name_;
    QString staging_;
    FileHold hold_;
    bool running_ = false;
    QString placed_;
    std::optional<qint64> listedSize_;
};

} // namespace velmora
