#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace velmora {

// Whether another workstation or program holds a file. Workstations hold an
// open-file-description read lock on every dictation they have open
// (FileHold); the test asks for a write lock without waiting. Also taken: a
// file another process of this workstation has open for writing, with or
// without a lock (IsOpenForWritingElsewhere; a reader alone does not count),
// a missing file or folder (nothing is created), a file nobody may write, and
// a file changed in the last 2 seconds (a writer elsewhere, or one that
// closes between bursts), or stamped up to a minute ahead, by the clock of
// the file system that stamps it (ChangedLately: a share's server may run
// behind or ahead of this workstation); a time further ahead counts as
// settled. fileInUseTestMode "Bypass" (exactly) switches the test off.
bool IsFileInUse(const QString& path, const QString& fileInUseTestMode);

// What the in-use test saw of a file, told apart as the kernel tells files
// apart: any write, truncation, re-mode or rename changes one of these.
struct FileWitness {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint32 mode = 0;
    bool operator==(const FileWitness&) const = default;
};

// Why a file counted as taken where no holder or writer is the cause: this
// workstation may not open it for writing (a read-only mount, no
// permission), it may not be written by anyone, or the file system failed
// the close of that open (a share that refuses it).
enum class InUseRefusal { None, Open, Mode, Close };
struct InUseRefused {
    InUseRefusal by = InUseRefusal::None;
    int error = 0; // errno
    bool operator==(const InUseRefused&) const = default;
};

// The in-use test with what it saw: the answer, the file as its descriptor
// showed it, and whether a "free" holds, as far as the age and permission
// rules go, for as long as the file stays as seen (its stamps were already
// older than the age rule). Locks and writers can come without any change
// of the file: StillFreeAsSeen asks those again.
struct InUseLook {
    bool inUse = true;
    bool lasting = false;
    FileWitness seen; // size -1: no plain file seen (not opened, or the test is off)
    // In use only because the file awaits its second look (AgeLook): a look
    // from this moment on (CLOCK_MONOTONIC, ns) settles it if it stays
    // unchanged; 0 otherwise.
    qint64 secondLookAtNs = 0;
    InUseRefused refused;
};
InUseLook LookIfFileInUse(const QString& path, const QString& fileInUseTestMode);

// Whether a file an earlier look found free and lasting is free still: the
// same file, unchanged (one open and status), and now held by nobody and
// written by nobody else. False also when it changed: the caller asks the
// whole test again.
bool StillFreeAsSeen(const QString& path, const FileWitness& seen);

// True when a dictation must not be renamed, moved or deleted now: another
// workstation or this program's player holds it, another process of this
// workstation has it open for writing, or it is still being written. A rename here would succeed
// where the shared folders refuse it.
bool IsHeldForMove(const QString& path);
// The same; `secondLookAtNs` as InUseLook's: held only until a second look.
bool IsHeldForMove(const QString& path, qint64* secondLookAtNs);
class FileHold;
// The same, but this program's own hold `own` of that very file does not
// count, so that the program can rename a dictation it keeps held from the
// other workstations; every other holder or writer does. A hold of another
// file counts as any other holder would.
bool IsHeldForMove(const QString& path, const FileHold& own);
// Only the holder part of IsHeldForMove: another open file (a workstation,
// the player) holds a lock on it. For the program's own output that it
// knows to be whole, however new it is. A file that cannot be opened counts
// as held.
bool IsLockedForMove(const QString& path);

// Who holds a lock on the file, as the system lists its locks: the other
// program's name and process number ("name (process N)"); an empty text when
// no other process can be named (none, or a lock not tied to a process).
QString LockHolderOf(const QString& path);

// The files of one pass (a list build, a step of the intake sweep) found
// taken only because they await their second look, where a share's change
// time cannot be trusted: the pass waits once, until the last of them may be
// looked at again, counted from their first looks, and then gives each its
// second look. A file that changed between its two looks is left for a later
// pass, as one being written.
class SecondLooks {
  public:
    // Notes a file found taken (0: not for this reason); true when it awaits
    // its second look, which the pass then owes it.
    bool Note(qint64 secondLookAtNs);
    bool Any() const { return count_ > 0; }
    int Count() const { return count_; }
    // The seconds until every noted file may be looked at again; 0 when none
    // is noted or the moment has passed.
    double SecondsLeft() const;
    // Waits that long, the interface running meanwhile; ends early once
    // `stop` holds (a Cancel pressed meanwhile).
    void Wait(const std::function<bool()>& stop = {}) const;

  private:
    qint64 dueNs_ = 0;
    int count_ = 0;
};

// Keeps a read lock on a file while this program has it open, so that other
// workstations see it as taken. Releases it when destroyed or released.
class FileHold {
  public:
    FileHold() = default;
    explicit FileHold(const QString& path) { Take(path); }
    ~FileHold() { Release(); }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;

    // Releases any earlier hold, then locks the file; false when the file
    // cannot be opened or another holder has it. A file that can only be
    // read is shared with other readers.
    bool Take(const QString& path);
    // The held file was renamed or moved to `path`: the hold, which holds
    // the file and not its name, goes on under the new name, taken again
    // there where the file system keeps the new name as another file.
    void Follow(const QString& path);
    void Release();
    bool IsHeld() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }
    // The file system the held file lay on when it was taken or followed,
    // as the kernel numbers it (0: not held): a folder that now shows
    // another is not where the file was (a share's mount gone), whatever
    // its own open file can still tell.
    quint64 Device() const { return device_; }

  private:
    friend bool IsHeldForMove(const QString& path, const FileHold& own);
    // Whether a lock of another open file lies on the held file.
    bool LockedElsewhere() const;
    int fd_ = -1;
    bool readOnly_ = false;
    quint64 device_ = 0;
    QString path_;
};

} // namespace velmora
