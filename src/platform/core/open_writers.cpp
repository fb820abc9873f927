#include "platform/core/open_writers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora {

namespace {

// The table is read again at most this often, whatever the files' times
// say: a writer that opened a file since and has written is caught by the
// age rule meanwhile.
constexpr long long kTableLifeMs = 1000;

// A file as /proc names it, without a word to the file system it lives on:
// the device of its mount (the same for every mount of one file system) and
// its inode number.
struct FileKey {
    dev_t dev;
    unsigned long long ino;
    bool operator==(const FileKey& o) const { return dev == o.dev && ino == o.ino; }
};

struct FileKeyHash {
    size_t operator()(const FileKey& k) const {
        return std::hash<unsigned long long>()(k.ino * 1000003u ^ (unsigned long long)k.dev);
    }
};

long long NowNs() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

bool IsNumber(const char* name) {
    if (!*name) return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// A /proc file, whole or its first `limit` bytes.
std::string ReadProcFile(const std::string& path, size_t limit) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return text;
}

// The number after "\n<field>:" in a /proc text; false when missing.
bool FieldOf(const std::string& text, const char* field, int base, unsigned long long& value) {
    const std::string tag = std::string("\n") + field + ":";
    const size_t at = ("\n" + text).find(tag);
    if (at == std::string::npos) return false;
    const char* start = text.c_str() + at + tag.size() - 1;
    char* end = nullptr;
    value = std::strtoull(start, &end, base);
    return end != start;
}

// An open descriptor as /proc/PID/fdinfo/N tells it: what the kernel keeps
// of the open file itself (its mount, its inode, its open mode).
struct OpenFile {
    int mntId;
    unsigned long long ino;
    bool writing;
};

bool OpenFileOf(const std::string& pid, const std::string& fd, OpenFile& out) {
    const std::string info = ReadProcFile("/proc/" + pid + "/fdinfo/" + fd, 256);
    unsigned long long mnt = 0, flags = 0;
    if (!FieldOf(info, "flags", 8, flags) || !FieldOf(info, "mnt_id", 10, mnt) ||
        !FieldOf(info, "ino", 10, out.ino))
        return false;
    out.mntId = int(mnt);
    out.writing = (flags & O_ACCMODE) != O_RDONLY;
    return true;
}

// The device of each mount, from mountinfo ("36 35 98:0 / /mnt rw ...": the
// mount's number, its parent's, the file system's device). A mount of
// another mount namespace is looked up in the mountinfo of a process in it,
// each namespace read once until Forget().
class MountDevices {
  public:
    void Forget() {
        devices_.clear();
        namespaces_.clear();
    }

    bool DeviceOf(int mntId, const std::string& pid, dev_t& dev) {
        auto it = devices_.find(mntId);
        if (it == devices_.end()) {
            char ns[64];
            const std::string link = "/proc/" + pid + "/ns/mnt";
            const ssize_t n = ::readlink(link.c_str(), ns, sizeof ns);
            if (n <= 0 || !namespaces_.insert(std::string(ns, size_t(n))).second) return false;
            Load(pid);
            it = devices_.find(mntId);
            if (it == devices_.end()) return false;
        }
        dev = it->second;
        return true;
    }

  private:
    void Load(const std::string& pid) {
        const std::string text = ReadProcFile("/proc/" + pid + "/mountinfo", 16 << 20);
        const char* line = text.c_str();
        while (*line) {
            int id = 0, parent = 0;
            unsigned major = 0, minor = 0;
            if (std::sscanf(line, "%d %d %u:%u", &id, &parent, &major, &minor) == 4)
                devices_[id] = makedev(major, minor);
            const char* next = std::strchr(line, '\n');
            if (!next) break;
            line = next + 1;
        }
    }

    std::unordered_map<int, dev_t> devices_;
    std::unordered_set<std::string> namespaces_;
};

enum class Lease { NoWriter, Writer, CannotTell };

void IgnoreBreak(int) {}

// The kernel signals a lease's break with SIGIO, whose default would end
// this program. Nothing else of it uses the signal, so a handler that does
// nothing takes it; a handled signal, unlike an ignored one, is back at its
// default in every program started from here. One already ignored stays so.
bool SigioTaken() {
    static const bool taken = [] {
        struct sigaction now = {};
        if (::sigaction(SIGIO, nullptr, &now) != 0) return false;
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) return true;
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return false;
        struct sigaction quiet = {};
        quiet.sa_handler = IgnoreBreak;
        quiet.sa_flags = SA_RESTART;
        sigemptyset(&quiet.sa_mask);
        return ::sigaction(SIGIO, &quiet, nullptr) == 0;
    }();
    return taken;
}

// Where something else handles SIGIO, the lease asks for SIGURG instead.
bool BreakSignalTaken(int fd) {
    return SigioTaken() || ::fcntl(fd, F_SETSIG, SIGURG) == 0;
}

Lease AskForLease(int fd) {
    if (!BreakSignalTaken(fd)) return Lease::CannotTell;
    // The lease goes with the caller's descriptor, closed at once.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::NoWriter;
    // EACCES: not the file's owner; EINVAL: no leases on this file system.
    return errno == EAGAIN ? Lease::Writer : Lease::CannotTell;
}

