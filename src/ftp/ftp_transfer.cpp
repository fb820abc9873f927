#include "ftp/ftp_transfer.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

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

FtpFileTransfer::FtpFileTransfer(FtpClient& client, const QString& queueFolder)
    : client_(client), queueFolder_(queueFolder) {}

FtpFileTransfer::~FtpFileTransfer() {
    Discard();
}

int FtpFileTransfer::Start(const QString& name, std::optional<qint64> listedSize) {
    Discard();
    name_ = name;
    placed_.clear();
    listedSize_ = listedSize;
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
    const qint64 size = QFileInfo(staging_).size();
    bool verified = false;
    if (listedSize_) {
        // Asked again: a file still being uploaded, or a size answer that is
        // not the file's, disagrees with what arrived.
        QString entry = name_;
        const int asked = client_.fceGetList(0, 2, entry);
        if (asked == FCE_ERR_HALTED) {
            Discard();
            return FtpPlacement::Halted;
        }
        const bool askedAgain = asked > 0;
        const qint64 sizeNow = askedAgain ? FtpClient::fceFileLength(entry, 3, 7) : -1;
        if (size != *listedSize_ || BytesSoFar() != size || (askedAgain && sizeNow != size)) {
            Discard();
            return FtpPlacement::SizeDiffers;
        }
        verified = askedAgain;
    }
    hold_.Release();
    // A file of that name in the queue is someone's: both are kept.
    const MoveOutcome moved = FileOps::MoveKeepingBoth(staging_, queueFolder_ + name_);
    if (moved.result != MoveResult::Ok) {
        Discard();
        return FtpPlacement::Failed;
    }
    staging_.clear();
    placed_ = moved.path;
    return verified ? FtpPlacement::Verified : FtpPlacement::Unverified;
}

void FtpFileTransfer::Discard() {
    Halt();
    hold_.Release();
    if (staging_.isEmpty()) return;
    FileOps::Remove(staging_);
    staging_.clear();
}

} // namespace velmora
