#include "platform/core/file_ops.h"

#include "platform/core/file_in_use.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_index.h"
#include "platform/core/no_replace_rename.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velmora {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QString FolderOf(const QString& path) {
    int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
}

QString NameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The run's journal of the temps it made (OwnTemps): a line for each temp
// made, and one beginning with a zero byte (no path holds one) for each
// that went (renamed into place or deleted), so that the next start meets
// only those a kill left. The temps noted and not yet gone, and the former
// run's found in the journal.
std::atomic<int> g_ownTempsJournal{-1};
std::mutex g_tempsMutex;
QSet<QByteArray> g_liveTemps;
QList<QByteArray> g_leftovers;

void WriteJournalLine(const QByteArray& line) {
    const int journal = g_ownTempsJournal.load();
    if (journal < 0) return;
    // One write of the whole line: a kill leaves no part of one behind
    // another (the journal is opened for appending).
    (void)!::write(journal, line.constData(), size_t(line.size()));
}

void NoteOwnTemp(const QByteArray& native) {
    if (g_ownTempsJournal.load() < 0) return;
    {
        const std::lock_guard<std::mutex> guard(g_tempsMutex);
        g_liveTemps.insert(native);
    }
    WriteJournalLine(native + '\n');
}

// A noted temp renamed away or deleted: not a leftover for the next start.
void NoteOwnTempGone(const QByteArray& native) {
    if (g_ownTempsJournal.load() < 0 || !native.contains(".vtmp-")) return;
    {
        const std::lock_guard<std::mutex> guard(g_tempsMutex);
        if (!g_liveTemps.remove(native)) return;
    }
    WriteJournalLine('\0' + native + '\n');
}

// The changes to folders made here, written into the names the letter-case
// rule keeps (FolderIndex) as they are made.
int Rename(const QString& from, const QString& to, bool replace) {
    FolderIndex::Change change(FolderOf(from), FolderOf(to));
    const int result = RenameOnFileSystem(from, to, replace);
    if (result == 0) {
        change.Done(NameOf(from), NameOf(to));
        NoteOwnTempGone(Native(from));
    }
    return result;
}

int Unlink(const QString& path) {
    FolderIndex::Change change(FolderOf(path), QString());
    const QByteArray native = QFile::encodeName(path);
    const int result = FileOps::UnlinkJustClosed(native);
    if (result == 0) {
        change.Done(NameOf(path), QString());
        NoteOwnTempGone(native);
    }
    return result;
}

int Unlink(const QByteArray& native) {
    return Unlink(QFile::decodeName(native));
}

// A new file of a template from TempTemplate, its six X's drawn here: the
// name is noted before the file is made, so that a kill at any point leaves
// it to the next start (a share makes the file before its answer comes).
int MakeTemp(QByteArray& tmpl) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QString folder = FolderOf(QFile::decodeName(tmpl));
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (qsizetype i = tmpl.size() - 6; i < tmpl.size(); ++i)
            tmpl[i] = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        FolderIndex::Change change(QString(), folder);
        NoteOwnTemp(tmpl);
        const int fd = ::open(tmpl.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            change.Done(QString(), NameOf(QFile::decodeName(tmpl)));
            return fd;
        }
        const int error = errno;
        NoteOwnTempGone(tmpl);
        errno = error;
        if (error != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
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

constexpr int kMaxNumberedName = 999;
const QLatin1String kTempMark(".vtmp-");
constexpr int kNameMax = 255; // bytes of one name

// The mkostemp template of a dot-temp file beside the target. The target's
// name is only there for people looking at the folder: it is cut short where
// the whole name would be too long.
QByteArray TempTemplate(const QString& to) {
    QString name = NameOf(to);
    for (;;) {
        const QByteArray temp =
            Native(QLatin1Char('.') + name + kTempMark + QStringLiteral("XXXXXX"));
        if (temp.size() <= kNameMax || name.isEmpty())
            return Native(FolderOf(to) + QLatin1Char('/')) + temp;
        name.chop(1);
    }
}

// A write lock for as long as the temp is being written, so that no one takes
// it for a leftover.
void LockForWriting(int fd) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

// Closes a temp locked for writing, its lock let go first: a share that
// passes locks on through a daemon of libfuse's (bindfs) never hears of a
// lock of an open file description ending with its close, and would show
// it on the file for as long as it stays mounted.
int CloseLocked(int fd) {
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &fl);
    return ::close(fd);
}

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when the path is still the file seen before, with the same size,
// modification time and, where it follows writes (`changeTime`), change time
// (a writer that sets its own stamps shows there). Where it does not (a share
// that reports the moment of asking), the caller compares the bytes.
bool Unchanged(const QString& path, const struct stat& before, bool changeTime = true) {
    struct stat now;
    return ::lstat(Native(path).constData(), &now) == 0 && SameInode(now, before) &&
           now.st_size == before.st_size && SameTime(now.st_mtim, before.st_mtim) &&
           (!changeTime || SameTime(now.st_ctim, before.st_ctim));
}

