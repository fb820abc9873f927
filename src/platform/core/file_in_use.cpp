#include "platform/core/file_in_use.h"

#include "platform/core/clock.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/open_writers.h"
#include "platform/core/pause.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velmora {

namespace {

bool LockWhole(int fd, short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Only the owner may take a lease, or a process with CAP_LEASE (root's).
bool MayLease(const struct stat& st) {
    if (st.st_uid == ::geteuid()) return true;
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    return ::syscall(SYS_capget, &header, caps) == 0 &&
           (caps[CAP_LEASE / 32].effective & (1u << (CAP_LEASE % 32))) != 0;
}

// Whether a lease tells who has the file open: the kernel grants one
// knowing only its own opens, and of a share's file only those through the
// same mount (other mounts, other computers' workstations, hold it unseen).
// Asked only on this computer's own file systems.
bool LeaseAnswers(int fd, const QString& path, const struct stat& st) {
    return MayLease(st) && IsOnThisComputersFileSystem(fd, path);
}

bool AloneHere(int fd, const QString& path, const struct stat& st) {
    return LeaseAnswers(fd, path, st) && IsOpenedByNobodyElse(fd);
}

// Read-only, as a lease asks; never blocked by another holder's write
// lease. The refusal asks the holder to let go, and another workstation's
// look on this computer lets go at once: asked again for a moment before
// the file counts as held (else that look made a free dictation refuse its
// rename).
int OpenForReading(const QString& path) {
    constexpr int kLeaseLetGoMs = 50;
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    for (int pauseUs = 100;; pauseUs = std::min(pauseUs * 2, 5000)) {
        const int fd =
            ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 || errno != EWOULDBLOCK) return fd;
        if (!waited.isValid())
            waited.start();
        else if (waited.elapsed() >= kLeaseLetGoMs)
            return -1;
        ::usleep(useconds_t(pauseUs));
    }
}

// A hold's lock of the whole file as a BSD lock too: a share that passes
// locks on to its server (bindfs with lock forwarding, standing for NFS's
// lock service) takes every record lock made through one mount as its own
// daemon's, so that another opener's close there lets them all go; a BSD
// lock stays with its own open file. False only where another holds one; a
// file system without them answers nothing.
bool TakeBsdLock(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

// Whether another open file holds a BSD lock on the file: asked with an
// exclusive one, let go at once.
bool BsdLockedElsewhere(int fd) {
    if (!TakeBsdLock(fd, LOCK_EX)) return true;
    ::flock(fd, LOCK_UN);
    return false;
}

// Whether a lock of any other open file than `fd`'s own lies on the file.
bool LockedElsewhere(int fd) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Any lock of another open file (this program's player included) would
    // refuse a write lock; one of fd's own open file does not.
    return ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

bool HeldForMove(const QString& path, bool stillWritingCounts, AgeLook* age = nullptr) {
    const int fd = OpenForReading(path);
    if (fd < 0) return true;
    bool held = false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (stillWritingCounts && ChangedLately(fd, path, st, age))) {
        held = true;
    } else if (!AloneHere(fd, path, st)) {
        // A granted write lease says no other descriptor, so no lock and no
        // writer, exists; asked first, it is the one question for most files.
        held = LockedElsewhere(fd) || BsdLockedElsewhere(fd);
        // A writer without a lock, as a recorder pausing between bursts.
        if (!held && stillWritingCounts)
            held = IsOpenForWritingElsewhere(fd, st, LeaseAnswers(fd, path, st));
    }
    ::close(fd);
    return held;
}

FileWitness WitnessOf(const struct stat& st) {
    FileWitness w;
    w.device = quint64(st.st_dev);
    w.inode = quint64(st.st_ino);
    w.size = qint64(st.st_size);
    w.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    w.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    w.mode = quint32(st.st_mode);
    return w;
}

} // namespace

bool IsFileInUse(const QString& path, const QString& fileInUseTestMode) {
    return LookIfFileInUse(path, fileInUseTestMode).inUse;
}

InUseLook LookIfFileInUse(const QString& path, const QString& fileInUseTestMode) {
    InUseLook look;
    if (fileInUseTestMode == QLatin1String("Bypass")) {
        look.inUse = false;
        return look;
    }
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == EROFS || errno == EACCES || errno == EPERM)
            look.refused = {InUseRefusal::Open, errno};
        return look;
    }
    bool taken = false;
    AgeLook age;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        taken = true;
    } else {
        look.seen = WitnessOf(st);
        taken = (st.st_mode & 0222) == 0;
        if (taken) look.refused = {InUseRefusal::Mode, EACCES};
        if (!taken && ChangedLately(fd, path, st, &age)) {
            taken = true;
            look.secondLookAtNs = age.secondLookAtNs;
        }
    }
    // A write lease is granted only while no other descriptor has the file
    // open, so nobody can hold a lock on it either: the lock test is then
    // not needed.
    const bool mayLease = LeaseAnswers(fd, path, st);
    const bool alone = !taken && mayLease && IsOpenedByNobodyElse(fd);
    if (!taken && !alone) {
        if (!LockWhole(fd, F_WRLCK))
            taken = true;
        else
            LockWhole(fd, F_UNLCK);
        if (!taken) taken = BsdLockedElsewhere(fd);
    }
    // Where no lease can be taken, the open files of the other processes
    // answer, asked while this descriptor is open: no second open of a file
    // on a share.
    if (!taken && !alone && !mayLease) taken = IsOpenForWritingElsewhere(fd, st, false);
    if (::close(fd) != 0) {
        // A share that takes an open for writing and fails its close
        // (rclone without its cache): every file would count as taken.
        if (!taken) look.refused = {InUseRefusal::Close, errno};
        taken = true;
    }
    if (!taken && !alone && mayLease) {
        // Somebody else has it open. Asked with a read-only descriptor of
        // its own: the lease counts the one above as a writer.
        const int reader = OpenForReading(path);
        struct stat now;
        taken = reader < 0 || ::fstat(reader, &now) != 0 ||
                IsOpenForWritingElsewhere(reader, now, true);
        if (reader >= 0) ::close(reader);
    }
    look.inUse = taken;
    look.lasting = !taken && age.lasting;
    return look;
}

