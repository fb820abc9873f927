#include "platform/core/file_system_clock.h"

#include "platform/core/file_ops.h"
#include "platform/core/folder_index.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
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
// A share's clock is trusted only this near ours: a change time of 0, or of
// a year far ahead, is no clock.
constexpr qint64 kPlausibleNs = kShareClockPlausibleMs * 1'000'000LL;
// The coarsest stamps a share gives (whole seconds): a change time may stand
// this much before the moment it was made.
constexpr qint64 kStampPrecisionNs = 1'000'000'000LL;
// The coarsest grain a file system keeps its times in (a FAT disk's).
constexpr qint64 kCoarsestGrainNs = 2 * kStampPrecisionNs;
// A server that stamps by a coarse tick (a Windows server's is 15.6 ms) may
// give our change of the probe the stamp of its making: asked once more
// after this.
constexpr int kCoarseTickMs = 20;
// The modification time the probe is given, this far from our now: within
// the plausible range and after the probe's making, so that a change time
// that is only the modification time fails no other check.
constexpr qint64 kProbeModifiedAheadNs = 3600'000'000'000LL + 123'456'789LL;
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
    bool read = false;    // a share whose clock was read from a stamp that follows writes
    // The share's "change time" is the moment it is asked: the looks leave
    // it out.
    bool changeTimeIsNow = false;
    qint64 stampNs = 0;   // that stamp
    qint64 stampAtNs = 0; // monotonic, just after it was read
};

// A file's change time at our last look, on a share whose clock was read.
struct Seen {
    qint64 ctimeNs;
    qint64 atNs; // monotonic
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
    qint64 links;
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
    std::unordered_map<InodeKey, Seen, InodeKeyHash> seen;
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

bool Plausible(qint64 stampNs) {
    const qint64 ourNs = NowNs(CLOCK_REALTIME);
    return stampNs > ourNs - kPlausibleNs && stampNs < ourNs + kPlausibleNs;
}

// Gives the probe a modification time of its own, which sets its change
// time: both times given, as every file system applies them (one of
// libfuse's high-level kind, bindfs among them, ignores a modification time
// given alone, and says it did it), and read back: false when the file system
// refuses the change or did not make it.
bool ChangeProbe(int fd, const struct stat& made, struct stat& after, qint64& atNs) {
    const qint64 modifiedNs = NowNs(CLOCK_REALTIME) + kProbeModifiedAheadNs;
    const timespec times[2] = {
        made.st_atim, {time_t(modifiedNs / 1'000'000'000), long(modifiedNs % 1'000'000'000)}};
    if (::futimens(fd, times) != 0) return false;
    // Read at once: the stamp was set before the call returned.
    atNs = NowNs(CLOCK_MONOTONIC);
    if (::fstat(fd, &after) != 0) return false;
    // Made, to the grain the file system keeps (a share's whole seconds, a
    // FAT disk's two).
    return std::abs(Ns(after.st_mtim) - modifiedNs) < kCoarsestGrainNs;
}

// Whether the probe's change time follows writes: it moved when we changed
// the probe, stands near our clock, and is not the modification time the
// probe was given (SFTP carries no change time: sshfs reports the
// modification time). A "change time" that moves while nothing changes is
// the moment of the question.
void ProveChangeTime(int fd, const struct stat& made, FolderClock& clock) {
    struct stat changed;
    qint64 atNs = 0;
    if (!ChangeProbe(fd, made, changed, atNs)) return;
    if (Ns(changed.st_ctim) == Ns(made.st_ctim)) {
        ::usleep(kCoarseTickMs * 1000);
        if (!ChangeProbe(fd, made, changed, atNs)) return;
    }
    const qint64 stampNs = Ns(changed.st_ctim);
    struct stat again;
    if (::fstat(fd, &again) != 0) return;
    if (Ns(again.st_ctim) != stampNs) {
        clock.changeTimeIsNow = true;
        return;
    }
    if (stampNs <= Ns(made.st_ctim) || !Plausible(stampNs) || stampNs == Ns(changed.st_mtim))
        return;
    clock.read = true;
    clock.stampNs = stampNs;
    clock.stampAtNs = atNs;
}

// The file system's clock, from a file it has just stamped: a dot-temp made
// in the folder, changed, and removed at once. The stamp was set before the
// call returned, so the time taken after it can only make the file system's
// clock seem behind (a file then counts as new a little longer, never less).
// Read only where its change time proves to follow writes. Called without
// the clocks' lock (a share's calls may wait), which it takes for a moment.
void ReadShareClock(const QString& folder, FolderClock& clock, Clocks& clocks) {
    clock.read = false;
    clock.changeTimeIsNow = false;
    {
        const std::lock_guard lock(clocks.mutex);
        if (clocks.keepsProbes.contains(folder)) return;
    }
    const QByteArray native = QFile::encodeName(folder);
    FolderIndex::Change made(QString(), folder);
    QByteArray name;
    int fd = -1;
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        name = native + kProbeName;
        for (qsizetype i = name.size() - 6; i < name.size(); ++i)
            name[i] = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        // Noted as this run's own before it is made: a kill at any point
        // before its removal (a share makes the file before its answer
        // comes) leaves it to the next start, not in the share for good.
        OwnTemps::NoteMade(name);
        fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) break;
        const int error = errno;
        OwnTemps::NoteGone(name);
        if (error != EEXIST) return;
    }
    if (fd < 0) return;
    {
        const std::lock_guard lock(clocks.mutex);
        ++clocks.probes;
    }
    // A byte in it: a share may make an empty file only after its close
    // has returned (rclone without its cache), and so bring it back after
    // its removal; one with bytes it makes before the close returns.
    (void)!::write(fd, "\n", 1);
    const QString probe = QFile::decodeName(name.mid(name.lastIndexOf('/') + 1));
    made.Done(QString(), probe);
    struct stat st;
    FolderClock proven = clock;
    if (::fstat(fd, &st) == 0) ProveChangeTime(fd, st, proven);
    ::close(fd);
    FolderIndex::Change removed(folder, QString());
    const bool unlinked = FileOps::UnlinkJustClosed(name) == 0;
    if (unlinked) removed.Done(probe, QString());
    if (unlinked || errno == ENOENT) {
        OwnTemps::NoteGone(name);
    } else {
        // A share that lets files be made but not removed would gather one
        // every few seconds: two looks serve there instead.
        const std::lock_guard lock(clocks.mutex);
        clocks.keepsProbes.insert(folder);
        return;
    }
    clock = proven;
}