// The regular files that the other processes this user may see hold open
// for writing, as /proc tells them: a descriptor's link in /proc/PID/fd
// carries the open mode in its own mode bits (the write bit for a writer)
// and a path for a file of a file system (not a pipe or socket); its fdinfo
// names the mount and the inode. Nothing asks the file system a file lives
// on: one that stopped answering (a share whose server is gone) holds
// nothing up.
class OpenWritersTable {
  public:
    // `fd` is the caller's descriptor of the file; `knownWriter`, that a
    // lease was refused for a writer, which may be this program itself.
    bool HasWriter(int fd, bool knownWriter) {
        std::lock_guard<std::mutex> guard(mutex_);
        const long long now = NowNs();
        if (euid_ != ::geteuid()) {
            readAtNs_ = -1;
            euid_ = ::geteuid();
        }
        if (mountsAtNs_ < 0 || now - mountsAtNs_ >= kTableLifeMs * 1000000) {
            mounts_.Forget();
            mountsAtNs_ = now;
        }
        FileKey key;
        if (!KeyOf("self", std::to_string(fd), key)) return knownWriter;
        if (knownWriter && !WrittenHere(key)) return true;
        if (readAtNs_ < 0 || now - readAtNs_ >= kTableLifeMs * 1000000) {
            Read();
            readAtNs_ = now;
        }
        const auto it = writers_.find(key);
        return it != writers_.end() && StillWriting(it->second);
    }

  private:
    // A descriptor that had a file open for writing when the table was read.
    struct Writer {
        std::string pid;
        std::string fd;
        OpenFile file;
    };

    bool KeyOf(const std::string& pid, const std::string& fd, FileKey& key,
               OpenFile* open = nullptr) {
        OpenFile file;
        if (!OpenFileOf(pid, fd, file) || !mounts_.DeviceOf(file.mntId, pid, key.dev)) return false;
        key.ino = file.ino;
        if (open) *open = file;
        return true;
    }

    // Whether one of the file's writers of the table still has it open for
    // writing: a file held open keeps its inode, so a number the table knew
    // is never another file's while its writer holds it.
    bool StillWriting(const std::vector<Writer>& writers) {
        for (const Writer& w : writers) {
            OpenFile now;
            if (OpenFileOf(w.pid, w.fd, now) && now.writing && now.mntId == w.file.mntId &&
                now.ino == w.file.ino)
                return true;
        }
        return false;
    }

    // This program's own descriptors: the hold of a dictation it plays is a
    // lock, which the in-use test counts by itself; a writer here is
    // ourselves.
    bool WrittenHere(const FileKey& key) {
        DIR* dir = ::opendir("/proc/self/fd");
        if (!dir) return true;
        bool found = false;
        const int own = ::dirfd(dir);
        while (const struct dirent* e = ::readdir(dir)) {
            if (!IsNumber(e->d_name) || std::atoi(e->d_name) == own) continue;
            const int flags = ::fcntl(std::atoi(e->d_name), F_GETFL);
            FileKey other;
            if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || !KeyOf("self", e->d_name, other))
                continue;
            if (other == key) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        return found;
    }

    void Read() {
        writers_.clear();
        DIR* proc = ::opendir("/proc");
        if (!proc) return;
        const std::string self = std::to_string(::getpid());
        while (const struct dirent* p = ::readdir(proc)) {
            if (!IsNumber(p->d_name) || p->d_name == self) continue;
            const std::string pid = p->d_name;
            // Processes of other users refuse this; they cannot be seen.
            DIR* fds = ::opendir(("/proc/" + pid + "/fd").c_str());
            if (!fds) continue;
            const int at = ::dirfd(fds);
            while (const struct dirent* f = ::readdir(fds)) {
                if (!IsNumber(f->d_name)) continue;
                struct stat link;
                char target[2];
                Writer writer{pid, f->d_name, {}};
                FileKey key;
                if (::fstatat(at, f->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                    (link.st_mode & S_IWUSR) != 0 &&
                    ::readlinkat(at, f->d_name, target, sizeof target) > 0 && target[0] == '/' &&
                    KeyOf(pid, writer.fd, key, &writer.file))
                    writers_[key].push_back(std::move(writer));
            }
            ::closedir(fds);
        }
        ::closedir(proc);
    }

    std::mutex mutex_;
    long long readAtNs_ = -1;
    long long mountsAtNs_ = -1;
    uid_t euid_ = 0;
    MountDevices mounts_;
    std::unordered_map<FileKey, std::vector<Writer>, FileKeyHash> writers_;
};

OpenWritersTable& Table() {
    static OpenWritersTable table;
    return table;
}

} // namespace

bool IsOpenedByNobodyElse(int fd) {
    // The lease goes with the caller's descriptor, closed at once: one
    // system call less for every file of a list.
    return BreakSignalTaken(fd) && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
}

WriteLease TakeWriteLease(int fd) {
    if (!BreakSignalTaken(fd)) return WriteLease::CannotAsk;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return WriteLease::Granted;
    return errno == EAGAIN ? WriteLease::OpenElsewhere : WriteLease::CannotAsk;
}

void EndLease(int fd) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

bool IsOpenForWritingElsewhere(int fd, bool askLease) {
    const Lease lease = askLease ? AskForLease(fd) : Lease::CannotTell;
    if (lease == Lease::NoWriter) return false;
    return Table().HasWriter(fd, lease == Lease::Writer);
}

} // namespace velmora
