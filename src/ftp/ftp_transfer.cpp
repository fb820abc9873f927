#include "ftp/ftp_transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "ftp/ftp_look_stamps.h"
#include "ftp/ftp_placed_memory.h"
#include "intake/dictation_moves.h"
#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/ftp/ftp_client.h"

namespace velmora {

QString FtpStagingFolder(const QString& queueFolder) {
    QString folder = queueFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder + QStringLiteral(".staging");
}

QString FtpStagingName(const QString& name, const QString& unique) {
    const QString tail = QStringLiteral(".part-") + unique;
    QString kept = name;
    while (!kept.isEmpty() && QFile::encodeName(kept + tail).size() > 255)
        kept.chop(1);
    return kept + tail;
}

bool IsFtpStagingName(const QString& name) {
    static const QRegularExpression rx(
        QRegularExpression::anchoredPattern(QStringLiteral(".*\\.part-[a-z0-9]{6}")),
        QRegularExpression::DotMatchesEverythingOption);
    return rx.match(name).hasMatch();
}

int RemoveStaleFtpStagingFiles(const QString& queueFolder, const QDateTime& changedBefore) {
    return FileOps::RemoveStaleFiles(FtpStagingFolder(queueFolder), changedBefore,
                                     IsFtpStagingName);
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

FtpFileTransfer::FtpFileTransfer(FtpClient& client, const QString& queueFolder, const Clock& clock,
                                 std::chrono::milliseconds settleWindow)
    : client_(client), queueFolder_(queueFolder), clock_(clock), settleWindow_(settleWindow) {}

FtpFileTransfer::~FtpFileTransfer() {
    Discard();
}

bool HasFineTime(const FtpFileFacts& facts) {
    return !facts.modified.isEmpty() || facts.listed.startsWith(QLatin1String("modify="));
}

FtpPlacement CompareLooks(const FtpFileFacts& before, const FtpFileFacts& after,
                          std::optional<qint64> expected) {
    if (before.Found() && !after.Found()) return FtpPlacement::Gone;
    const auto differ = [](const QString& a, const QString& b) {
        // A listing's times of two kinds say nothing of each other.
        return !a.isEmpty() && !b.isEmpty() && a.section(u'=', 0, 0) == b.section(u'=', 0, 0) &&
               a != b;
    };
    if ((before.size && after.size != before.size) ||
        (expected && after.size && *after.size != *expected) ||
        (!before.modified.isEmpty() && after.modified != before.modified) ||
        differ(before.listed, after.listed))
        return FtpPlacement::Changed;
    return FtpPlacement::Verified;
}

FtpLook FirstLookOf(const FtpLook& taken, const std::optional<FtpLook>& listed) {
    if (listed && listed->facts.Found() && !HasFineTime(taken.facts) &&
        CompareLooks(listed->facts, taken.facts, std::nullopt) == FtpPlacement::Verified)
        return *listed;
    FtpLook look = taken;
    look.doubtful = taken.doubtful || !StampBelievable(taken.facts);
    // MDTM's time at odds with the listing's, the file otherwise the same:
    // one of them is not the file's (a server answering one time for all).
    if (listed &&
        CompareLooks(listed->facts, taken.facts, std::nullopt) == FtpPlacement::Verified &&
        !TimesAgree(taken.facts.modified, listed->facts.listed))
        look.doubtful = true;
    return look;
}

FtpPlacement FtpFileTransfer::Prepare(const QString& name, std::optional<qint64> listedSize,
                                      std::optional<FtpLook> firstLook, bool waitForWindow) {
    Discard();
    name_ = name;
    placed_.clear();
    proven_ = false;
    digest_.clear();
    heldAgainstBefore_ = false;
    after_ = FtpFileFacts();
    listedSize_ = listedSize;
    // The queue's one wait comes first, so that a file whose window passes
    // meanwhile is looked at again after it, before its bytes.
    if (!WaitUntil(bytesFromMs_)) return FtpPlacement::Halted;
    const FtpPlacement looked = PrepareLooks(firstLook, waitForWindow);
    if (looked != FtpPlacement::Verified) return looked;
    // A stamp proves nothing of its own unit: any write after the look
    // within it keeps the stamp. So the look the bytes are held against
    // comes more than a unit before them: the server's grain for a time to
    // the second, LIST's minute.
    if (!WaitUntil(ProvesFromMs(reference_, *grain_))) return FtpPlacement::Halted;
    return FtpPlacement::Verified;
}

qint64 FtpFileTransfer::ProvesFromMs(const FtpLook& look, const FtpStampGrain& grain) {
    // A stamp that cannot be the file's time proves nothing however old (a
    // listing's look is not marked so: its stamp is asked here).
    if (look.doubtful || !StampBelievable(look.facts)) return look.atMs;
    const qint64 unit = StampUnitMs(look.facts, grain.FineUnitMs());
    return unit > 0 ? look.atMs + unit + 1 : look.atMs;
}

qint64 FtpFileTransfer::WindowEndMs() const {
    return qMax(first_.atMs, windowFromMs_) + settleWindow_.count();
}

FtpPlacement FtpFileTransfer::PrepareLooks(std::optional<FtpLook> firstLook, bool waitForWindow) {
    const QString& name = name_;
    if (firstLook) {
        first_ = *firstLook;
    } else {
        // A failed look gives no facts, and nothing to verify by.
        first_ = FtpLook();
        if (client_.FileFacts(0, name, first_.facts) == FCE_ERR_HALTED) return FtpPlacement::Halted;
        first_.atMs = clock_.MonotonicMs();
    }
    grain_->Note(first_.facts);
    if (!StampBelievable(first_.facts)) first_.doubtful = true;
    reference_ = last_ = first_;
    const FtpFileFacts& known = first_.facts;
    if (!known.Found()) return FtpPlacement::Verified;
    if (waitForWindow && !WaitUntil(first_.atMs + settleWindow_.count()))
        return FtpPlacement::Halted;
    // Within the window: the look after the download is held against the
    // first, the look where the window starts.
    if (SettleLeftMs() > 0) return FtpPlacement::Verified;
    // The window has passed: the second look now, before any byte.
    FtpLook second;
    const int looked = client_.FileFacts(0, name, second.facts, known.listed);
    second.atMs = clock_.MonotonicMs();
    if (looked == FCE_ERR_HALTED) return FtpPlacement::Halted;
    // A look that failed leaves the check to the look after the transfer.
    if (looked < 0) return FtpPlacement::Verified;
    grain_->Note(second.facts);
    second.doubtful = !StampBelievable(second.facts);
    last_ = second;
    const FtpPlacement compared = CompareLooks(known, second.facts, std::nullopt);
    // A file changed since: its next first look is this one, on its own.
    if (compared != FtpPlacement::Verified) return compared;
    second.doubtful =
        second.doubtful || first_.doubtful || !TimesAgree(second.facts.modified, known.listed);
    // Settled: the look after the download is held against this one, where
    // the two agree at its precision (MDTM's second against a LIST line's
    // minute shows nothing of the seconds between them). Where both gave
    // the same stamp, nothing was written since a unit after the first:
    // the stamp stands from the first.
    if (HasFineTime(known) || !HasFineTime(second.facts)) {
        reference_ = second;
        const bool sameStamp = !known.modified.isEmpty()
                                   ? known.modified == second.facts.modified
                                   : !known.listed.isEmpty() &&
                                         known.listed == second.facts.listed &&
                                         (second.facts.modified.isEmpty() ||
                                          TimesAgree(second.facts.modified, known.listed));
        if (sameStamp) reference_.atMs = first_.atMs;
    }
    return FtpPlacement::Verified;
}

bool FtpFileTransfer::MakeStagingFolder(QString& folder) const {
    folder = FtpStagingFolder(queueFolder_);
    struct stat st;
    const QByteArray native = QFile::encodeName(folder);
    if (::lstat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        // Someone's file under the folder's name: kept, beside it.
        if (!S_ISREG(st.st_mode)) return false;
        MoveResult moved = MoveResult::TargetExists;
        for (int n = 1; n <= 999 && moved == MoveResult::TargetExists; ++n)
            moved = FileOps::MoveNoReplace(
                folder, queueFolder_ + FileOps::NumberedName(QFileInfo(folder).fileName(), n));
        if (moved != MoveResult::Ok) return false;
    }
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

int FtpFileTransfer::Fetch() {
    // No more bytes than the least size announced: anything past it is not
    // the file that was looked at.
    limit_.reset();
    for (const std::optional<qint64>& size :
         {listedSize_, first_.facts.size, reference_.facts.size})
        if (size && (!limit_ || *size < *limit_)) limit_ = size;
    QString folder;
    if (!MakeStagingFolder(folder)) return FCE_ERR_LOCAL_DIR;
    const QString staging = FtpStagingName(name_, UniqueLetters());
    client_.fceSetInteger(0, kFceAutoDriver, 0);
    client_.SetDownloadLimit(0, limit_ ? *limit_ : -1);
    fetchAtMs_ = clock_.MonotonicMs();
    const int result = client_.fceGetFile(0, name_, QFileInfo(folder).fileName() + u'/' + staging);
    // Only a file this transfer made is ever deleted by it.
    if (result >= 0) {
        staging_ = folder + u'/' + staging;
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

qint64 FtpFileTransfer::SettleLeftMs() const {
    return qMax<qint64>(0, WindowEndMs() - clock_.MonotonicMs());
}

bool FtpFileTransfer::ArrivedWhole() const {
    if (staging_.isEmpty()) return false;
    // Short of any size the server announced, the file was cut (past it the
    // library stopped it).
    const qint64 received = BytesSoFar();
    const qint64 in150 = client_.fceGetInteger(0, kFceAnnouncedSize);
    const std::optional<qint64> announced[] = {
        listedSize_, first_.facts.size, reference_.facts.size,
        in150 >= 0 ? std::optional<qint64>(in150) : std::nullopt};
    bool whole = QFileInfo(staging_).size() == received;
    for (const std::optional<qint64>& size : announced)
        if (size && *size != received) whole = false;
    return whole;
}

FtpPlacement FtpFileTransfer::LookAgain(std::optional<qint64> received) {
    FtpFileFacts after;
    // The listing's line is read again only where it holds the reference's
    // time: MDTM's, where the reference has it, is as fine as any.
    const QString listedLike =
        reference_.facts.modified.isEmpty() ? reference_.facts.listed : QString();
    const int looked = client_.FileFacts(0, name_, after, listedLike);
    if (looked == FCE_ERR_HALTED) return FtpPlacement::Halted;
    if (looked == FCE_ERR_CLOSED) return FtpPlacement::Closed;
    if (looked < 0) return FtpPlacement::LookFailed;
    grain_->Note(after);
    after_ = after;
    // Proof: the reference's stamp, believable, shown again, the reference
    // more than a unit of it before the bytes (a look finer than the
    // reference is held against it at the reference's unit: a write after
    // the bytes shows there).
    const FtpFileFacts& ref = reference_.facts;
    const qint64 unit = StampUnitMs(ref, grain_->FineUnitMs());
    const bool shownAgain =
        !ref.modified.isEmpty()
            ? !after.modified.isEmpty()
            : !ref.listed.isEmpty() && !after.listed.isEmpty() &&
                  after.listed.section(u'=', 0, 0) == ref.listed.section(u'=', 0, 0);
    proven_ = unit > 0 && shownAgain && !reference_.doubtful && StampBelievable(after) &&
              fetchAtMs_ - reference_.atMs > unit;
    // The bytes received are compared too: with an unanswered first look
    // they are all that tells a file grown since.
    return CompareLooks(reference_.facts, after, received ? received : limit_);
}

FtpPlacement FtpFileTransfer::Place() {
    if (staging_.isEmpty()) return FtpPlacement::Failed;
    if (!ArrivedWhole()) {
        Discard();
        return FtpPlacement::SizeDiffers;
    }
    const qint64 received = BytesSoFar();
    if (const FtpPlacement before = HoldAgainstPlacedBefore(); before != FtpPlacement::Verified)
        return before;
    // An upload that pauses between bursts looks whole at any one moment:
    // only a file the same in two looks a window apart has settled.
    if (!WaitUntil(WindowEndMs())) {
        Discard();
        return FtpPlacement::Halted;
    }
    const FtpPlacement looked = LookAgain(received);
    if (looked != FtpPlacement::Verified) {
        Discard();
        return looked;
    }
    // On the disk before it is placed and the server copy may go: a power
    // cut then cannot leave a cut file as the only copy. Its digest is read
    // first, beside the interface as the flush: bytes placed before need
    // neither the flush nor a place.
    bool flushed = false;
    const QString staging = staging_;
    // Taken above where bytes placed before were to be held against them.
    const bool wanted = digestWanted_ && placedBefore_.isEmpty();
    QByteArray digest = digest_;
    const bool ran = RunBesideInterface(
        client_,
        [&] {
            if (wanted) digest = FtpPlacedDigest(staging);
            return FileOps::SyncToDisk(staging);
        },
        flushed);
    if (!ran) {
        Discard();
        return FtpPlacement::Halted;
    }
    digest_ = digest;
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
    // The folder too (its flush may wait for the disk's journal); a stop
    // asked for meanwhile leaves a placed file unverified.
    bool folderFlushed = false;
    if (!FlushOffThread(queueFolder_, folderFlushed)) folderFlushed = false;
    flushed = flushed && folderFlushed;
    return reference_.facts.size && flushed && proven_ ? FtpPlacement::Verified
                                                       : FtpPlacement::Unverified;
}

FtpPlacement FtpFileTransfer::HoldAgainstPlacedBefore() {
    if (placedBefore_.isEmpty() || heldAgainstBefore_) return FtpPlacement::Verified;
    if (staging_.isEmpty()) return FtpPlacement::Failed;
    heldAgainstBefore_ = true;
    // The bytes placed before need no window (they are not placed again):
    // only whether the server copy holds them still, for its delete.
    QByteArray digest;
    const QString staging = staging_;
    bool read = false;
    if (!RunBesideInterface(
            client_,
            [&] {
                digest = FtpPlacedDigest(staging);
                return true;
            },
            read)) {
        Discard();
        return FtpPlacement::Halted;
    }
    digest_ = digest;
    if (digest != placedBefore_) return FtpPlacement::Verified;
    const FtpPlacement looked = LookAgain(BytesSoFar());
    Discard();
    if (looked == FtpPlacement::Halted) return looked;
    proven_ = proven_ && looked == FtpPlacement::Verified;
    return FtpPlacement::PlacedBefore;
}

FtpPlacement FtpFileTransfer::AfterOverrun() {
    running_ = false;
    const FtpPlacement looked = LookAgain(std::nullopt);
    Discard();
    return looked == FtpPlacement::Verified ? FtpPlacement::TooLong : looked;
}

bool FtpFileTransfer::FlushOffThread(const QString& path, bool& flushed) {
    // A large file takes most of a second to reach the disk: the interface
    // runs meanwhile, as in any wait of the session.
    return RunBesideInterface(
        client_, [path] { return FileOps::SyncToDisk(path); }, flushed);
}

bool RunBesideInterface(FtpClient& client, const std::function<bool()>& work, bool& result) {
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    std::thread worker([&] {
        ok = work();
        done = true;
    });
    bool ended = false;
    while (!done.load()) {
        // Once a stop has ended the library's pause (or the library is
        // gone), the interface still runs until the work returns.
        const int paused = ended ? FCE_ERR_HALTED : client.Pause(0, std::chrono::milliseconds(5));
        if (paused == FCE_ERR_HALTED) ended = true;
        if (paused < 0) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    worker.join();
    result = ok.load();
    return !ended;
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
