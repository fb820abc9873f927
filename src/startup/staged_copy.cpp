/*
 * Copies a file under a temporary name in the folder of its final place, so that a caller can then
 * move it into place whole. StageCopy runs in a fixed order: read and write in blocks, set the
 * mode, flush, close, compare. The first fault is held in one DeliveryFault, which makes the later
 * steps skip their work and the partial copy go. Faults tell the reading side from the writing
 * side, since a caller may advise differently on each.
 */
#include "startup/staged_copy.h"

#include "platform/core/file_ops.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why writing into the folder failed, as the system said it.
DeliveryFault NotWritten(const QString& folder, int error) {
    if (error == ENOSPC || error == EDQUOT)
        return {FaultKind::DriveFull,
                QStringLiteral("the drive of \"%1\" is full").arg(Shown(folder)), folder};
    return {FaultKind::NotWritable,
            QStringLiteral("it could not be written into \"%1\" (%2)")
                .arg(Shown(folder), ErrorText(error)),
            folder};
}

DeliveryFault NotRead(const QString& why) {
    return {FaultKind::Unreadable, why, QString()};
}

// A write may take fewer bytes than asked: of 65536 with 40000 taken, the next turn offers the
// remaining 25536. A result of 0 sets no errno, so it is reported as ENOSPC.
bool WriteAll(int fd, const char* data, ssize_t size, int* error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QString StagedNameFor(const QString& place) {
    const QFileInfo info(place);
    // The same folder keeps the later rename within one file system; "Velmora.mdb" is staged as
    // ".Velmora.mdb.upgrade".
    return Paths::Join(info.absolutePath(),
                       QLatin1Char('.') + info.fileName() + QStringLiteral(".upgrade"));
}

mode_t ProgramMode(const QString& installed) {
    struct stat st;
    // An installed file its owner cannot execute, say 0644, does not pass its mode on; 0755 is
    // used.
    if (::stat(QFile::encodeName(installed).constData(), &st) == 0 && (st.st_mode & S_IXUSR))
        return st.st_mode & 07777;
    return 0755;
}

DeliveryFault StageCopy(const QString& delivered, const QString& staged, mode_t mode) {
    const QByteArray to = QFile::encodeName(staged);
    const QString folder = QFileInfo(staged).absolutePath();
    ::unlink(to.constData());
    const int in = ::open(QFile::encodeName(delivered).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return NotRead(QStringLiteral("it could not be read (%1)").arg(ErrorText(errno)));
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return NotRead(QStringLiteral("it is not a file that can be read"));
    }
    // O_EXCL makes this fail if the name has reappeared since the unlink, and 0600 keeps other
    // users out until the final mode is set.
    const int out =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(in);
        return NotWritten(folder, error);
    }
    DeliveryFault why;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = NotRead(QStringLiteral("it could not be read (%1)").arg(ErrorText(errno)));
            break;
        }
        if (n == 0) break;
        int error = 0;
        if (!WriteAll(out, buffer, n, &error)) {
            why = NotWritten(folder, error);
            break;
        }
    }
    ::close(in);
    // Set with fchmod because the umask does not cut it down, as it would a mode given to open.
    const mode_t given = mode == kDeliveredMode ? (st.st_mode & 07777) : mode;
    if (why.IsNone() && ::fchmod(out, given) != 0) why = NotWritten(folder, errno);
    // A drive that fills up may say so only when the data reaches it.
    if (why.IsNone() && ::fsync(out) != 0) why = NotWritten(folder, errno);
    if (::close(out) != 0 && why.IsNone()) why = NotWritten(folder, errno);
    // Reads both files again by name, so a source altered during the copy is noticed too.
    if (why.IsNone() && !FileOps::SameContent(delivered, staged))
        why = {FaultKind::NotWhole,
               QStringLiteral("it changed while it was copied, or its copy in \"%1\" does not "
                              "read back the same")
                   .arg(Shown(folder)),
               QString()};
    if (!why.IsNone()) ::unlink(to.constData());
    return why;
}

} // namespace velmora
