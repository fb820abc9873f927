#include "platform/core/open_writers.h"

#include "platform/core/folder_answer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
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

// A reading of the table begun this long ago is followed by a new one, read
// a step at a time between the interface's events.
constexpr long long kReadAgainNs = 1'000'000'000;
constexpr long long kReadingLifeNs = kOpenWritersReadingLifeMs * 1'000'000LL;
// The longest step of a reading made at once.
constexpr long long kStepNs = 5'000'000;
// Readings go on in the background this long after the last question the
// table answered; a reading is asked for ahead only within it.
constexpr long long kKeepReadingNs = 60'000'000'000;
// An inode number for a descriptor whose fdinfo gives none (Linux before
// 5.14).
constexpr unsigned long long kNoInode = ~0ull;

// Counted from every thread that asks (a list build asks on its own).
struct Counts {
    std::atomic<long> leasesGranted{0};
    std::atomic<long> leasesRefusedForAnOpener{0};
    std::atomic<long> leasesNotGiven{0};
    std::atomic<long> tableReads{0};
};
Counts g_counts;

// A file as /proc names it, without a word to the file system it lives on:
// the device of its mount (the same for every mount of one file system) and
// its inode number. On btrfs every subvolume of a mount numbers its inodes
// from the same start under the mount's one device: such a key is confirmed
// by the file's own status before it counts.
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
// of the open file itself (its mount, its inode where the kernel tells it,
// its open mode).
struct OpenFile {
    int mntId;
    unsigned long long ino; // kNoInode: not told
    bool writing;
};

bool OpenFileOf(const std::string& pid, const std::string& fd, OpenFile& out) {
    const std::string info = ReadProcFile("/proc/" + pid + "/fdinfo/" + fd, 256);
    unsigned long long mnt = 0, flags = 0;
    if (!FieldOf(info, "flags", 8, flags) || !FieldOf(info, "mnt_id", 10, mnt)) return false;
    if (!FieldOf(info, "ino", 10, out.ino)) out.ino = kNoInode;
    out.mntId = int(mnt);
    out.writing = (flags & O_ACCMODE) != O_RDONLY;
    return true;
}

