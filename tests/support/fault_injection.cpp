/*
 * Stands in front of the C library's file calls: the wrappers at the end ask the faults a test has
 * set and then pass the call on to its __real_ counterpart. Most faults answer before the call
 * with an errno, which the wrapper stores and returns as a failure; the status and file-system
 * type faults change a result already read. The listing, file-system and /proc text faults are set
 * and fetched under one mutex; the others have no lock, so they are to be set while no other
 * thread makes the calls they cover. Apart from the faults, an open waits for a file noted as
 * dated until its change time is old enough.
 */
#include "support/fault_injection.h"

#include "platform/core/file_system_clock.h"

#include <QDir>
#include <QFile>

#include <QHash>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace velmora::test {

RenameFault g_renameFault;
LinkFault g_linkFault;
DeleteFault g_deleteFault;
SyncFault g_syncFault;
OpenFault g_openFault;
// Shared, not copied, by the calls that use them: a fault may count its calls.
std::shared_ptr<FileSystemFault> g_fileSystemFault;
std::shared_ptr<ListingFault> g_listingFault;
WriteFault g_writeFault;
StatFault g_statFault;
FileSystemTypeFault g_fileSystemTypeFault;
ProcTextFault g_procTextFault;
// The folders of the listings opened while a listing fault was set.
QHash<DIR*, QString> g_listings;
// The listing and file-system faults are read on every thread that lists
// a folder or reads a status (a question to a folder runs on a thread of
// its own); they and the listings are taken under this lock, and called on
// a copy outside it, so that a fault may hold its caller.
std::mutex g_threadedFaults;

// The dated files not yet opened, by path, with their change time then.
struct DatedFiles {
    std::mutex mutex;
    QHash<QByteArray, qint64> changed; // ns since 1970
    // Follows the size of `changed`, written under the mutex but read without it, so that an open
    // costs no lock while no file is noted.
    std::atomic<int> count{0};
};

DatedFiles& Dated() {
    static DatedFiles* dated = new DatedFiles; // opens may come after exit
    return *dated;
}

qint64 RealNowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Waits until the dated file at path is settled by the age rule.
void AwaitDatedFile(const char* path) {
    DatedFiles& d = Dated();
    if (d.count.load() == 0) return;
    qint64 settledAt = 0;
    {
        // The entry goes before the sleep, so only the first open of a file waits; the lock is
        // held for the lookup alone, so a long wait holds up no other thread's open.
        const std::lock_guard<std::mutex> guard(d.mutex);
        auto it = d.changed.find(QByteArray(path));
        // The bytes as given come first, for names noted as exact bytes; the cleaned form comes
        // second, so that an open of "/a//b" finds the entry "/a/b".
        if (it == d.changed.end())
            it = d.changed.find(QFile::encodeName(QDir::cleanPath(QFile::decodeName(path))));
        if (it == d.changed.end()) return;
        // Milliseconds become nanoseconds here; the slack alone adds 50 * 1000000 = 50000000 ns to
        // the age rule's bound.
        settledAt = it.value() + (velmora::kStillWritingMs + kShareClockSlackMs) * 1000000LL;
        d.changed.erase(it);
        d.count = int(d.changed.size());
    }
    // A file whose change time is already old enough gives zero or less, and the open goes on at
    // once.
    const qint64 restNs = settledAt - RealNowNs();
    if (restNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(restNs));
}

// The shared pointer returned keeps the fault alive for the caller even when another thread clears
// or replaces it during the call.
std::shared_ptr<ListingFault> ListingFaultNow() {
    const std::lock_guard<std::mutex> guard(g_threadedFaults);
    return g_listingFault;
}

std::shared_ptr<FileSystemFault> FileSystemFaultNow() {
    const std::lock_guard<std::mutex> guard(g_threadedFaults);
    return g_fileSystemFault;
}

// Serves both rename and renameat2. The fault sees the names as the caller wrote them; renameat2's
// folder descriptors are not worked into them.
int RenameFaultFor(const char* from, const char* to) {
    if (!g_renameFault) return 0;
    return g_renameFault(QFile::decodeName(from), QFile::decodeName(to));
}

void SetRenameFault(RenameFault fault) {
    g_renameFault = std::move(fault);
}

extern "C" int __real_stat(const char* path, struct stat* st);

// Notes the file with the change time it has at this moment, so it is to be called after the last
// change to the file. A second call replaces the earlier time, and a file that cannot be read is
// not noted.
void AwaitSettledWhenOpened(const QByteArray& native) {
    struct stat st;
    // The change time as it is, not as a fault would show it.
    if (__real_stat(native.constData(), &st) != 0) return;
    DatedFiles& d = Dated();
    const std::lock_guard<std::mutex> guard(d.mutex);
    d.changed[native] = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    d.count = int(d.changed.size());
}

