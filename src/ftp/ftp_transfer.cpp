#include "ftp/ftp_transfer.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <chrono>

#include "intake/dictation_moves.h"
#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/ftp/ftp_client.h"

namespace velmora {

QString FtpStagingName(const QString& name, const QString& unique) {
    const QString tail = QStringLiteral(".part-") + unique;
    QString kept = name;
    while (!kept.isEmpty() && QFile::encodeName(u'.' + kept + tail).size() > 255)
        kept.chop(1);
    return u'.' + kept + tail;
}

bool IsFtpStagingName(const QString& name) {
    static const QRegularExpression rx(
        QRegularExpression::anchoredPattern(QStringLiteral("\\..*\\.part-[a-z0-9]{6}")),
        QRegularExpression::DotMatchesEverythingOption);
    return rx.match(name).hasMatch();
}

int RemoveStaleFtpStagingFiles(const QString& folder, const QDateTime& changedBefore) {
    return FileOps::RemoveStaleFiles(folder, changedBefore, IsFtpStagingName);
}

namespace {

QString UniqueLetters() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
    return text;
}

} // namespace

FtpFileTransfer::FtpFileTransfer(FtpClient& client, const QString& queueFolder, const Clock& clock)
    : client_(client), queueFolder_(queueFolder), clock_(clock) {}

FtpFileTransfer::~FtpFileTransfer() {
    Discard();
}

int FtpFileTransfer::Start(const QString& name, std::optional<qint64> listedSize) {
    Discard();
    name_ = name;
    placed_.clear();
    listedSize_ = listedSize;
    // The first look; a failed one gives no facts, and nothing to verify by.
    if (client_.FileFacts(0, name, before_) == FCE_ERR_HALTED) return FCE_ERR_HALTED;
    beforeAtMs_ = clock_.MonotonicMs();
    const QString staging = FtpStagingName(name, UniqueLetters());
    client_.fceSetInteger(0, kFceAutoDriver, 0);
    const int result = client_.fceGetFile(0, name, staging);
    // Only a file this transfer made is ever deleted by it.
    if (result >= 0) {
        staging_ = queueFolder_ + staging;
        running_ = true;
        hold_.Take(staging_);
    }
    return result;
}

FtpFileTransfer::Step FtpFileTransfer::Drive(int& error) {
    for (int i = 0; i < kDriverCallsPerTick; ++i) {
        const int result = client_.fceDriver(0);
        if (result > 0) continue;
        running_ = false;
        if (result == 0) return Step::Complete;
        error = result;
        return Step::Failed;
    }
    return Step::Busy;
}

qint64 FtpFileTransfer::BytesSoFar() const {
    return client_.fceGetInteger(0, kFceBytesSoFar);
}

void FtpFileTransfer::Halt() {
    if (running_) client_.AbortTransfer(0);
    running_ = false;
}

FtpPlacement FtpFileTransfer::Place() {
    if (staging_.isEmpty()) return FtpPlacement::Failed;
    // Short of any size the server announced, the file was cut; past it, it
    // grew while it was read.
    const qint64 received = BytesSoFar();
    const qint64 in150 = client_.fceGetInteger(0, kFceAnnouncedSize);
    const std::optional<qint64> announced[] = {
        listedSize_, before_.size, in150 >= 0 ? std::optional<qint64>(in150) : std::nullopt};
    bool whole = QFileInfo(staging_).size() == received;
    for (const std::optional<qint64>& size : announced)
        if (size && *size != received) whole = false;
    if (!whole) {
        Discard();
        return FtpPlacement::SizeDiffers;
    }
    // An upload that pauses between bursts looks whole at any one moment:
    // only a file the same in two looks far enough apart has settled.
    FtpFileFacts after;
    if (!WaitUntil(beforeAtMs_ + kFtpSettleMs) ||
        client_.FileFacts(0, name_, after) == FCE_ERR_HALTED) {
        Discard();
        return FtpPlacement::Halted;
    }
    const bool sized = before_.size.has_value();
    const bool timed = !before_.modified.isEmpty();
    if ((sized && after.size != received) || (after.size && *after.size != received) ||
        (timed && after.modified != before_.modified)) {
        Discard();
        return FtpPlacement::Changed;
    }
    hold_.Release();
    // A file of that name in the queue is someone's: both are kept.
    const MoveOutcome moved =
        FileOps::MoveKeepingBoth(staging_, queueFolder_ + name_, &KeptDictationName);
    if (moved.result != MoveResult::Ok) {
        Discard();
        return FtpPlacement::Failed;
    }
    staging_.clear();
    placed_ = moved.path;
    // On the disk before the server copy may go: a power cut then cannot
    // leave a cut file as the only copy.
    const bool flushed = FileOps::SyncToDisk(placed_) && FileOps::SyncToDisk(queueFolder_);
    return sized && flushed ? FtpPlacement::Verified : FtpPlacement::Unverified;
}

bool FtpFileTransfer::WaitUntil(qint64 monotonicMs) const {
    // The library's pause: the interface runs, and a halt or a disconnect
    // ends it at once.
    for (qint64 now = clock_.MonotonicMs(); now < monotonicMs; now = clock_.MonotonicMs())
        if (client_.Pause(0, std::chrono::milliseconds(monotonicMs - now)) == FCE_ERR_HALTED)
            return false;
    return true;
}

void FtpFileTransfer::Discard() {
    Halt();
    hold_.Release();
    if (staging_.isEmpty()) return;
    FileOps::Remove(staging_);
    staging_.clear();
}

} // namespace velmora