// The device of each mount, from mountinfo ("36 35 98:0 / /mnt rw ...": the
// mount's number, its parent's, the file system's device). A mount of
// another mount namespace is looked up in the mountinfo of a process in it,
// each namespace read once.
class MountDevices {
  public:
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

bool KeyOf(MountDevices& mounts, const std::string& pid, const std::string& fd, FileKey& key,
           OpenFile* open = nullptr) {
    OpenFile file;
    if (!OpenFileOf(pid, fd, file) || !mounts.DeviceOf(file.mntId, pid, key.dev)) return false;
    key.ino = file.ino;
    if (open) *open = file;
    return true;
}

// The status of the file behind another process's descriptor, through its
// link in /proc. Only ever asked for a descriptor on the tested file's own
// file system (its mount's device), which the caller is using anyway.
bool StatusBehind(const std::string& pid, const std::string& fd, struct stat& st) {
    return ::fstatat(AT_FDCWD, ("/proc/" + pid + "/fd/" + fd).c_str(), &st, 0) == 0;
}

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

// Counts a lease asked for; the errno of a refusal is kept.
bool LeaseGranted(int fd, int type) {
    if (::fcntl(fd, F_SETLEASE, type) == 0) {
        ++g_counts.leasesGranted;
        return true;
    }
    const int refusal = errno;
    ++(refusal == EAGAIN ? g_counts.leasesRefusedForAnOpener : g_counts.leasesNotGiven);
    errno = refusal;
    return false;
}

Lease AskForLease(int fd) {
    if (!BreakSignalTaken(fd)) return Lease::CannotTell;
    // The lease goes with the caller's descriptor, closed at once.
    if (LeaseGranted(fd, F_RDLCK)) return Lease::NoWriter;
    // EACCES: not the file's owner; EINVAL: no leases on this file system.
    return errno == EAGAIN ? Lease::Writer : Lease::CannotTell;
}

// A descriptor that had a file open for writing when the table was read.
struct Writer {
    std::string pid;
    std::string fd;
    OpenFile file;
};

using Writers = std::unordered_map<FileKey, std::vector<Writer>, FileKeyHash>;

// One reading of the open files of the other processes this user may see,
// made a step at a time: a descriptor's link in /proc/PID/fd carries the
// open mode in its own mode bits (the write bit for a writer) and a path for
// a file of a file system (not a pipe or socket); its fdinfo names the mount
// and the inode. Nothing asks the file system a file lives on: one that
// stopped answering (a share whose server is gone) holds nothing up.
class Reading {
  public:
    Reading() : beganNs_(NowNs()), self_(std::to_string(::getpid())) {
        ++g_counts.tableReads;
        proc_ = ::opendir("/proc");
    }
    ~Reading() {
        if (fds_) ::closedir(fds_);
        if (proc_) ::closedir(proc_);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    long long BeganNs() const { return beganNs_; }
    bool Done() const { return !proc_; }

    // Reads on until the reading is done or the time given has passed.
    void Step(long long untilNs) {
        for (int n = 0; proc_; ++n) {
            if ((n & 63) == 63 && NowNs() >= untilNs) return;
            if (!fds_ && !NextProcess()) {
                ::closedir(proc_);
                proc_ = nullptr;
                return;
            }
            if (const struct dirent* f = ::readdir(fds_)) {
                if (IsNumber(f->d_name)) Look(f->d_name);
            } else {
                ::closedir(fds_);
                fds_ = nullptr;
            }
        }
    }

    Writers& Found() { return writers_; }
    // The writers of one mount's device whose fdinfo gave no inode, by the
    // device and inode of the file behind them (read on the first question
    // of a file of that file system, which the caller is using anyway).
    Writers& WithoutInodeOn(dev_t mountDev) {
        const auto done = resolved_.find(mountDev);
        if (done != resolved_.end()) return done->second;
        Writers& byStatus = resolved_[mountDev];
        const auto it = writers_.find(FileKey{mountDev, kNoInode});
        if (it == writers_.end()) return byStatus;
        for (const Writer& w : it->second) {
            struct stat st;
            if (StatusBehind(w.pid, w.fd, st))
                byStatus[FileKey{st.st_dev, (unsigned long long)st.st_ino}].push_back(w);
        }
        return byStatus;
    }

  private:
    bool NextProcess() {
        while (const struct dirent* p = ::readdir(proc_)) {
            if (!IsNumber(p->d_name) || p->d_name == self_) continue;
            pid_ = p->d_name;
            // Processes of other users refuse this; they cannot be seen.
            fds_ = ::opendir(("/proc/" + pid_ + "/fd").c_str());
            if (fds_) return true;
        }
        return false;
    }

    void Look(const char* name) {
        struct stat link;
        char target[2];
        const int at = ::dirfd(fds_);
        Writer writer{pid_, name, {}};
        FileKey key;
        if (::fstatat(at, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && (link.st_mode & S_IWUSR) != 0 &&
            ::readlinkat(at, name, target, sizeof target) > 0 && target[0] == '/' &&
            KeyOf(mounts_, pid_, writer.fd, key, &writer.file))
            writers_[key].push_back(std::move(writer));
    }

    long long beganNs_;
    std::string self_;
    DIR* proc_ = nullptr;
    DIR* fds_ = nullptr;
    std::string pid_;
    MountDevices mounts_;
    Writers writers_;
    std::map<dev_t, Writers> resolved_;
};

bool OnInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The table of the files the other processes hold open for writing: the
// last whole reading, begun at most 1.5 s ago, and the next one, read a step
// at a time (between the interface's events and at each question), so that
// no question waits for a whole reading while one is kept up to date.
// Questions may come from several threads (a list build asks on a thread of
// its own). The table's lock is held only briefly: a reading is stepped
// without it, by one thread at a time, and a whole reading is never made on
// the interface thread, which waits for one made on another (its timers
// and repaints running).
class OpenWritersTable {
  public:
    // `fd` is the caller's descriptor of the file and `st` its status;
    // `knownWriter`, that a lease was refused for a writer, which may be
    // this program itself.
    bool HasWriter(int fd, const struct stat& st, bool knownWriter) {
        std::unique_lock<std::mutex> lock(mutex_);
        const long long now = NowNs();
        wantedUntilNs_ = std::max(wantedUntilNs_, now + kKeepReadingNs);
        if (euid_ != ::geteuid()) {
            stepped_.wait(lock, [this] { return !stepping_; });
            last_.reset();
            next_.reset();
            euid_ = ::geteuid();
        }
        if (!ownMountsAtNs_ || now - ownMountsAtNs_ >= kReadingLifeNs) {
            ownMounts_ = MountDevices();
            ownMountsAtNs_ = now;
        }
        FileKey key;
        if (!KeyOf(ownMounts_, "self", std::to_string(fd), key)) return knownWriter;
        const dev_t mountDev = key.dev;
        key.ino = (unsigned long long)st.st_ino;
        // Files that report their mount's device are told apart by its
        // inode numbers; others (btrfs subvolumes) only by their own status.
        const bool keyed = mountDev == st.st_dev;
        if (knownWriter && !WrittenHere(key, st, keyed)) return true;
        Reading& reading = Current(lock, now);
        std::vector<const Writer*> candidates;
        if (const auto it = reading.Found().find(key); it != reading.Found().end())
            for (const Writer& w : it->second)
                candidates.push_back(&w);
        Writers& unnumbered = reading.WithoutInodeOn(mountDev);
        if (const auto it = unnumbered.find(FileKey{st.st_dev, (unsigned long long)st.st_ino});
            it != unnumbered.end())
            for (const Writer& w : it->second)
                candidates.push_back(&w);
        for (const Writer* w : candidates)
            if (StillWriting(*w, st, keyed)) return true;
        return false;
    }

    // A reading begun now, unless one less than a second old is there, but
    // only while questions need the table (one of them was answered by it
    // within the last minute): where leases answer every question, no
    // reading is made.
    void ReadAhead() {
        std::unique_lock<std::mutex> lock(mutex_);
        const long long now = NowNs();
        if (now >= wantedUntilNs_) return;
        if (!next_ && !stepping_ && (!last_ || now - last_->BeganNs() >= kReadAgainNs))
            next_ = std::make_unique<Reading>();
        Arm(0);
    }

    void StepInBackground() {
        std::unique_lock<std::mutex> lock(mutex_);
        const long long now = NowNs();
        if (now >= wantedUntilNs_) return;
        if (!next_ && last_ && now - last_->BeganNs() < kReadAgainNs) {
            Arm(int((kReadAgainNs - (now - last_->BeganNs())) / 1000000) + 1);
            return;
        }
        // Another thread steps it now: looked at again shortly.
        if (stepping_) {
            Arm(1);
            return;
        }
        StepNext(lock, now + kStepNs);
        Arm(0);
    }

  private:
    // The reading to answer from: the last whole one while it was begun
    // less than 1.5 s ago (a step of the next one made meanwhile), else a
    // whole new one. Under `lock`, which it may let go meanwhile.
    Reading& Current(std::unique_lock<std::mutex>& lock, long long now) {
        if (last_ && now - last_->BeganNs() < kReadingLifeNs) {
            if (now - last_->BeganNs() >= kReadAgainNs && !stepping_) StepNext(lock, now + kStepNs);
            Arm(0);
            return *last_;
        }
        // A question then uses the newest whole reading, however long its
        // making took.
        do {
            if (OnInterfaceThread()) {
                lock.unlock();
                RunOffInterfaceThread([this] {
                    std::unique_lock<std::mutex> own(mutex_);
                    WholeReading(own);
                });
                lock.lock();
            } else {
                WholeReading(lock);
            }
        } while (!last_);
        Arm(0);
        return *last_;
    }

    // Makes sure a whole reading begun since the call is there: one that
    // another thread is making is waited for, else one is made here.
    void WholeReading(std::unique_lock<std::mutex>& lock) {
        const long long since = NowNs();
        while (!last_ || last_->BeganNs() < since - kReadAgainNs) {
            if (stepping_) {
                stepped_.wait(lock, [this] { return !stepping_; });
                continue;
            }
            if (next_ && NowNs() - next_->BeganNs() >= kReadAgainNs) next_.reset();
            StepNext(lock, -1);
        }
    }

    // Reads the next reading on until `untilNs` (-1: to its end) without the
    // lock; a reading done takes the last one's place. Only one thread steps
    // at a time (none may be stepping when it is called).
    void StepNext(std::unique_lock<std::mutex>& lock, long long untilNs) {
        if (!next_) next_ = std::make_unique<Reading>();
        Reading* reading = next_.get();
        stepping_ = true;
        lock.unlock();
        reading->Step(untilNs < 0 ? std::numeric_limits<long long>::max() : untilNs);
        lock.lock();
        stepping_ = false;
        if (reading->Done()) last_ = std::move(next_);
        stepped_.notify_all();
    }

    // Steps of the next reading between the interface's events, on the
    // interface thread, where a timer can run; asked from another thread,
    // the timer is armed from the interface's next turn.
    void Arm(int ms) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        if (QThread::currentThread() != app->thread()) {
            if (!armAsked_.exchange(true))
                QMetaObject::invokeMethod(
                    app,
                    [this] {
                        armAsked_ = false;
                        Arm(0);
                    },
                    Qt::QueuedConnection);
            return;
        }
        if (!timer_) {
            timer_ = new QTimer(app);
            timer_->setSingleShot(true);
            QObject::connect(timer_, &QTimer::timeout, [this] { StepInBackground(); });
        }
        if (!timer_->isActive()) timer_->start(ms);
    }

    // Whether the writer of the table still has the file open for writing:
    // its fdinfo read again (a descriptor closed or reopened read-only since
    // no longer counts), and, where inode numbers do not tell files apart
    // (another subvolume, or no inode given), the status of the file behind
    // it, on the tested file's own file system.
    static bool StillWriting(const Writer& w, const struct stat& st, bool keyed) {
        OpenFile now;
        if (!OpenFileOf(w.pid, w.fd, now) || !now.writing || now.mntId != w.file.mntId ||
            now.ino != w.file.ino)
            return false;
        if (keyed && now.ino != kNoInode) return true;
        struct stat behind;
        return StatusBehind(w.pid, w.fd, behind) && behind.st_dev == st.st_dev &&
               behind.st_ino == st.st_ino;
    }

    // This program's own descriptors: the hold of a dictation it plays is a
    // lock, which the in-use test counts by itself; a writer here is
    // ourselves.
    bool WrittenHere(const FileKey& key, const struct stat& st, bool keyed) {
        DIR* dir = ::opendir("/proc/self/fd");
        if (!dir) return true;
        bool found = false;
        const int own = ::dirfd(dir);
        while (const struct dirent* e = ::readdir(dir)) {
            if (!IsNumber(e->d_name) || std::atoi(e->d_name) == own) continue;
            const int ownFd = std::atoi(e->d_name);
            const int flags = ::fcntl(ownFd, F_GETFL);
            FileKey other;
            if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY ||
                !KeyOf(ownMounts_, "self", e->d_name, other) || other.dev != key.dev)
                continue;
            // On the tested file's own file system: its own status says.
            struct stat mine;
            if ((keyed && other.ino == key.ino) ||
                (!(keyed && other.ino != kNoInode) && ::fstat(ownFd, &mine) == 0 &&
                 mine.st_dev == st.st_dev && mine.st_ino == st.st_ino)) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        return found;
    }

    std::mutex mutex_;
    // Signalled when a thread ends its step of the next reading.
    std::condition_variable stepped_;
    bool stepping_ = false;
    std::atomic<bool> armAsked_{false};
    long long wantedUntilNs_ = 0;
    long long ownMountsAtNs_ = 0;
    uid_t euid_ = 0;
    MountDevices ownMounts_;
    std::unique_ptr<Reading> last_;
    std::unique_ptr<Reading> next_;
    QPointer<QTimer> timer_;
};

OpenWritersTable& Table() {
    static OpenWritersTable table;
    return table;
}

} // namespace

bool IsOpenedByNobodyElse(int fd) {
    // The lease goes with the caller's descriptor, closed at once: one
    // system call less for every file of a list.
    return BreakSignalTaken(fd) && LeaseGranted(fd, F_WRLCK);
}

WriteLease TakeWriteLease(int fd) {
    if (!BreakSignalTaken(fd)) return WriteLease::CannotAsk;
    if (LeaseGranted(fd, F_WRLCK)) return WriteLease::Granted;
    return errno == EAGAIN ? WriteLease::OpenElsewhere : WriteLease::CannotAsk;
}

void EndLease(int fd) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

bool IsOpenForWritingElsewhere(int fd, const struct stat& st, bool askLease) {
    const Lease lease = askLease ? AskForLease(fd) : Lease::CannotTell;
    if (lease == Lease::NoWriter) return false;
    return Table().HasWriter(fd, st, lease == Lease::Writer);
}

void ReadOpenWritersAhead() {
    Table().ReadAhead();
}

OpenWritersCounts OpenWritersCounted() {
    OpenWritersCounts counts;
    counts.leasesGranted = g_counts.leasesGranted.load();
    counts.leasesRefusedForAnOpener = g_counts.leasesRefusedForAnOpener.load();
    counts.leasesNotGiven = g_counts.leasesNotGiven.load();
    counts.tableReads = g_counts.tableReads.load();
    return counts;
}

} // namespace velmora