// A rename of the program's own sets the file's change time: the age rule
// is told it was no write.
int RenameOwnFile(const QString& from, const QString& to, bool replace) {
    struct stat before;
    const bool seen = ::lstat(Native(from).constData(), &before) == 0;
    const int result = Rename(from, to, replace);
    if (result == 0 && seen) NoteOwnChange(to, before, before);
    return result;
}

struct TempCopy {
    QString path;
    struct stat source; // the source as the copy began
    struct stat made;   // the copy as it was left
    // Whether the source's change time follows writes where it lives.
    bool changeTime = true;
};

// Whether the source is still as the copy began: its stamps, and where its
// change time does not follow writes, the bytes of the copy.
bool SourceStayed(const QString& from, const TempCopy& copy) {
    return Unchanged(from, copy.source, copy.changeTime) &&
           (copy.changeTime || FileOps::SameContent(from, copy.path));
}

// A copy carries its source's age while the source is as the copy began:
// nothing of it is new but its times. Noted on the temp before its rename
// into place, which keeps the note (RenameOwnFile).
void NoteCopy(const QString& from, const TempCopy& copy) {
    if (Unchanged(from, copy.source, copy.changeTime))
        NoteOwnChange(copy.path, copy.made, copy.source);
}

// Copies the source into a new dot-temp file beside the target; false on
// failure (nothing left behind).
bool CopyToTemp(const QString& from, const QString& to, TempCopy& copy,
                CopyTime time = CopyTime::Now) {
    int in = ::open(Native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    if (::fstat(in, &copy.source) != 0) {
        ::close(in);
        return false;
    }
    QByteArray tmpl = TempTemplate(to);
    int out = MakeTemp(tmpl);
    if (out < 0) {
        ::close(in);
        return false;
    }
    LockForWriting(out);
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
    if (ok) ::fchmod(out, copy.source.st_mode & 07777);
    if (ok && time == CopyTime::Source) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, copy.source.st_mtim};
        ok = ::futimens(out, times) == 0;
    }
    if (ok && ::fsync(out) != 0) ok = false;
    if (ok && ::fstat(out, &copy.made) != 0) ok = false;
    ::close(in);
    if (ok) copy.changeTime = ChangeTimeFollowsWrites(from);
    if (CloseLocked(out) != 0) ok = false;
    if (!ok) {
        Unlink(tmpl);
        return false;
    }
    copy.path = QFile::decodeName(tmpl);
    return true;
}