bool SameLook(const OwnChange& change, const struct stat& st) {
    return change.size == qint64(st.st_size) && change.mtimeNs == Ns(st.st_mtim) &&
           change.ctimeNs == Ns(st.st_ctim);
}

// Whether the file, as the program's own change left it, has since only
// lost names: the same size and modification time, fewer links, a change
// time no earlier. A share's client that was asked to remove a name of a
// file still open keeps the file under a hidden name of its own until it is
// closed (libfuse's ".fuse_hidden", bindfs and unionfs-fuse among its file
// systems), and removes that name then: the rename's own last step, which
// sets the change time once more.
bool OnlyNamesWent(const OwnChange& change, const struct stat& st) {
    return change.size == qint64(st.st_size) && change.mtimeNs == Ns(st.st_mtim) &&
           qint64(st.st_nlink) >= 1 && qint64(st.st_nlink) < change.links &&
           Ns(st.st_ctim) >= change.ctimeNs;
}

// The file's modification and change times, or those it carries while it
// is as the program's own change left it, or has since only lost names.
AgeStamps AgeTimes(Clocks& clocks, const struct stat& st) {
    const auto it = clocks.own.find(InodeKey{st.st_dev, st.st_ino});
    if (it == clocks.own.end()) return {Ns(st.st_mtim), Ns(st.st_ctim)};
    OwnChange& change = it->second;
    if (OnlyNamesWent(change, st)) {
        change.ctimeNs = Ns(st.st_ctim);
        change.links = qint64(st.st_nlink);
    }
    if (SameLook(change, st)) return {change.carriedMtimeNs, change.carriedCtimeNs};
    clocks.own.erase(it);
    return {Ns(st.st_mtim), Ns(st.st_ctim)};
}

