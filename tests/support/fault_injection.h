#pragma once

#include <QString>

#include <functional>

struct stat;

namespace velmora::test {

// Failing renames, hard links, deletes, opens, status reads, folder
// listings, writes and flushes on demand, and the status another file system
// would give. Test programs are linked with the C library's rename,
// renameat2, link, linkat, unlink, open, stat, fstat, fstatat, fstatfs,
// opendir, readdir, closedir, write and fsync wrapped (see
// tests/CMakeLists.txt), so the program's own code runs unchanged and meets
// the failure where the file system would give it.

// Called before every rename with (from, to); a non-zero return is taken as
// the errno of a failed rename. Null: renames run as they are.
using RenameFault = std::function<int(const QString& from, const QString& to)>;
void SetRenameFault(RenameFault fault);

// Called before every hard link with (existing, new name); a non-zero return
// is taken as the errno of a refused link, as a file system without links or
// the system's protection of other users' files gives it. Null: links are
// made as they are.
using LinkFault = std::function<int(const QString& from, const QString& to)>;
void SetLinkFault(LinkFault fault);

// Called before every unlink with the path; a non-zero return is taken as the
// errno of a failed delete. Null: deletes run as they are.
using DeleteFault = std::function<int(const QString& path)>;
void SetDeleteFault(DeleteFault fault);

// Called before every fsync with the path of the file or folder flushed; a
// non-zero return is taken as the errno of a failed flush. Null: flushes run
// as they are.
using SyncFault = std::function<int(const QString& path)>;
void SetSyncFault(SyncFault fault);

// Called before every open of the program's own code with the path and the
// open's flags; a non-zero return is taken as the errno of a failed open. The
// fault may itself change the file first, as another workstation acting at
// that very moment would. Null: opens run as they are.
using OpenFault = std::function<int(const QString& path, int flags)>;
void SetOpenFault(OpenFault fault);

// Called before every status read (stat, fstat, fstatat) and open of the
// program's own code with the path of the file whose file system the call
// asks: a link of /proc/PID/fd followed is its target, one not followed is
// /proc's own. A non-zero return is taken as the errno of the failed call,
// as from a share whose server stopped answering (where the call would
// rather wait for ever). Null: the calls run as they are.
using FileSystemFault = std::function<int(const QString& path)>;
void SetFileSystemFault(FileSystemFault fault);

// Called with the folder when a listing opens it (Open) and before each of
// its entries is read (Read); a non-zero return is taken as the errno of the
// failed call, as a folder this user may not read or a share that drops
// part way would give it. Null: listings run as they are.
enum class ListingStep { Open, Read };
using ListingFault = std::function<int(const QString& folder, ListingStep step)>;
void SetListingFault(ListingFault fault);
// The listing fault of one folder (given with or without its trailing "/")
// that cannot be opened, as one this user may not read.
ListingFault FolderCannotBeOpened(const QString& folder);

// Called before every write with the path of the file written, the file's
// offset and the byte count; returns how many of the bytes the write takes
// (fewer: a short write), or a negative errno for a failed write. Null:
// writes run as they are.
using WriteFault = std::function<qint64(const QString& path, qint64 offset, qint64 size)>;
void SetWriteFault(WriteFault fault);
// The write fault of a drive that fills up once the file at path holds
// `bytes` bytes: a short write up to there, then ENOSPC.
WriteFault DiskFullAfter(const QString& path, qint64 bytes);

// Called after every status read (stat, fstat, fstatat) that succeeded, with
// the path of the file asked about (as the file system fault has it) and the
// status read; it may change the status as another file system would give
// it. Null: as they are.
using StatFault = std::function<void(const QString& path, struct stat& st)>;
void SetStatFault(StatFault fault);
// The times of one folder (given with or without its trailing "/") cut to
// whole steps of `stepSeconds` and set back by `behindSeconds`, as a file
// server with coarse stamps whose clock runs behind gives them.
StatFault CoarseStamps(const QString& folder, int stepSeconds, int behindSeconds);

// The times of a folder and of everything in it set back by `behindMs`, as a
// file server whose clock runs behind ours stamps them (a negative value: a
// clock running ahead).
StatFault StampsBehind(const QString& folder, qint64 behindMs);

// Called after every fstatfs that succeeded, with the path of the file or
// folder asked about; a non-zero return is given as the type of its file
// system (f_type). Null: as they are.
using FileSystemTypeFault = std::function<long(const QString& path)>;
void SetFileSystemTypeFault(FileSystemTypeFault fault);
// The type an SMB share gives, for the folder (with or without its trailing
// "/") and what lies in it.
FileSystemTypeFault OnAShare(const QString& folder);

// Called when the program's own code opens a file of /proc for reading, with
// its path and its text; it may change the text (returning true), as another
// kernel would give it (no "ino:" line in fdinfo before Linux 5.14) or as two
// file systems sharing a device number would. Null: as they are.
using ProcTextFault = std::function<bool(const QString& path, QByteArray& text)>;
void SetProcTextFault(ProcTextFault fault);

// A share's clock is read from a stamp of the kernel's coarse clock, up to a
// tick behind, a little before the time it is read with: a file's age by it
// may fall that much short of ours. The dated files' waits add it.
constexpr qint64 kShareClockSlackMs = 50;

// Files a test dated back to stand for settled ones (WriteOldFile, MakeOld,
// DateFile, WriteSineWav). Dating a file sets its change time to now, and the
// in-use test's age rule reads the change time, which nobody can set back:
// the first open of such a file by the program's own code waits, where need
// be, until its change time is kStillWritingMs old. The time passes for
// real, once for all the files dated together, and only where the program
// looks at them.
void AwaitSettledWhenOpened(const QString& path);
// The same for a path of exact bytes (a name that is not UTF-8).
void AwaitSettledWhenOpened(const QByteArray& native);
// The same wait, now: for a test that makes a new file once the others are
// settled.
void AwaitSettledNow(const QString& path);
// A file dated the given milliseconds back (ahead, when negative): one the
// modification time alone made settled (older than the bound, or further
// ahead than a minute) waits as above; any other is new, as its change time
// says, and an earlier wait for it is forgotten.
void NoteDated(const QString& path, qint64 ageMs);

// Sets a listing fault for the object's life.
class ScopedListingFault {
  public:
    explicit ScopedListingFault(ListingFault fault) { SetListingFault(std::move(fault)); }
    ~ScopedListingFault() { SetListingFault(nullptr); }
    ScopedListingFault(const ScopedListingFault&) = delete;
    ScopedListingFault& operator=(const ScopedListingFault&) = delete;
};

} // namespace velmora::test