MoveResult Move(const QString& from, const QString& to, bool replace) {
    // A folder whose question is held would hold the move too.
    if (FolderAnswer::Stuck(FolderOf(from)) || FolderAnswer::Stuck(FolderOf(to))) {
        errno = EBUSY;
        return MoveResult::Failed;
    }
    struct stat st;
    if (::lstat(Native(from).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return MoveResult::SourceMissing;
    const QString folder = FolderOf(to);
    const QString variant = FileOps::FindCaseVariant(folder, NameOf(to));
    struct stat existing;
    const bool sameFile =
        !variant.isEmpty() &&
        ::lstat(Native(folder + QLatin1Char('/') + variant).constData(), &existing) == 0 &&
        SameInode(st, existing);
    // A name of another spelling is another file, also for a replacing move.
    if (!variant.isEmpty() && !sameFile && (!replace || variant != NameOf(to)))
        return MoveResult::TargetExists;

    if (RenameOwnFile(from, to, replace) == 0) return MoveResult::Ok;
    if (errno == EEXIST) return MoveResult::TargetExists;
    if (errno != EXDEV) return MoveResult::Failed;

    // Across file systems: copy, sync, rename into place, then delete the
    // source. A writer that went on during the copy (one that paused longer
    // than the in-use test waits) keeps its source; the copy goes again.
    TempCopy copy;
    if (!CopyToTemp(from, to, copy)) return MoveResult::Failed;
    if (!SourceStayed(from, copy)) {
        Unlink(copy.path);
        return MoveResult::Failed;
    }
    NoteCopy(from, copy);
    if (RenameOwnFile(copy.path, to, replace) != 0) {
        const int err = errno;
        Unlink(copy.path);
        errno = err;
        return err == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    }
    if (!Unchanged(from, copy.source, copy.changeTime) || Unlink(from) != 0) {
        const int err = errno;
        // The source stays. Without replacing, take the copy back so that one
        // file remains; a replaced target is gone already, so the copy stays
        // and the source is kept as well.
        if (!replace) Unlink(to);
        errno = err;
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

// The ordinary files of a folder, in the listing's order.
bool ReadFileNames(const QString& folder, QStringList& names) {
    return FileOps::VisitFiles(folder, [&](const char* name) {
        names.append(QFile::decodeName(name));
        return true;
    });
}

bool ListedBefore(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void SortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), ListedBefore);
}

} // namespace

bool FileOps::VisitFiles(const QString& folder, const std::function<bool(const char*)>& visit) {
    // A folder whose question is still held would hold this listing too.
    if (FolderAnswer::Stuck(folder)) return false;
    const QByteArray native = Native(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) return false;
    const int fd = ::dirfd(dir);
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            whole = errno == 0;
            break;
        }
        if (entry->d_name[0] == '.') continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular =
                ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (regular && !visit(entry->d_name)) break;
    }
    ::closedir(dir);
    return whole;
}

bool FileOps::MatchesPattern(const QString& name, const QString& pattern) {
    if (IsMatchAll(pattern)) return true;
    return WildcardRegex(pattern).match(name).hasMatch();
}

bool FileOps::HasExtension(const QString& name, const QString& ext) {
    QString e = ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
    return name.size() > e.size() && name.endsWith(e, Qt::CaseInsensitive);
}

QStringList FileOps::ListFiles(const QString& folder, const QString& pattern, bool* ok) {
    QStringList names;
    const bool listed = ReadFileNames(folder, names);
    if (ok) *ok = listed;
    // Nothing of a listing that failed part way: it is not the folder.
    if (!listed) return {};
    if (!IsMatchAll(pattern)) {
        const QRegularExpression rx = WildcardRegex(pattern);
        names.removeIf([&](const QString& n) { return !rx.match(n).hasMatch(); });
    }
    SortNames(names);
    return names;
}

bool FileOps::HoldsListedName(const QStringList& names, const QString& name) {
    return std::binary_search(names.cbegin(), names.cend(), name, ListedBefore);
}

void FileOps::ChangeListedNames(QStringList& names, const QSet<QString>& gone, QStringList added) {
    if (!gone.isEmpty()) names.removeIf([&](const QString& name) { return gone.contains(name); });
    if (added.isEmpty()) return;
    // One merge, whatever the count: a name at a time would move the whole
    // list each time.
    SortNames(added);
    added.erase(std::unique(added.begin(), added.end()), added.end());
    QStringList merged;
    merged.reserve(names.size() + added.size());
    std::merge(names.cbegin(), names.cend(), added.cbegin(), added.cend(),
               std::back_inserter(merged), ListedBefore);
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    names = std::move(merged);
}