// Cleans the path so that the key has the form AwaitDatedFile falls back to when the bytes as
// given are not found.
void AwaitSettledWhenOpened(const QString& path) {
    AwaitSettledWhenOpened(QFile::encodeName(QDir::cleanPath(path)));
}

// Notes the file and uses up the entry at once, so the next open of it does not wait again.
void AwaitSettledNow(const QString& path) {
    AwaitSettledWhenOpened(path);
    AwaitDatedFile(QFile::encodeName(QDir::cleanPath(path)).constData());
}

// A positive age lies in the past. An age of exactly kStillWritingMs is noted as settled, while
// one exactly kStampedAheadMs ahead still counts as new, as does 0.
void NoteDated(const QString& path, qint64 ageMs) {
    // An age the modification time alone once made settled: older than the
    // age rule's bound, or further ahead than a server's clock may run.
    if (ageMs >= velmora::kStillWritingMs || ageMs < -velmora::kStampedAheadMs) {
        AwaitSettledWhenOpened(path);
        return;
    }
    // A file dated as new is new, whatever an earlier dating meant.
    DatedFiles& d = Dated();
    const std::lock_guard<std::mutex> guard(d.mutex);
    d.changed.remove(QFile::encodeName(QDir::cleanPath(path)));
    d.count = int(d.changed.size());
}

void SetLinkFault(LinkFault fault) {
    g_linkFault = std::move(fault);
}

int LinkFaultFor(const char* from, const char* to) {
    if (!g_linkFault) return 0;
    return g_linkFault(QFile::decodeName(from), QFile::decodeName(to));
}

void SetDeleteFault(DeleteFault fault) {
    g_deleteFault = std::move(fault);
}

void SetSyncFault(SyncFault fault) {
    g_syncFault = std::move(fault);
}

void SetOpenFault(OpenFault fault) {
    g_openFault = std::move(fault);
}

void SetFileSystemFault(FileSystemFault fault) {
    const std::lock_guard<std::mutex> guard(g_threadedFaults);
    // An empty function is stored as a null pointer, so the callers need to test the pointer only.
    g_fileSystemFault = fault ? std::make_shared<FileSystemFault>(std::move(fault)) : nullptr;
}

// The file a call asks about: a relative name is taken in the folder `dir`
// (a descriptor, or the working folder), an empty one is `dir` itself, and
// a link followed is its target (one step: the links of /proc/PID/fd).
QString AskedPath(int dir, const char* name, bool follow) {
    char buf[4096];
    QByteArray path(name);
    if (!path.startsWith('/')) {
        // Both are links the kernel keeps to the open folder. With the folder "/a", the name "b"
        // becomes "/a/b" and the empty name becomes "/a".
        const QByteArray base = dir == AT_FDCWD ? QByteArray("/proc/self/cwd")
                                                : "/proc/self/fd/" + QByteArray::number(dir);
        // readlink puts no zero byte at the end, so the length n bounds the text. It is not a
        // wrapped call, so no fault is asked from in here.
        const ssize_t n = ::readlink(base.constData(), buf, sizeof buf);
        if (n > 0) path = path.isEmpty() ? QByteArray(buf, n) : QByteArray(buf, n) + '/' + path;
    }
    if (follow) {
        // On anything but a link readlink fails, and the path stays as it is.
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
        if (n > 0) {
            const QByteArray target(buf, n);
            // A relative target counts from the link's own folder: the link "/a/b" with the target
            // "c" keeps "/a/" and gives "/a/c".
            path = target.startsWith('/') ? target : path.left(path.lastIndexOf('/') + 1) + target;
        }
    }
    return QFile::decodeName(path);
}

// The file system fault's errno for a call about that file; 0 when none.
int FileSystemFaultFor(int dir, const char* name, bool follow) {
    // Without a fault this returns before any path is resolved, so ordinary calls make no extra
    // readlink.
    const std::shared_ptr<FileSystemFault> fault = FileSystemFaultNow();
    if (!fault) return 0;
    return (*fault)(AskedPath(dir, name, follow));
}

void SetListingFault(ListingFault fault) {
    const std::lock_guard<std::mutex> guard(g_threadedFaults);
    g_listingFault = fault ? std::make_shared<ListingFault>(std::move(fault)) : nullptr;
    // Listings still open are forgotten with the fault. A fault set later does not reach them,
    // because only __wrap_opendir adds entries.
    if (!g_listingFault) g_listings.clear();
}

