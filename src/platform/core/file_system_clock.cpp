#include "platform/core/file_system_clock.h"

#include "platform/core/folder_index.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>

namespace velmora {

namespace {

constexpr qint64 kStillWritingNs = kStillWritingMs * 1'000'000LL;
// How far a share's server clock may run ahead of the file system's clock
// as we read it (coarse stamps, a server that sets a time of its own).
constexpr qint64 kAheadNs = kStampedAheadMs * 1'000'000LL;
// A folder's kind and clock are asked again after this: a server's clock may
// be set meanwhile.
constexpr qint64 kClockLifeNs = kShareClockLifeMs * 1'000'000LL;
// Looks kept for the two-look rule; beyond, all are forgotten (a file then
// needs two looks again: later, never wrongly). The same for the notes of
// the program's own changes (a file then waits out its change time).
constexpr size_t kLooksKept = 200000;
// Notes kept before the old ones are swept out.
constexpr size_t kNotesBeforeSweep = 8192;
// A dot-temp's name, swept as one if a killed program leaves it.
const char kProbeName[] = "/.velmora-clock.vtmp-XXXXXX";
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

qint64 Ns(const timespec& t) {
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 NowNs(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return Ns(t);
}

// What is known of the clock that stamps a folder's files.
struct FolderClock {
    qint64 askedAtNs = 0; // monotonic
    bool ours = false;    // this computer's file system: our own clock
    bool read = false;    // a share whose clock was read from a stamp
    qint64 stampNs = 0;   // that stamp
    qint64 stampAtNs = 0; // monotonic, just after it was read
};

struct Look {
    qint64 size;
    qint64 mtimeNs;
    qint64 ctimeNs;
    qint64 firstNs; // monotonic
};

struct InodeKey {
    dev_t dev;
    ino_t ino;
    bool operator==(const InodeKey& o) const { return dev == o.dev && ino == o.ino; }
};
struct InodeKeyHash {
    size_t operator()(const InodeKey& k) const {
        return std::hash<unsigned long long>()((unsigned long long)k.ino * 1000003u ^
                                               (unsigned long long)k.dev);
    }
};

struct AgeStamps {
    qint64 mtimeNs;
    qint64 ctimeNs;
};

// A change of the program's own: the file as it left it, and the times of
// the file whose age it keeps.
struct OwnChange {
    qint64 size;
    qint64 mtimeNs;
    qint64 ctimeNs;
    qint64 carriedMtimeNs;
    qint64 carriedCtimeNs;
    qint64 notedAtNs; // monotonic
};

struct Clocks {
    std::mutex mutex;
    QHash<QString, FolderClock> folders;
    // Folders where a dot-temp of ours could not be removed: none is made
    // there again.
    QSet<QString> keepsProbes;
    std::unordered_map<InodeKey, Look, InodeKeyHash> looks;
    std::unordered_map<InodeKey, OwnChange, InodeKeyHash> own;
    size_t sweepNotesAt = kNotesBeforeSweep;
    long probes = 0;
};

Clocks& Store() {
    static Clocks clocks;
    return clocks;
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The file system's clock, from a file it has just stamped: a dot-temp made
// in the folder and removed at once. The stamp was set before the open
// returned, so the time taken after it can only make the file system's clock
// seem behind (a file then counts as new a little longer, never less).
bool ReadShareClock(const QString& folder, FolderClock& clock, Clocks& clocks) {
    if (clocks.keepsProbes.contains(folder)) return false;
    const QByteArray native = QFile::encodeName(folder);
    FolderIndex::Change made(QString(), folder);
    QByteArray name;
    int fd = -1;
    qint64 atNs = 0;
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        name = native + kProbeName;
        for (qsizetype i = name.size() - 6; i < name.size(); ++i)
            name[i] = kLetters[std::rand() % (sizeof kLetters - 1)];
        fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        const int openError = errno;
        // Read at once: the stamp was set before the open returned.
        atNs = NowNs(CLOCK_MONOTONIC);
        if (fd < 0 && openError != EEXIST) return false;
    }
    if (fd < 0) return false;
    ++clocks.probes;
    const QString probe = QFile::decodeName(name.mid(name.lastIndexOf('/') + 1));
    made.Done(QString(), probe);
    struct stat st;
    const bool stamped = ::fstat(fd, &st) == 0;
    ::close(fd);
    FolderIndex::Change removed(folder, QString());
    if (::unlink(name.constData()) == 0) {
        removed.Done(probe, QString());
    } else if (errno != ENOENT) {
        // A share that lets files be made but not removed would gather one
        // every few seconds: two looks serve there instead.
        clocks.keepsProbes.insert(folder);
        return false;
    }
    if (!stamped) return false;
    clock.stampNs = Ns(st.st_ctim);
    clock.stampAtNs = atNs;
    return true;
}

bool SameLook(const OwnChange& change, const struct stat& st) {
    return change.size == qint64(st.st_size) && change.mtimeNs == Ns(st.st_mtim) &&
           change.ctimeNs == Ns(st.st_ctim);
}

// The file's modification and change times, or those it carries while it
// is as the program's own change left it.
AgeStamps AgeTimes(Clocks& clocks, const struct stat& st) {
    const auto it = clocks.own.find(InodeKey{st.st_dev, st.st_ino});
    if (it == clocks.own.end()) return {Ns(st.st_mtim), Ns(st.st_ctim)};
    if (SameLook(it->second, st)) return {it->second.carriedMtimeNs, it->second.carriedCtimeNs};
    clocks.own.erase(it);
    return {Ns(st.st_mtim), Ns(st.st_ctim)};
}

// Two looks of ours at least 2 seconds apart that saw the same size and
// times: nothing was written in between, whatever the server's clock says.
bool SeenUnchangedLongEnough(Clocks& clocks, const struct stat& st, const AgeStamps& times,
                             qint64 nowNs) {
    const InodeKey key{st.st_dev, st.st_ino};
    const Look look{qint64(st.st_size), times.mtimeNs, times.ctimeNs, nowNs};
    const auto it = clocks.looks.find(key);
    if (it != clocks.looks.end() && it->second.size == look.size &&
        it->second.mtimeNs == look.mtimeNs && it->second.ctimeNs == look.ctimeNs)
        return nowNs - it->second.firstNs >= kStillWritingNs;
    if (clocks.looks.size() >= kLooksKept) clocks.looks.clear();
    clocks.looks[key] = look;
    return false;
}

bool Recent(qint64 fileSystemNowNs, qint64 stampNs) {
    const qint64 ageNs = fileSystemNowNs - stampNs;
    return ageNs >= -kAheadNs && ageNs < kStillWritingNs;
}

} // namespace

bool IsThisComputersFileSystem(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0x4D44:     // vfat
    case 0x2011BAB0: // exfat
    case 0x7366746E: // ntfs3
        return true;
    default:
        return false;
    }
}

bool ChangedLately(int fd, const QString& path, const struct stat& st) {
    return ChangedLately(fd, path, st, nullptr);
}

bool ChangedLately(int fd, const QString& path, const struct stat& st, bool* lasting) {
    if (lasting) *lasting = false;
    Clocks& clocks = Store();
    std::lock_guard lock(clocks.mutex);
    const qint64 monoNs = NowNs(CLOCK_MONOTONIC);
    const QString folder = FolderOf(path);
    FolderClock& clock = clocks.folders[folder];
    if (clock.askedAtNs == 0 || monoNs - clock.askedAtNs >= kClockLifeNs) {
        clock = FolderClock{};
        clock.askedAtNs = monoNs;
        clock.ours = IsThisComputersFileSystem(fd);
        if (!clock.ours) clock.read = ReadShareClock(folder, clock, clocks);
    }
    const AgeStamps times = AgeTimes(clocks, st);
    qint64 fileSystemNowNs = 0;
    if (clock.ours)
        fileSystemNowNs = NowNs(CLOCK_REALTIME);
    else if (clock.read)
        fileSystemNowNs = clock.stampNs + (NowNs(CLOCK_MONOTONIC) - clock.stampAtNs);
    else {
        const bool settled = SeenUnchangedLongEnough(clocks, st, times, NowNs(CLOCK_MONOTONIC));
        if (lasting) *lasting = settled;
        return !settled;
    }
    const bool recent =
        Recent(fileSystemNowNs, times.ctimeNs) || Recent(fileSystemNowNs, times.mtimeNs);
    // Settled for as long as the stamps stay: all of them behind the clock
    // by the rule's time already (one far ahead comes nearer as time goes).
    // The file's own times count too: a note of the program's own change
    // may be forgotten.
    if (lasting && !recent) {
        const auto old = [&](qint64 stampNs) {
            return fileSystemNowNs - stampNs >= kStillWritingNs;
        };
        *lasting =
            old(times.ctimeNs) && old(times.mtimeNs) && old(Ns(st.st_ctim)) && old(Ns(st.st_mtim));
    }
    return recent;
}

void NoteOwnChange(const QString& path, const struct stat& left, const struct stat& carries) {
    struct stat now;
    if (::lstat(QFile::encodeName(path).constData(), &now) != 0 || !S_ISREG(now.st_mode)) return;
    // Written since the program left it: that change is not the program's.
    if (now.st_size != left.st_size || Ns(now.st_mtim) != Ns(left.st_mtim)) return;
    Clocks& clocks = Store();
    std::lock_guard lock(clocks.mutex);
    // A file moved twice keeps the age it had before the first move.
    const AgeStamps times = AgeTimes(clocks, carries);
    const qint64 notedAtNs = NowNs(CLOCK_MONOTONIC);
    // A batch of moves (a relocation into Completed) notes every file; a
    // note forgotten only holds its file a little longer, never less. Those
    // older than a share's clock are of no more use.
    if (clocks.own.size() >= clocks.sweepNotesAt) {
        std::erase_if(clocks.own, [&](const auto& note) {
            return notedAtNs - note.second.notedAtNs >= kClockLifeNs;
        });
        // Swept again only once as many more are noted: the sweeps cost no
        // more than the notes.
        clocks.sweepNotesAt = std::max(kNotesBeforeSweep, 2 * clocks.own.size());
    }
    if (clocks.own.size() >= kLooksKept) clocks.own.clear();
    clocks.own[InodeKey{now.st_dev, now.st_ino}] =
        OwnChange{qint64(now.st_size), Ns(now.st_mtim), Ns(now.st_ctim),
                  times.mtimeNs,       times.ctimeNs,   notedAtNs};
}

long FileSystemClockProbes() {
    Clocks& clocks = Store();
    std::lock_guard lock(clocks.mutex);
    return clocks.probes;
}

void ForgetFileSystemClocks() {
    Clocks& clocks = Store();
    std::lock_guard lock(clocks.mutex);
    clocks.folders.clear();
    clocks.keepsProbes.clear();
    clocks.looks.clear();
    clocks.own.clear();
    clocks.sweepNotesAt = kNotesBeforeSweep;
}

} // namespace velmora