QStringList FileOps::ListFolders(const QString& folder) {
    if (FolderAnswer::Stuck(folder)) return {};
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

qint64 FileOps::RegularFileSize(const QString& path) {
    struct stat st;
    if (::lstat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return qint64(st.st_size);
}

int FileOps::UnlinkJustClosed(const QByteArray& native) {
    // About a tenth of a second in all: a client's release is on its way.
    constexpr int kTries = 8;
    for (int attempt = 0;; ++attempt) {
        if (::unlink(native.constData()) == 0) return 0;
        if (errno != EBUSY || attempt + 1 == kTries) return -1;
        ::usleep(useconds_t(1000) << attempt);
    }
}

bool FileOps::IsFolder(const QString& path) {
    struct stat st;
    return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString FileOps::FindCaseVariant(const QString& folder, const QString& name) {
    return FolderIndex::FindCaseVariant(folder, name);
}

int FileOps::OtherNamesReadingAs(const QString& folder, const QString& name) {
    return FolderIndex::OthersReadingAs(folder, name);
}

bool FileOps::ExistsAnyCase(const QString& path) {
    return !FindCaseVariant(FolderOf(path), NameOf(path)).isEmpty();
}

MoveResult FileOps::MoveNoReplace(const QString& from, const QString& to, int* error) {
    errno = 0;
    const MoveResult result = Move(from, to, false);
    if (error) *error = result == MoveResult::Failed ? errno : 0;
    return result;
}

namespace {

// One rename of an entry of the kind given (a folder, a link) as itself.
MoveResult MoveEntryNoReplace(const QString& from, const QString& to, mode_t kind) {
    struct stat st;
    if (::lstat(Native(from).constData(), &st) != 0 || (st.st_mode & S_IFMT) != kind)
        return MoveResult::SourceMissing;
    if (FileOps::ExistsAnyCase(to)) return MoveResult::TargetExists;
    if (Rename(from, to, false) == 0) return MoveResult::Ok;
    return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
}

} // namespace

MoveResult FileOps::MoveFolderNoReplace(const QString& from, const QString& to) {
    return MoveEntryNoReplace(from, to, S_IFDIR);
}

MoveResult FileOps::MoveLinkNoReplace(const QString& from, const QString& to) {
    return MoveEntryNoReplace(from, to, S_IFLNK);
}

MoveResult FileOps::MoveReplacing(const QString& from, const QString& to) {
    return Move(from, to, true);
}

MoveOutcome FileOps::MoveKeepingBoth(const QString& from, const QString& to,
                                     NumberedNamer numbered) {
    struct stat source;
    if (::lstat(Native(from).constData(), &source) != 0 || !S_ISREG(source.st_mode))
        return {MoveResult::SourceMissing, QString()};
    if (from == to) return {MoveResult::Ok, to};
    const QString folder = FolderOf(to);
    const QString name = NameOf(to);
    struct stat target;
    if (FindCaseVariant(folder, name) == name && ::lstat(Native(to).constData(), &target) == 0) {
        // The target is the source itself (a mount that ignores case): only
        // a rename can help, never a delete.
        if (SameInode(source, target)) {
            const MoveResult result = Move(from, to, false);
            return {result, result == MoveResult::Ok ? to : QString()};
        }
        // The same bytes under the same name: the arriving copy can go, which
        // is the replacement without touching the file at the target.
        // The bytes were compared: the change times count only where they
        // follow writes.
        if (S_ISREG(target.st_mode) && target.st_size == source.st_size && SameContent(from, to) &&
            Unchanged(from, source, ChangeTimeFollowsWrites(from)) &&
            Unchanged(to, target, ChangeTimeFollowsWrites(to))) {
            if (Unlink(from) != 0) return {MoveResult::Failed, QString()};
            return {MoveResult::Ok, to};
        }
    }
    MoveResult result = Move(from, to, false);
    if (result != MoveResult::TargetExists)
        return {result, result == MoveResult::Ok ? to : QString()};
    for (int n = 1; n <= kMaxNumberedName; ++n) {
        const QString besideName = numbered(name, n);
        if (besideName.isEmpty()) break;
        const QString beside = folder + QLatin1Char('/') + besideName;
        result = Move(from, beside, false);
        if (result != MoveResult::TargetExists)
            return {result, result == MoveResult::Ok ? beside : QString()};
    }
    return {MoveResult::TargetExists, QString()};
}

MoveOutcome FileOps::CopyKeepingBoth(const QString& from, const QString& to,
                                     NumberedNamer numbered) {
    if (!IsFile(from)) return {MoveResult::SourceMissing, QString()};
    TempCopy copy;
    if (!CopyToTemp(from, to, copy)) return {MoveResult::Failed, QString()};
    NoteCopy(from, copy);
    const MoveOutcome outcome = MoveKeepingBoth(copy.path, to, numbered);
    if (outcome.result != MoveResult::Ok) Unlink(copy.path);
    return outcome;
}

MoveResult FileOps::CopyNoReplace(const QString& from, const QString& to, CopyTime time) {
    if (!IsFile(from)) return MoveResult::SourceMissing;
    if (ExistsAnyCase(to)) return MoveResult::TargetExists;
    TempCopy copy;
    if (!CopyToTemp(from, to, copy, time)) return MoveResult::Failed;
    NoteCopy(from, copy);
    if (RenameOwnFile(copy.path, to, false) != 0) {
        const int err = errno;
        Unlink(copy.path);
        return err == EEXIST ? MoveResult::TargetExists : MoveResult::Failed;
    }
    return MoveResult::Ok;
}

MoveResult FileOps::CopyReplacing(const QString& from, const QString& to, CopyTime time) {
    if (!IsFile(from)) return MoveResult::SourceMissing;
    const QString variant = FindCaseVariant(FolderOf(to), NameOf(to));
    if (!variant.isEmpty() && (variant != NameOf(to) || !IsFile(to)))
        return MoveResult::TargetExists;
    TempCopy copy;
    if (!CopyToTemp(from, to, copy, time)) return MoveResult::Failed;
    NoteCopy(from, copy);
    if (RenameOwnFile(copy.path, to, true) != 0) {
        Unlink(copy.path);
        return MoveResult::Failed;
    }
    return MoveResult::Ok;
}

QString FileOps::NumberedName(const QString& name, int n) {
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const int at = dot > 0 ? dot : int(name.size());
    QString stem = name.left(at);
    const QString tail = QLatin1Char('_') + QString::number(n) + name.mid(at);
    while (!stem.isEmpty() && Native(stem + tail).size() > kNameMax) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
    }
    return stem + tail;
}

bool FileOps::SameContent(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    if (fa.size() != fb.size()) return false;
    constexpr qint64 kChunk = 1 << 16;
    for (;;) {
        const QByteArray ca = fa.read(kChunk);
        const QByteArray cb = fb.read(kChunk);
        if (ca != cb) return false;
        if (ca.isEmpty()) return !fa.error() && !fb.error() && fa.atEnd() && fb.atEnd();
    }
}

bool FileOps::WriteFileAtomic(const QString& path, const QByteArray& data, Sync sync) {
    QByteArray tmpl = TempTemplate(path);
    int fd = MakeTemp(tmpl);
    if (fd < 0) return false;
    LockForWriting(fd);
    ::fchmod(fd, 0644);
    bool ok = WriteAll(fd, data.constData(), data.size()) &&
              (sync == Sync::Transient || ::fsync(fd) == 0);
    if (CloseLocked(fd) != 0) ok = false;
    if (ok && Rename(QFile::decodeName(tmpl), path, true) != 0) ok = false;
    if (!ok) Unlink(tmpl);
    return ok;
}

FileOps::NewFile FileOps::WriteNewFile(const QString& path, const QByteArray& data) {
    FolderIndex::Change change(QString(), FolderOf(path));
    const int fd =
        ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return errno == EEXIST ? NewFile::Exists
                               : (errno == ENOENT ? NewFile::NoFolder : NewFile::Failed);
    change.Done(QString(), NameOf(path));
    bool ok = WriteAll(fd, data.constData(), data.size());
    // Created here a moment ago: a part-written file would be read as a
    // wrong figure. Emptied first (read as "unknown") should the delete fail.
    if (!ok) ::ftruncate(fd, 0);
    if (::close(fd) != 0) ok = false;
    if (!ok) Unlink(path);
    return ok ? NewFile::Written : NewFile::Failed;
}

bool FileOps::SyncToDisk(const QString& path) {
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool FileOps::Remove(const QString& path) {
    return Unlink(path) == 0;
}

bool FileOps::IsTempName(const QString& name) {
    static const QRegularExpression rx(
        QRegularExpression::anchoredPattern(QStringLiteral("\\..+\\.vtmp-[A-Za-z0-9]{6}")),
        QRegularExpression::DotMatchesEverythingOption);
    return rx.match(name).hasMatch();
}

int FileOps::RemoveStaleTemps(const QString& folder, const QDateTime& changedBefore) {
    return RemoveStaleFiles(folder, changedBefore, IsTempName);
}

int FileOps::RemoveStaleFiles(const QString& folder, const QDateTime& changedBefore,
                              const std::function<bool(const QString&)>& isOurs) {
    StaleFileSweep sweep({folder}, changedBefore, isOurs);
    while (sweep.Step(std::numeric_limits<int>::max())) {
    }
    return sweep.Removed();
}

StaleFileSweep::StaleFileSweep(QStringList folders, const QDateTime& changedBefore,
                               std::function<bool(const QString&)> isOurs)
    : folders_(std::move(folders)), changedBeforeMs_(changedBefore.toMSecsSinceEpoch()),
      isOurs_(std::move(isOurs)) {}

StaleFileSweep::~StaleFileSweep() {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
}

bool StaleFileSweep::Step(int entries) {
    for (int read = 0; read < entries;) {
        if (!dir_) {
            if (next_ >= folders_.size()) return false;
            folder_ = folders_[next_++];
            // An empty path would read the working folder.
            if (folder_.isEmpty() || FolderAnswer::Stuck(folder_)) continue;
            if (mayOpen_ && !mayOpen_(folder_)) continue;
            dir_ = ::opendir(Native(folder_).constData());
            continue;
        }
        errno = 0;
        const dirent* entry = ::readdir(static_cast<DIR*>(dir_));
        ++read;
        if (!entry) {
            ::closedir(static_cast<DIR*>(dir_));
            dir_ = nullptr;
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (!isOurs_(name)) continue;
        const QString path = Paths::Join(folder_, name);
        struct stat st;
        if (::lstat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const qint64 changed = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        if (changed >= changedBeforeMs_) continue; // another workstation may be writing it
        if (IsHeldForMove(path)) continue;
        if (Unlink(path) == 0) ++removed_;
    }
    return dir_ || next_ < folders_.size();
}

void OwnTemps::Keep(const QString& path) {
    bool read = false;
    const QByteArray former = FileOps::ReadFile(path, &read);
    // The former run's temps that never went, in the order made.
    QList<QByteArray> made;
    QSet<QByteArray> left;
    for (const QByteArray& line : former.split('\n')) {
        if (line.startsWith('\0')) {
            left.remove(line.mid(1));
        } else if (!line.isEmpty() && !left.contains(line)) {
            left.insert(line);
            made << line;
        }
    }
    const int journal =
        ::open(Native(path).constData(),
               O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    const int old = g_ownTempsJournal.exchange(journal);
    if (old >= 0) ::close(old);
    QList<QByteArray> leftovers;
    for (const QByteArray& native : std::as_const(made))
        if (left.contains(native)) leftovers << native;
    {
        const std::lock_guard<std::mutex> guard(g_tempsMutex);
        g_liveTemps.clear();
        g_leftovers = leftovers;
    }
    // Noted again at once: a start killed before its sweep loses none.
    for (const QByteArray& native : std::as_const(leftovers))
        NoteOwnTemp(native);
}

void OwnTemps::NoteMade(const QByteArray& native) {
    NoteOwnTemp(native);
}

void OwnTemps::NoteGone(const QByteArray& native) {
    NoteOwnTempGone(native);
}

int OwnTemps::SweepLeftovers(const std::function<bool(const QString& folder)>& mayOpen) {
    QList<QByteArray> leftovers;
    {
        const std::lock_guard<std::mutex> guard(g_tempsMutex);
        leftovers = std::exchange(g_leftovers, QList<QByteArray>());
    }
    int removed = 0;
    QHash<QString, bool> answers;
    for (const QByteArray& native : std::as_const(leftovers)) {
        const QString path = QFile::decodeName(native);
        const QString folder = FolderOf(path);
        // Not a temp of this program's: forgotten.
        if (!FileOps::IsTempName(NameOf(path))) {
            NoteOwnTempGone(native);
            continue;
        }
        auto answer = answers.find(folder);
        if (answer == answers.end())
            answer = answers.insert(folder,
                                    !FolderAnswer::Stuck(folder) && (!mayOpen || mayOpen(folder)));
        // Kept noted: the next start tries again.
        if (!answer.value()) continue;
        struct stat st;
        if (::lstat(native.constData(), &st) != 0) {
            // Gone already; a folder that failed to answer keeps it noted.
            if (errno == ENOENT || errno == ENOTDIR) NoteOwnTempGone(native);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            NoteOwnTempGone(native);
            continue;
        }
        if (IsLockedForMove(path)) continue;
        if (Unlink(path) == 0) ++removed;
    }
    return removed;
}

QByteArray FileOps::ReadFile(const QString& path, bool* ok) {
    // The system's calls alone: a list build reads a length file for every
    // dictation, and a QFile costs it twice as many calls.
    if (ok) *ok = false;
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return {};
    }
    if (ok) *ok = true;
    // A file's size is a hint only: it may grow or shrink while it is read.
    // A read of a plain file that gives less than asked has met its end.
    QByteArray data(qsizetype(st.st_size > 0 ? st.st_size : 0) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == data.size()) data.resize(data.size() * 2);
        const qsizetype asked = data.size() - size;
        const ssize_t n = ::read(fd, data.data() + size, size_t(asked));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += n;
        if (n < asked && S_ISREG(st.st_mode)) break;
    }
    ::close(fd);
    data.resize(size);
    return data;
}

} // namespace velmora
