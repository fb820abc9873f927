#include "platform/core/file_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

int Unlink(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData());
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

int Rename(const QString& from, const QString& to, bool replace) {
    const QByteArray f = Native(from), t = Native(to);
    if (replace) return ::rename(f.constData(), t.constData());
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    // The file system cannot refuse a replacing rename: a hard link does the
    // same where links exist.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return 0;
    }
    if (errno == EEXIST) return -1;
    struct stat st;
    if (::lstat(t.constData(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(f.constData(), t.constData());
}

QString FolderOf(const QString& path) {
    int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

QString NameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies the source into a new dot-temp file beside the target; returns its
// path, or an empty text on failure (nothing left behind).
QString CopyToTemp(const QString& from, const QString& to) {
    int in = ::open(Native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return QString();
    QByteArray tmpl =
        Native(FolderOf(to) + QStringLiteral("/.") + NameOf(to) + QStringLiteral(".XXXXXX"));
    int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return QString();
    }
    bool ok = true;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!WriteAll(out, buf, n)) {
            ok = false;
            break;
        }
    }
    struct stat st;
    if (ok && ::fstat(in, &st) == 0) ::fchmod(out, st.st_mode & 07777);
    if (ok && ::fsync(out) != 0) ok = false;
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) {
        ::unlink(tmpl.constData());
        return QString();
    }
    return QFile::decodeName(tmpl);
}

MoveResult Move(const QString& from, const QString& to, bool replace) {
    struct stat st;
    if (::lstat(Native(from).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return MoveResult::SourceMissing;
    const QString folder = FolderOf(to);
    const QString variant = FileOps::FindCaseVariant(folder, NameOf(to));
    const bool sameFile =
        variant.isEmpty() ? false
                          : QFileInfo(from).canonicalFilePath() ==
                                QFileInfo(folder + QLatin1Char('/') + variant).canonicalFilePath();
    if (!replace && !variant.isEmpty() && !sameFile) return MoveResult::TargetExists;

    if (Rename(from, to, replace) == 0) {
        // Replacing "a.wav" with "A.WAV" leaves one file, as on Windows.
        if (replace && !variant.isEmpty() && !sameFile && variant != NameOf(to))
            ::unlink(Native(folder + QLatin1Char('/') + variant).constData());
        return MoveResult::Ok;
    }
    if (errno == EEXIST) return MoveResult::TargetExists;
    if (errno != EXDEV) return MoveResult::Failed;

    // Across file systems: copy, sync, rename into place, then delete the source.
    const QString tmp = CopyToTemp(from, to);
    if (tmp.isEmpty()) return MoveResult::Failed;
    if (Rename(tmp, to, replace) != 0) {
        const int err = errno;
        ::unlink(Native(tmp).constData());
        return err == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    }
    if (Unlink(from) != 0) {
        // The source cannot go. Without replacing, take the copy back so that
        // one file remains; a replaced target is gone already, so the copy
        // stays and the source is kept as well.
        if (!replace) ::unlink(Native(to).constData());
        return MoveResult::Failed;
    }
    return MoveResult::Ok;
}

QRegularExpression WildcardRegex(const QString& pattern) {
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    for (QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

bool IsMatchAll(const QString& pattern) {
    return pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*");
}

void SortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

} // namespace

bool FileOps::MatchesPattern(const QString& name, const QString& pattern) {
    if (IsMatchAll(pattern)) return true;
    return WildcardRegex(pattern).match(name).hasMatch();
}

bool FileOps::HasExtension(const QString& name, const QString& ext) {
    QString e = ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
    return name.size() > e.size() && name.endsWith(e, Qt::CaseInsensitive);
}

QStringList FileOps::ListFiles(const QString& folder, const QString& pattern, bool* ok) {
    QDir dir(folder);
    if (!dir.exists()) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    QStringList names = dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    QStringList out;
    out.reserve(names.size());
    const bool all = IsMatchAll(pattern);
    const QRegularExpression rx = all ? QRegularExpression() : WildcardRegex(pattern);
    for (const QString& n : names) {
        if (n.startsWith(QLatin1Char('.'))) continue;
        if (all || rx.match(n).hasMatch()) out.append(n);
    }
    SortNames(out);
    return out;
}

QStringList FileOps::ListFolders(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    names.removeIf([](const QString& n) { return n.startsWith(QLatin1Char('.')); });
    SortNames(names);
    return names;
}

bool FileOps::IsFile(const QString& path) {
    struct stat st;
    return ::lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileOps::IsFolder(const QString& path) {
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString FileOps::FindCaseVariant(const QString& folder, const QString& name) {
    if (QFileInfo::exists(folder + QLatin1Char('/') + name)) return name;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return QString();
}

bool FileOps::ExistsAnyCase(const QString& path) {
    return !FindCaseVariant(FolderOf(path), NameOf(path)).isEmpty();
}

MoveResult FileOps::MoveNoReplace(const QString& from, const QString& to) {
    return Move(from, to, false);
}

MoveResult FileOps::MoveReplacing(const QString& from, const QString& to) {
    return Move(from, to, true);
}

MoveResult FileOps::CopyNoReplace(const QString& from, const QString& to) {
    if (!IsFile(from)) return MoveResult::SourceMissing;
    if (ExistsAnyCase(to)) return MoveResult::TargetExists;
    const QString tmp = CopyToTemp(from, to);
    if (tmp.isEmpty()) return MoveResult::Failed;
    if (Rename(tmp, to, false) != 0) {
        const int err = errno;
        ::unlink(Native(tmp).constData());
        return err == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    }
    return MoveResult::Ok;
}

bool FileOps::WriteFileAtomic(const QString& path, const QByteArray& data) {
    QByteArray tmpl =
        Native(FolderOf(path) + QStringLiteral("/.") + NameOf(path) + QStringLiteral(".XXXXXX"));
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    bool ok = WriteAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && Rename(QFile::decodeName(tmpl), path, true) != 0) ok = false;
    if (!ok) ::unlink(tmpl.constData());
    return ok;
}

bool FileOps::Remove(const QString& path) {
    return Unlink(path) == 0;
}

QByteArray FileOps::ReadFile(const QString& path, bool* ok) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return {};
    }
    if (ok) *ok = true;
    return f.readAll();
}

} // namespace velmora