// Two looks of ours at least 2 seconds apart that saw the same size and
// times: nothing was written in between, whatever the server's clock says.
// A change time that is the moment of the question is left out.
// `firstNs`: when the first of the looks that saw the file as it is now was
// taken.
bool SeenUnchangedLongEnough(Clocks& clocks, const struct stat& st, const AgeStamps& times,
                             bool changeTimeIsNow, qint64 nowNs, qint64& firstNs) {
    const InodeKey key{st.st_dev, st.st_ino};
    const Look look{qint64(st.st_size), times.mtimeNs, changeTimeIsNow ? 0 : times.ctimeNs, nowNs};
    const auto it = clocks.looks.find(key);
    if (it != clocks.looks.end() && it->second.size == look.size &&
        it->second.mtimeNs == look.mtimeNs && it->second.ctimeNs == look.ctimeNs) {
        firstNs = it->second.firstNs;
        return nowNs - firstNs >= kStillWritingNs;
    }
    if (clocks.looks.size() >= kLooksKept) clocks.looks.clear();
    clocks.looks[key] = look;
    firstNs = nowNs;
    return false;
}

bool Recent(qint64 fileSystemNowNs, qint64 stampNs) {
    const qint64 ageNs = fileSystemNowNs - stampNs;
    return ageNs >= -kAheadNs && ageNs < kStillWritingNs;
}

// The share's time now, projected from its last reading on our monotonic
// clock.
qint64 ShareNow(const FolderClock& clock) {
    return clock.stampNs + (NowNs(CLOCK_MONOTONIC) - clock.stampAtNs);
}

bool RecentOnShare(const FolderClock& clock, const AgeStamps& times) {
    const qint64 nowNs = ShareNow(clock);
    return Recent(nowNs, times.ctimeNs) || Recent(nowNs, times.mtimeNs);
}

// Whether the file changed since our last look with a change time earlier
// than the share's clock, as its reading projects it, said at that look: the
// clock stepped back since it was read (a server's time corrected), and the
// reading would make a file written since look old.
bool Unexplained(const FolderClock& clock, const Seen& last, qint64 ctimeNs) {
    const qint64 shareAtLookNs = clock.stampNs + (last.atNs - clock.stampAtNs);
    return ctimeNs != last.ctimeNs && ctimeNs < shareAtLookNs - kStampPrecisionNs;
}

void Remember(Clocks& clocks, const InodeKey& key, qint64 ctimeNs, qint64 monoNs) {
    if (clocks.seen.size() >= kLooksKept && !clocks.seen.contains(key)) clocks.seen.clear();
    clocks.seen[key] = Seen{ctimeNs, monoNs};
}

bool IsThisComputersKind(const struct statfs& fs) {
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

} // namespace

bool IsThisComputersFileSystem(int fd) {
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && IsThisComputersKind(fs);
}

namespace {

// The clock of the folder of `path`, asked again once its reading is older
// than a share's clock lives; `ours` tells whether the file system is this
// computer's own. Under `lock`, which it lets go of while it asks: on a share
// each call may wait, and every other question of the rule (another
// thread's, the interface thread's of its own disk) would wait with it.
template <typename Ours>
FolderClock ClockOf(Clocks& clocks, std::unique_lock<std::mutex>& lock, const QString& path,
                    qint64 monoNs, Ours ours) {
    const QString folder = FolderOf(path);
    const FolderClock kept = clocks.folders.value(folder);
    if (kept.askedAtNs != 0 && monoNs - kept.askedAtNs < kClockLifeNs) return kept;
    FolderClock clock;
    clock.askedAtNs = monoNs;
    lock.unlock();
    clock.ours = ours();
    if (!clock.ours) ReadShareClock(folder, clock, clocks);
    lock.lock();
    clocks.folders.insert(folder, clock);
    return clock;
}

} // namespace

bool IsOnThisComputersFileSystem(int fd, const QString& path) {
    Clocks& clocks = Store();
    std::unique_lock lock(clocks.mutex);
    return ClockOf(clocks, lock, path, NowNs(CLOCK_MONOTONIC),
                   [fd] { return IsThisComputersFileSystem(fd); })
        .ours;
}

