#pragma once

#include <QString>

#include <functional>

namespace velmora::test {

// Failing renames, hard links, deletes, opens, status reads, folder listings
// and flushes on demand. Test programs are linked with the C library's rename,
// renameat2, link, linkat, unlink, open, stat, fstat, fstatat, opendir,
// readdir, closedir and fsync wrapped (see tests/CMakeLists.txt), so the
// program's own code runs unchanged and meets the failure where the file
// system would give it.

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

// Sets a listing fault for the object's life.
class ScopedListingFault {
  public:
    explicit ScopedListingFault(ListingFault fault) { SetListingFault(std::move(fault)); }
    ~ScopedListingFault() { SetListingFault(nullptr); }
    ScopedListingFault(const ScopedListingFault&) = delete;
    ScopedListingFault& operator=(const ScopedListingFault&) = delete;
};

} // namespace velmora::test