void SetWriteFault(WriteFault fault) {
    g_writeFault = std::move(fault);
}

// The path is compared as it stands, without cleaning, with the one PathOf gives for the
// descriptor, so it must be absolute and free of links.
WriteFault DiskFullAfter(const QString& path, qint64 bytes) {
    return [path, bytes](const QString& written, qint64 offset, qint64 size) -> qint64 {
        if (written != path) return size;
        if (offset >= bytes) return -ENOSPC;
        // With a limit of 100 bytes, a write of 70 at offset 60 takes 40; the next one, at offset
        // 100, gets ENOSPC.
        return qMin(size, bytes - offset);
    };
}

void SetStatFault(StatFault fault) {
    g_statFault = std::move(fault);
}

// Changes the stamps of the folder alone, not of the files in it. stepSeconds must not be 0, since
// it divides.
StatFault CoarseStamps(const QString& folder, int stepSeconds, int behindSeconds) {
    return [folder = QDir::cleanPath(folder), stepSeconds, behindSeconds](const QString& path,
                                                                          struct stat& st) {
        if (QDir::cleanPath(path) != folder) return;
        for (timespec* t : {&st.st_atim, &st.st_mtim, &st.st_ctim}) {
            // With steps of 2 s and a clock 3 s behind, 1001 is first cut to 1000 and then set
            // back to 997.
            t->tv_sec = t->tv_sec - t->tv_sec % stepSeconds - behindSeconds;
            t->tv_nsec = 0;
        }
    };
}

StatFault StampsBehind(const QString& folder, qint64 behindMs) {
    return [folder = QDir::cleanPath(folder), behindMs](const QString& path, struct stat& st) {
        const QString p = QDir::cleanPath(path);
        // The added "/" keeps out neighbours that merely start alike: "/a/bc" is not in "/a/b".
        if (p != folder && !p.startsWith(folder + QLatin1Char('/'))) return;
        for (timespec* t : {&st.st_atim, &st.st_mtim, &st.st_ctim}) {
            // Seconds and nanoseconds are joined before the subtraction so that a borrow comes out
            // right: 10.2 s set back by 500 ms gives 9 s and 700000000 ns.
            const qint64 ns = qint64(t->tv_sec) * 1000000000 + t->tv_nsec - behindMs * 1000000;
            t->tv_sec = time_t(ns / 1000000000);
            t->tv_nsec = long(ns % 1000000000);
        }
    };
}

void SetProcTextFault(ProcTextFault fault) {
    const std::lock_guard<std::mutex> guard(g_threadedFaults);
    g_procTextFault = std::move(fault);
}

// Returns a copy, so the fault runs outside the lock and may itself be replaced meanwhile.
static ProcTextFault ProcTextFaultNow() {
    const std::lock_guard<std::mutex> guard(g_threadedFaults);
    return g_procTextFault;
}

void SetFileSystemTypeFault(FileSystemTypeFault fault) {
    g_fileSystemTypeFault = std::move(fault);
}

FileSystemTypeFault OnAShare(const QString& folder) {
    return [folder = QDir::cleanPath(folder)](const QString& path) -> long {
        const QString p = QDir::cleanPath(path);
        // A 0 tells __wrap_fstatfs to leave the real type in place for paths outside the folder.
        return p == folder || p.startsWith(folder + QLatin1Char('/')) ? 0xFE534D42 : 0;
    };
}

// The path of an open descriptor, empty when it has none.
QString PathOf(int fd) {
    char path[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), path, sizeof path - 1);
    return n > 0 ? QFile::decodeName(QByteArray(path, n)) : QString();
}

ListingFault FolderCannotBeOpened(const QString& folder) {
    return [unreadable = QDir::cleanPath(folder)](const QString& listed, ListingStep step) {
        // The Read step gets 0, so a listing of another folder is untouched at both steps and this
        // one fails at its opening.
        return step == ListingStep::Open && QDir::cleanPath(listed) == unreadable ? EACCES : 0;
    };
}

} // namespace velmora::test