bool ChangeTimeFollowsWrites(const QString& path) {
    Clocks& clocks = Store();
    std::unique_lock lock(clocks.mutex);
    const FolderClock clock = ClockOf(clocks, lock, path, NowNs(CLOCK_MONOTONIC), [&] {
        const int folder =
            ::open(QFile::encodeName(FolderOf(path)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return false;
        const bool ours = IsThisComputersFileSystem(folder);
        ::close(folder);
        return ours;
    });
    return clock.ours || clock.read;
}

bool ChangedLately(int fd, const QString& path, const struct stat& st) {
    return ChangedLately(fd, path, st, nullptr);
}

bool ChangedLately(int fd, const QString& path, const struct stat& st, AgeLook* answer) {
    if (answer) *answer = AgeLook{};
    Clocks& clocks = Store();
    std::unique_lock lock(clocks.mutex);
    const qint64 monoNs = NowNs(CLOCK_MONOTONIC);
    const QString folder = FolderOf(path);
    FolderClock clock =
        ClockOf(clocks, lock, path, monoNs, [fd] { return IsThisComputersFileSystem(fd); });
    const AgeStamps times = AgeTimes(clocks, st);
    qint64 fileSystemNowNs = 0;
    bool recent = false;
    if (clock.ours) {
        fileSystemNowNs = NowNs(CLOCK_REALTIME);
        recent = Recent(fileSystemNowNs, times.ctimeNs) || Recent(fileSystemNowNs, times.mtimeNs);
    } else if (clock.read) {
        const InodeKey key{st.st_dev, st.st_ino};
        const qint64 ctimeNs = Ns(st.st_ctim);
        const auto lastSeen = [&]() -> std::optional<Seen> {
            const auto last = clocks.seen.find(key);
            if (last == clocks.seen.end()) return std::nullopt;
            return last->second;
        };
        const std::optional<Seen> last = lastSeen();
        bool unexplained = last && Unexplained(clock, *last, ctimeNs);
        recent = RecentOnShare(clock, times);
        // About to let the file go: on a reading younger than the age rule,
        // and one taken since a change its last reading cannot explain.
        if (!recent && (unexplained || monoNs - clock.stampAtNs >= kStillWritingNs)) {
            lock.unlock();
            ReadShareClock(folder, clock, clocks);
            lock.lock();
            clocks.folders.insert(folder, clock);
            if (clock.read) {
                unexplained = last && Unexplained(clock, *last, ctimeNs);
                recent = unexplained || RecentOnShare(clock, times);
            }
        }
        if (clock.read) {
            Remember(clocks, key, ctimeNs, monoNs);
            fileSystemNowNs = ShareNow(clock);
        }
    }
    if (!clock.ours && !clock.read) {
        qint64 firstNs = 0;
        const bool settled = SeenUnchangedLongEnough(clocks, st, times, clock.changeTimeIsNow,
                                                     NowNs(CLOCK_MONOTONIC), firstNs);
        if (answer) {
            answer->lasting = settled;
            if (!settled) answer->secondLookAtNs = firstNs + kStillWritingNs;
        }
        return !settled;
    }
    // Settled for as long as the stamps stay: all of them behind the clock
    // by the rule's time already (one far ahead comes nearer as time goes).
    // The file's own times count too: a note of the program's own change
    // may be forgotten.
    if (answer && !recent) {
        const auto old = [&](qint64 stampNs) {
            return fileSystemNowNs - stampNs >= kStillWritingNs;
        };
        answer->lasting =
            old(times.ctimeNs) && old(times.mtimeNs) && old(Ns(st.st_ctim)) && old(Ns(st.st_mtim));
    }
    return recent;
}

void NoteOwnChange(const QString& path, const struct stat& left, const struct stat& carries) {
    struct stat now;
    // Asked of the file system itself: a share's client may still answer
    // from before the change (FUSE keeps a second's status; a rename made by
    // a link and an unlink changes the file twice).
    if (::fstatat(AT_FDCWD, QFile::encodeName(path).constData(), &now,
                  AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC) != 0 ||
        !S_ISREG(now.st_mode))
        return;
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
    const InodeKey key{now.st_dev, now.st_ino};
    clocks.own[key] =
        OwnChange{qint64(now.st_size), Ns(now.st_mtim), Ns(now.st_ctim), qint64(now.st_nlink),
                  times.mtimeNs,       times.ctimeNs,   notedAtNs};
    // A share may give the file a new number under its new name (sshfs's
    // link and unlink): the looks taken of it go with it, so that the file
    // is not new to the two-look rule.
    const InodeKey was{carries.st_dev, carries.st_ino};
    if (was == key) return;
    if (const auto look = clocks.looks.find(was); look != clocks.looks.end())
        clocks.looks[key] = look->second;
}

bool OwnFilesStayIn(const QString& folderGiven) {
    QString folder = folderGiven;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    Clocks& clocks = Store();
    std::lock_guard lock(clocks.mutex);
    return clocks.keepsProbes.contains(folder);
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
    clocks.seen.clear();
    clocks.sweepNotesAt = kNotesBeforeSweep;
}

} // namespace velmora