bool StillFreeAsSeen(const QString& path, const FileWitness& seen) {
    if (seen.size < 0) return false;
    const int fd = OpenForReading(path);
    if (fd < 0) return false;
    struct stat st;
    bool free = ::fstat(fd, &st) == 0 && WitnessOf(st) == seen;
    // A file nobody else has open is held and written by nobody; else the
    // locks, and the writers, as the whole test asks them.
    if (free && !AloneHere(fd, path, st)) {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        free = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK &&
               !BsdLockedElsewhere(fd) &&
               !IsOpenForWritingElsewhere(fd, st, LeaseAnswers(fd, path, st));
    }
    ::close(fd);
    return free;
}

bool IsHeldForMove(const QString& path) {
    // The in-use test's lock and age rules, but not its write-permission
    // rule: a read-only dictation can be renamed, only a held one cannot.
    // The "Bypass" setting is about opening files and does not apply.
    return HeldForMove(path, true);
}

bool IsHeldForMove(const QString& path, const FileHold& own) {
    struct stat atPath, held;
    if (!own.IsHeld() || ::stat(QFile::encodeName(path).constData(), &atPath) != 0 ||
        ::fstat(own.fd_, &held) != 0 || atPath.st_dev != held.st_dev ||
        atPath.st_ino != held.st_ino)
        return IsHeldForMove(path);
    // Asked through the hold's own open file: its lock is no other's. No
    // lease is asked on it (one left there would hold every other open of
    // the file), so the open files of the other processes answer for
    // writers without a lock.
    return !S_ISREG(held.st_mode) || ChangedLately(own.fd_, path, held) || own.LockedElsewhere() ||
           IsOpenForWritingElsewhere(own.fd_, held, false);
}

bool IsHeldForMove(const QString& path, qint64* secondLookAtNs) {
    AgeLook age;
    const bool held = HeldForMove(path, true, &age);
    if (secondLookAtNs) *secondLookAtNs = held ? age.secondLookAtNs : 0;
    return held;
}

bool SecondLooks::Note(qint64 secondLookAtNs) {
    if (secondLookAtNs <= 0) return false;
    dueNs_ = std::max(dueNs_, secondLookAtNs);
    ++count_;
    return true;
}

