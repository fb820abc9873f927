#include "platform/core/open_writers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <unordered_set>

namespace velmora {

namespace {

// A writer that opened the file after the table was read and has written
// since changed the file's status time: the table is read again for it. One
// that has not written yet has changed nothing so far; the table is read
// again at least this often.
constexpr long long kTableLifeMs = 1000;
// File times come from a coarse clock that may lag the one read here.
constexpr long long kCoarseStampNs = 50 * 1000000;

struct FileKey {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
};

struct FileKeyHash {
    size_t operator()(const FileKey& k) const {
        return std::hash<unsigned long long>()((unsigned long long)k.ino * 1000003u ^
                                               (unsigned long long)k.dev);
    }
};

long long NowNs(clockid_t clock) {
    struct timespec ts;
    ::clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

long long NsOf(const struct timespec& ts) {
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

bool IsNumber(const char* name) {
    if (!*name) return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

enum class Lease { NoWriter, Writer, CannotTell };

// SIGIO is ignored for the whole program when nothing of it handles the
// signal: no part of the program asks for it.
bool SigioIgnored() {
    static const bool ignored = [] {
        struct sigaction now = {};
        if (::sigaction(SIGIO, nullptr, &now) != 0) return false;
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) return true;
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return false;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        return ::sigaction(SIGIO, &ignore, nullptr) == 0;
    }();
    return ignored;
}

// Should another program open the file in the moment a lease is held, the
// kernel signals the lease's break; SIGIO, the default, would end this
// program. Ignored once rather than a signal of its own for every file.
bool BreakSignalIgnored(int fd) {
    return SigioIgnored() || ::fcntl(fd, F_SETSIG, SIGURG) == 0;
}

Lease AskForLease(int fd) {
    if (!BreakSignalIgnored(fd)) return Lease::CannotTell;
    // The lease goes with the caller's descriptor, closed at once.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::NoWriter;
    // EACCES: not the file's owner; EINVAL: no leases on this file system.
    return errno == EAGAIN ? Lease::Writer : Lease::CannotTell;
}

// This program's own descriptors: the hold of a dictation it plays is a
// lock, which the in-use test counts by itself; a writer here is ourselves.
bool OpenForWritingHere(const struct stat& st) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return true;
    bool found = false;
    const int own = ::dirfd(dir);
    while (const struct dirent* e = ::readdir(dir)) {
        if (!IsNumber(e->d_name)) continue;
        const int fd = std::atoi(e->d_name);
        if (fd == own) continue;
        const int flags = ::fcntl(fd, F_GETFL);
        struct stat other;
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || ::fstat(fd, &other) != 0) continue;
        if (other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The regular files that the other processes this user may see hold open
// for writing. A descriptor's link in /proc/PID/fd carries the open mode in
// its own mode bits (the write bit for a writer), as its fdinfo flags do.
class OpenWritersTable {
  public:
    bool Contains(const struct stat& st) {
        std::lock_guard<std::mutex> guard(mutex_);
        const long long now = NowNs(CLOCK_MONOTONIC);
        const long long wallNow = NowNs(CLOCK_REALTIME);
        // A status time in the future is a share's server clock: the age
        // rule speaks for it, and reading the table again would not end.
        const long long changed = NsOf(st.st_ctim);
        if (readAtNs_ < 0 || now - readAtNs_ >= kTableLifeMs * 1000000 || euid_ != ::geteuid() ||
            (changed >= wallReadAtNs_ - kCoarseStampNs && changed <= wallNow)) {
            Read();
            readAtNs_ = now;
            wallReadAtNs_ = wallNow;
            euid_ = ::geteuid();
        }
        return files_.count(FileKey{st.st_dev, st.st_ino}) != 0;
    }

  private:
    void Read() {
        files_.clear();
        DIR* proc = ::opendir("/proc");
        if (!proc) return;
        const pid_t self = ::getpid();
        char path[300];
        while (const struct dirent* p = ::readdir(proc)) {
            if (!IsNumber(p->d_name) || std::atoll(p->d_name) == self) continue;
            std::snprintf(path, sizeof path, "/proc/%s/fd", p->d_name);
            // Processes of other users refuse this; they cannot be seen.
            DIR* fds = ::opendir(path);
            if (!fds) continue;
            const int at = ::dirfd(fds);
            while (const struct dirent* f = ::readdir(fds)) {
                if (!IsNumber(f->d_name)) continue;
                struct stat link;
                struct stat file;
                if (::fstatat(at, f->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
                    (link.st_mode & S_IWUSR) == 0)
                    continue;
                if (::fstatat(at, f->d_name, &file, 0) == 0 && S_ISREG(file.st_mode))
                    files_.insert(FileKey{file.st_dev, file.st_ino});
            }
            ::closedir(fds);
        }
        ::closedir(proc);
    }

    std::mutex mutex_;
    long long readAtNs_ = -1;
    long long wallReadAtNs_ = 0;
    uid_t euid_ = 0;
    std::unordered_set<FileKey, FileKeyHash> files_;
};

OpenWritersTable& Table() {
    static OpenWritersTable table;
    return table;
}

} // namespace

bool IsOpenedByNobodyElse(int fd) {
    // The lease goes with the caller's descriptor, closed at once: one
    // system call less for every file of a list.
    return BreakSignalIgnored(fd) && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
}

WriteLease TakeWriteLease(int fd) {
    if (!BreakSignalIgnored(fd)) return WriteLease::CannotAsk;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return WriteLease::Granted;
    return errno == EAGAIN ? WriteLease::OpenElsewhere : WriteLease::CannotAsk;
}

void EndLease(int fd) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

bool IsOpenForWritingElsewhere(int fd, const struct stat& st) {
    const Lease lease = fd >= 0 ? AskForLease(fd) : Lease::CannotTell;
    if (lease == Lease::NoWriter) return false;
    if (lease == Lease::Writer && !OpenForWritingHere(st)) return true;
    return Table().Contains(st);
}

} // namespace velmora
