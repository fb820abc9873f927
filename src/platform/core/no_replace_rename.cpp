#include "platform/core/no_replace_rename.h"

#include "platform/core/file_system_clock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

// Whether a second name made in the folder could stay there beside the
// first, neither of them allowed to go: a folder that keeps users from
// removing each other's files (the sticky bit, as the share shows it), or one
// whose share did not let a file of this program's own go.
bool NamesMayStay(const QString& folder) {
    struct stat dir;
    return OwnFilesStayIn(folder) ||
           (::stat(Native(folder).constData(), &dir) == 0 && (dir.st_mode & S_ISVTX));
}

} // namespace

int RenameOnFileSystem(const QString& from, const QString& to, bool replace) {
    const QByteArray f = Native(from), t = Native(to);
    if (replace) return ::rename(f.constData(), t.constData());
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    // The file system cannot refuse a replacing rename: a hard link does the
    // same where links exist, once the old name is gone. Where the share may
    // let the link be made and refuse the removal of both names (another
    // user's file in a sticky folder; a server that lets users add files but
    // not delete them), the rename is made in one step, which the share makes
    // whole or refuses whole, once the share itself answers that the target
    // is not there.
    if (NamesMayStay(FolderOf(from)) ||
        (FolderOf(to) != FolderOf(from) && NamesMayStay(FolderOf(to)))) {
        struct stat there;
        if (::fstatat(AT_FDCWD, t.constData(), &there, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC) ==
            0) {
            errno = EEXIST;
            return -1;
        }
        if (errno != ENOENT) return -1;
        return ::rename(f.constData(), t.constData());
    }
    // Elsewhere a removal refused all the same has the link taken back, so
    // that the file keeps one name.
    if (::link(f.constData(), t.constData()) == 0) {
        if (::unlink(f.constData()) == 0) return 0;
        const int error = errno;
        struct stat old, made;
        // Only a name that is still the link just made goes again.
        if (::lstat(f.constData(), &old) == 0 && ::lstat(t.constData(), &made) == 0 &&
            old.st_size == made.st_size && old.st_mtim.tv_sec == made.st_mtim.tv_sec &&
            old.st_mtim.tv_nsec == made.st_mtim.tv_nsec)
            ::unlink(t.constData());
        errno = error == EEXIST ? EACCES : error;
        return -1;
    }
    if (errno == EEXIST) return -1;
    struct stat st;
    if (::lstat(t.constData(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(f.constData(), t.constData());
}

} // namespace velmora