extern "C" {
// The linker's wrap option sends the program's calls of a function to its __wrap_ form and binds
// the __real_ name to the library's own. It matches plain symbol names, hence the C linkage, and
// the signatures must agree with the library's.
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int __real_link(const char* from, const char* to);
int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int __real_unlink(const char* path);
int __real_open(const char* path, int flags, ...);
DIR* __real_opendir(const char* path);
struct dirent* __real_readdir(DIR* dir);
int __real_closedir(DIR* dir);
int __real_fsync(int fd);
ssize_t __real_write(int fd, const void* data, size_t size);
int __real_fstatfs(int fd, struct statfs* st);
int __real_stat(const char* path, struct stat* st);
int __real_fstat(int fd, struct stat* st);
int __real_fstatat(int dir, const char* name, struct stat* st, int flags);

int __wrap_stat(const char* path, struct stat* st) {
    // stat follows links, so the fault is asked about the target. When it answers with an errno
    // the real call is not made and st stays unwritten.
    if (const int err = velmora::test::FileSystemFaultFor(AT_FDCWD, path, true)) {
        errno = err;
        return -1;
    }
    const int result = __real_stat(path, st);
    // The stat fault runs only on a status that was really read; after a failure st holds nothing
    // to change.
    if (result == 0 && velmora::test::g_statFault)
        velmora::test::g_statFault(QFile::decodeName(path), *st);
    return result;
}

int __wrap_fstat(int fd, struct stat* st) {
    // The empty name makes AskedPath resolve to the file behind the descriptor itself.
    if (const int err = velmora::test::FileSystemFaultFor(fd, "", false)) {
        errno = err;
        return -1;
    }
    const int result = __real_fstat(fd, st);
    if (result == 0 && velmora::test::g_statFault)
        velmora::test::g_statFault(velmora::test::AskedPath(fd, "", false), *st);
    return result;
}

int __wrap_fstatat(int dir, const char* name, struct stat* st, int flags) {
    // Decides whether the faults hear of a link's target or of the link, as the real call will
    // treat it.
    const bool follow = !(flags & AT_SYMLINK_NOFOLLOW);
    if (const int err = velmora::test::FileSystemFaultFor(dir, name, follow)) {
        errno = err;
        return -1;
    }
    const int result = __real_fstatat(dir, name, st, flags);
    if (result == 0 && velmora::test::g_statFault)
        velmora::test::g_statFault(velmora::test::AskedPath(dir, name, follow), *st);
    return result;
}

int __wrap_rename(const char* from, const char* to) {
    if (const int err = velmora::test::RenameFaultFor(from, to)) {
        errno = err;
        return -1;
    }
    return __real_rename(from, to);
}

int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (const int err = velmora::test::RenameFaultFor(from, to)) {
        errno = err;
        return -1;
    }
    return __real_renameat2(fromDir, from, toDir, to, flags);
}

int __wrap_link(const char* from, const char* to) {
    if (const int err = velmora::test::LinkFaultFor(from, to)) {
        errno = err;
        return -1;
    }
    return __real_link(from, to);
}

int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (const int err = velmora::test::LinkFaultFor(from, to)) {
        errno = err;
        return -1;
    }
    return __real_linkat(fromDir, from, toDir, to, flags);
}

int __wrap_unlink(const char* path) {
    // The fault is asked while the file is still there, and a non-zero answer leaves it in place.
    if (velmora::test::g_deleteFault) {
        if (const int err = velmora::test::g_deleteFault(QFile::decodeName(path))) {
            errno = err;
            return -1;
        }
    }
    return __real_unlink(path);
}

int __wrap_open(const char* path, int flags, ...) {
    // The mode is passed on only when the open may create the file.
    int mode = 0;
    // Reading an argument the caller did not pass would be undefined. O_TMPFILE shares a bit with
    // O_DIRECTORY, so the whole mask is compared; testing for any common bit would take a plain
    // folder open for one that creates a file.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    // Asked before the wait, so an open refused here leaves the dated file's entry for a later
    // one.
    if (const int err = velmora::test::FileSystemFaultFor(AT_FDCWD, path, !(flags & O_NOFOLLOW))) {
        errno = err;
        return -1;
    }
    // Waits before the open fault is asked, so that a change the fault makes to the file falls
    // right before the real open and not ahead of a long sleep.
    velmora::test::AwaitDatedFile(path);
    if (velmora::test::g_openFault) {
        // A copy: the fault may clear itself.
        const velmora::test::OpenFault fault = velmora::test::g_openFault;
        if (const int err = fault(QFile::decodeName(path), flags)) {
            errno = err;
            return -1;
        }
    }
    // The prefix test comes first, so that opens outside /proc do not take the lock.
    const velmora::test::ProcTextFault fault =
        std::strncmp(path, "/proc/", 6) == 0 ? velmora::test::ProcTextFaultNow() : nullptr;
    if (fault && (flags & O_ACCMODE) == O_RDONLY) {
        // The real file is read to its end into memory, the fault edits that text, and the caller
        // gets a descriptor of an anonymous memory file holding the result. It can be read, sought
        // and closed like any other, and belongs to the caller.
        const int real = __real_open(path, flags, mode);
        if (real < 0) return real;
        QByteArray text;
        char buf[4096];
        for (ssize_t n; (n = ::read(real, buf, sizeof buf)) > 0;)
            text.append(buf, n);
        ::close(real);
        const int changed = ::memfd_create("proc-text", MFD_CLOEXEC);
        if (changed < 0) return -1;
        // Whatever the text holds afterwards is handed on; the value the fault returns is not
        // looked at.
        fault(QFile::decodeName(path), text);
        // The real write is used so that a write fault cannot cut this text short. The write
        // leaves the offset at the end, so without the seek back to 0 the caller would read an
        // empty file.
        if (__real_write(changed, text.constData(), size_t(text.size())) != text.size() ||
            ::lseek(changed, 0, SEEK_SET) != 0) {
            ::close(changed);
            return -1;
        }
        return changed;
    }
    return __real_open(path, flags, mode);
}

