#include "settings/database_hold.h"

#include "platform/core/file_ops.h"
#include "platform/core/open_writers.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// SQLite's lock bytes (os_unix.c): a writer locks the one after the
// pending byte before its first change.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A rollback journal or write-ahead log with content beside the database:
// changes its bytes lack, which SQLite would apply to whatever file takes its
// name. Only the names are looked at: an open of the database itself would
// break the hold's own lease.
QString SideFileWithContent(const QString& database) {
    for (const QString& side : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        struct stat st;
        const QString file = database + side;
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_size > 0) return file;
    }
    return QString();
}

} // namespace

DatabaseHold::DatabaseHold(const QString& path) : path_(path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0 || ::fstat(fd_, &st_) != 0) return;
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kReservedByte;
    fl.l_len = 1;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        state_ = State::BeingWritten;
        return;
    }
    // No lease may stay: this program's own connections open the file next.
    state_ = OpenElsewhere(false) ? State::OpenElsewhere : State::Held;
}

DatabaseHold::~DatabaseHold() {
    if (fd_ >= 0) ::close(fd_);
}

bool DatabaseHold::OpenElsewhere(bool keepLease) {
    switch (TakeWriteLease(fd_)) {
    case WriteLease::Granted:
        if (!keepLease) EndLease(fd_);
        return false;
    case WriteLease::OpenElsewhere:
        return true;
    case WriteLease::CannotAsk:
        break;
    }
    // Another owner's file, or no leases here: the open files of the other
    // processes answer. A reader alone cannot commit anything.
    const bool open = IsOpenForWritingElsewhere(fd_, st_, true);
    EndLease(fd_); // the test may leave a read lease
    return open;
}

DatabaseHold::Replaced DatabaseHold::ReplaceWith(const QString& replacement) {
    if (!IsHeld()) return Replaced::Failed;
    struct stat now;
    if (::stat(QFile::encodeName(path_).constData(), &now) != 0 || !SameFile(now, st_))
        return Replaced::Changed;
    if (OpenElsewhere(true)) return Replaced::OpenElsewhere;
    // Nobody can begin to write now: a writer in rollback mode waits for the
    // hold's lock, one in WAL mode must open the file first.
    journal_ = SideFileWithContent(path_);
    if (!journal_.isEmpty()) {
        EndLease(fd_);
        return Replaced::Journal;
    }
    const MoveResult moved = FileOps::MoveReplacing(replacement, path_);
    EndLease(fd_);
    return moved == MoveResult::Ok ? Replaced::Yes : Replaced::Failed;
}

} // namespace velmora
