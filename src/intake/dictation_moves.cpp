#include "dictation_moves.h"

#include <QFile>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qint64 kStillWritingMs = 2000;

qint64 AgeMs(const struct stat& st) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (qint64(now.tv_sec) - st.st_mtim.tv_sec) * 1000 +
           (qint64(now.tv_nsec) - st.st_mtim.tv_nsec) / 1000000;
}

} // namespace

bool SetAttributesNormal(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mode & S_IWUSR) return true;
    return ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool IsHeldForMove(const QString& path) {
    // The in-use test's lock and age rules, but not its write-permission
    // rule: a read-only dictation can be renamed, only a held one cannot.
    // The "Bypass" setting is about opening files and does not apply.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;
    bool held = false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || AgeMs(st) < kStillWritingMs) {
        held = true;
    } else {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // Any lock of another open file (this program's player included)
        // would refuse a write lock.
        held = ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
    }
    ::close(fd);
    return held;
}

} // namespace velmora