double SecondLooks::SecondsLeft() const {
    if (count_ == 0) return 0;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 leftNs = dueNs_ - (qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    // Whole milliseconds, one more: the pauses count milliseconds, and a look
    // a moment early would not settle the file.
    return leftNs > 0 ? double(leftNs / 1'000'000 + 2) / 1000.0 : 0.0;
}

void SecondLooks::Wait(const std::function<bool()>& stop) const {
    // The looks were timed by the monotonic clock itself, not a clock a test
    // may move.
    const double seconds = SecondsLeft();
    if (seconds > 0) PauseSeconds(SystemClock(), seconds, stop);
}

QString LockHolderOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    // A lock's line: "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the
    // device's numbers in hex; waiting requests carry "->" and are no holders.
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(quint64(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return QString();
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.contains("->")) continue;
        const QStringList fields =
            QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 6 || fields[5].compare(file, Qt::CaseInsensitive) != 0) continue;
        const qint64 pid = fields[4].toLongLong();
        if (pid <= 0 || pid == ::getpid()) continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                 : QString();
        return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                              : QStringLiteral("%1 (process %2)").arg(name).arg(pid);
    }
    return QString();
}

bool IsLockedForMove(const QString& path) {
    return HeldForMove(path, false);
}

FileHold::FileHold(FileHold&& other) noexcept
    : fd_(other.fd_), readOnly_(other.readOnly_), device_(other.device_),
      path_(std::move(other.path_)) {
    other.fd_ = -1;
    other.device_ = 0;
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        readOnly_ = other.readOnly_;
        device_ = other.device_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.device_ = 0;
    }
    return *this;
}

bool FileHold::Take(const QString& path) {
    Release();
    const QByteArray native = QFile::encodeName(path);
    // Test and take in one step: a write lock is granted only while nobody
    // else holds the file, and turning it into a read lock never lets go.
    // Two workstations that both found the file free cannot both hold it.
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    bool locked = fd >= 0 && TakeBsdLock(fd, LOCK_EX) && LockWhole(fd, F_WRLCK) &&
                  LockWhole(fd, F_RDLCK) && TakeBsdLock(fd, LOCK_SH);
    readOnly_ = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A file this user may only read (a disc, a read-only dictation)
        // can only be shared.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        locked = fd >= 0 && LockWhole(fd, F_RDLCK) && TakeBsdLock(fd, LOCK_SH);
        readOnly_ = true;
    }
    if (!locked) {
        if (fd >= 0) {
            LockWhole(fd, F_UNLCK);
            ::close(fd);
        }
        return false;
    }
    fd_ = fd;
    path_ = path;
    struct stat st;
    device_ = ::fstat(fd, &st) == 0 ? quint64(st.st_dev) : 0;
    return true;
}

void FileHold::Follow(const QString& path) {
    if (fd_ < 0) return;
    path_ = path;
    // A share may keep the file under its new name as another file of its
    // own (sshfs and bindfs, where a link and an unlink rename it), and its
    // locks stay with the old one: the hold is taken again under the new
    // name before the old one goes. Shared locks: our own old one, where
    // the file is the same, does not refuse them.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    if (!LockWhole(fd, F_RDLCK) || !TakeBsdLock(fd, LOCK_SH)) {
        LockWhole(fd, F_UNLCK);
        ::close(fd);
        return;
    }
    LockWhole(fd_, F_UNLCK);
    ::close(fd_);
    fd_ = fd;
    struct stat st;
    if (::fstat(fd, &st) == 0) device_ = quint64(st.st_dev);
}

bool FileHold::LockedElsewhere() const {
    // Asked by raising the hold's own lock and lowering it again (one step
    // each way, never let go), where the hold may write: a share that passes
    // locks on through a daemon of libfuse's answers a question for a lock
    // from its own list, which keeps the locks of open files closed since.
    if (readOnly_) return velmora::LockedElsewhere(fd_);
    if (!LockWhole(fd_, F_WRLCK)) return true;
    LockWhole(fd_, F_RDLCK);
    return false;
}

void FileHold::Release() {
    if (fd_ >= 0) {
        // Let go of before the close: such a share never hears of an open
        // file's locks ending with it.
        LockWhole(fd_, F_UNLCK);
        ::close(fd_);
        fd_ = -1;
    }
    device_ = 0;
    path_.clear();
}

} // namespace velmora