DIR* __wrap_opendir(const char* path) {
    using namespace velmora::test;
    const std::shared_ptr<ListingFault> fault = ListingFaultNow();
    if (!fault) return __real_opendir(path);
    const QString folder = QFile::decodeName(path);
    // Runs with the lock free, so a fault may block here without stopping listings on other
    // threads.
    if (const int err = (*fault)(folder, ListingStep::Open)) {
        errno = err;
        return nullptr;
    }
    DIR* dir = __real_opendir(path);
    if (dir) {
        const std::lock_guard<std::mutex> guard(g_threadedFaults);
        // Looks at the fault again, because it may have been cleared since it was fetched. An
        // entry added then would outlive the clearing done by SetListingFault.
        if (g_listingFault) g_listings.insert(dir, folder);
    }
    return dir;
}

struct dirent* __wrap_readdir(DIR* dir) {
    using namespace velmora::test;
    std::shared_ptr<ListingFault> fault;
    QString folder;
    {
        const std::lock_guard<std::mutex> guard(g_threadedFaults);
        const auto it = g_listings.constFind(dir);
        // A listing opened before the fault was set has no entry and reads on undisturbed.
        if (g_listingFault && it != g_listings.cend()) {
            fault = g_listingFault;
            folder = *it;
        }
    }
    if (fault) {
        // The end of a listing is told by errno left as it was: a fault
        // that works (starts a process) must not change it.
        const int before = errno;
        // The fault is also asked before the read that finds the end, so a listing of 3 entries
        // read through asks it 4 times.
        if (const int err = (*fault)(folder, ListingStep::Read)) {
            errno = err;
            return nullptr;
        }
        errno = before;
    }
    return __real_readdir(dir);
}

int __wrap_fsync(int fd) {
    if (velmora::test::g_syncFault) {
        // A descriptor is all fsync gets, so its path is looked up for the fault; this works for
        // folders too.
        if (const int err = velmora::test::g_syncFault(velmora::test::PathOf(fd))) {
            errno = err;
            return -1;
        }
    }
    return __real_fsync(fd);
}

int __wrap_closedir(DIR* dir) {
    {
        // The entry must go before the real close: once the listing is freed, another thread's
        // opendir may get the same address, and removing it afterwards would drop that new
        // listing's entry.
        const std::lock_guard<std::mutex> guard(velmora::test::g_threadedFaults);
        velmora::test::g_listings.remove(dir);
    }
    return __real_closedir(dir);
}

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    using namespace velmora::test;
    if (g_writeFault) {
        // A descriptor that cannot seek, such as a pipe, gives -1 here and is shown to the fault
        // as offset 0.
        const off_t offset = ::lseek(fd, 0, SEEK_CUR);
        const qint64 takes =
            g_writeFault(PathOf(fd), offset < 0 ? 0 : qint64(offset), qint64(size));
        if (takes < 0) {
            errno = int(-takes);
            return -1;
        }
        // The fault can shorten a write but not lengthen it. The caller sees the smaller count as
        // the result and has to write the rest itself, as after a real short write.
        size = qMin(size, size_t(takes));
    }
    return __real_write(fd, data, size);
}

int __wrap_fstatfs(int fd, struct statfs* st) {
    const int result = __real_fstatfs(fd, st);
    if (result == 0 && velmora::test::g_fileSystemTypeFault) {
        // Only the type is replaced; sizes and the other fields stay those of the real file
        // system.
        if (const long type = velmora::test::g_fileSystemTypeFault(velmora::test::PathOf(fd)))
            st->f_type = type;
    }
    return result;
}
}
