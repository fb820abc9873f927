#pragma once

#include <QString>

#include <sys/stat.h>

namespace velmora {

// Whether the file system of the open descriptor is one of this computer's
// own disks or memory (ext4, xfs, btrfs, tmpfs and the like): every change
// passes through this kernel, which stamps it by this computer's clock and
// tells it to a watch. A share's server stamps by its own clock.
bool IsThisComputersFileSystem(int fd);
// The same for the file open at `fd` whose path is given, asked once in a
// while a folder (as the age rule asks its folder's clock).
bool IsOnThisComputersFileSystem(int fd, const QString& path);

// Whether the file open at `fd` (its path and status given) was changed in
// the last 2 seconds, or is stamped up to a minute ahead, by the clock of the
// file system that stamped it: this computer's own, or a share's, whose
// server may run behind or ahead of ours by seconds or minutes. The change
// time counts, which the file system sets at every write and every change of
// the file's stamps and no writer can set; the modification time, which any
// writer may set, counts too where it says later. A share's clock is read
// from a stamp it has just set for us: a dot-temp made, given a modification
// time of its own, and removed in the file's folder, at most once every 10
// seconds a folder, and again before a file is let go on a reading older
// than 2 seconds or one a file's change since our last look stands earlier
// than (the server's clock stepped back). The share's change time is trusted
// only where that stamp proves it follows writes: it moved when the dot-temp
// was changed, stands within a day of our clock, and is not the modification
// time given. Where it does not, where no stamp can be made (a folder this
// user may not write), or one made could not be removed (it is not made
// there again), a file counts as settled only once two looks of ours at
// least 2 seconds apart saw the same size and times (the change time left
// out where it is the moment of the question).
bool ChangedLately(int fd, const QString& path, const struct stat& st);

// What the age rule saw besides its answer.
struct AgeLook {
    // A "no" holds for as long as the file's size and times stay as given:
    // every stamp already older than the rule's time (a stamp ahead comes
    // nearer as time goes), or settled by two looks.
    bool lasting = false;
    // A "yes" only because the file awaits its second look (its change time
    // cannot be trusted there, and no look of ours older than the rule's time
    // saw it as it is): a look from this moment on (CLOCK_MONOTONIC, in ns)
    // settles it if it stays unchanged. 0: no second look can settle it.
    qint64 secondLookAtNs = 0;
};
bool ChangedLately(int fd, const QString& path, const struct stat& st, AgeLook* look);

// Whether the change time of the file at `path` follows writes where it
// lives: this computer's own disk, or a share whose change time the clock's
// dot-temp proved (asked as the age rule asks its folder). Where it does not,
// only the size, the modification time and the bytes themselves show that a
// file stayed as it was.
bool ChangeTimeFollowsWrites(const QString& path);

// The times of that rule: how long a change keeps a file young, how far
// ahead a stamp still counts as one, how long a share's clock read from a
// stamp is kept, and how far from ours it may stand.
inline constexpr int kStillWritingMs = 2000;
inline constexpr int kStampedAheadMs = 60000;
inline constexpr int kShareClockLifeMs = 10000;
inline constexpr qint64 kShareClockPlausibleMs = 24LL * 3600 * 1000;

// This program has just renamed, moved, copied or re-moded the file at
// `path` without writing into it: `left` is the file as the program left it
// (its size and modification time then), `carries` the file whose age it
// keeps (the same file before a rename, the source of a copy). While the
// file stays exactly as that change left it (size, modification and change
// times), the age rule reads the times of `carries`, so that the program's
// own change, which sets the change time, does not hold the file; any later
// change, by anyone, shows in its times and ends this.
void NoteOwnChange(const QString& path, const struct stat& left, const struct stat& carries);

// True where the share clock's stamp, a file of this program's own, could
// not be removed from the folder (a server that lets users add files but
// not delete them): no name of any file goes there either.
bool OwnFilesStayIn(const QString& folder);

// For tests and benchmarks: the stamps made so far, and forgetting every
// clock and look kept.
long FileSystemClockProbes();
void ForgetFileSystemClocks();

} // namespace velmora
