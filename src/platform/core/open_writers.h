#pragma once

#include <sys/stat.h>

namespace velmora {

// Whether another process of this workstation has the file open for writing,
// with or without a lock. `fd` is the caller's own descriptor of the file and
// `st` its status. With `askLease` (the caller may take a lease: its owner,
// or CAP_LEASE) it is a read-only one, closed by the caller right after (a
// lease taken on it goes with it), and the kernel is asked first: a read
// lease is refused while anybody has the file open for writing. Without (or
// where the lease cannot tell: a file system without leases, or the only
// writer may be this program itself), the open files of the processes this
// user may see answer, as /proc tells them: a reading begun at most 1.5 s
// ago (a writer that opened since and wrote is caught by the age rule),
// read again once a second a step at a time between the interface's events
// while questions come, never whole once per file, and never whole on the
// interface thread. May be asked from any thread. A writer is keyed by its
// mount's device and inode number, confirmed where those do not tell files
// apart (btrfs subvolumes share their mount's device; a kernel before 5.14
// gives no inode) by the status of the file behind it, asked only on the
// tested file's own file system. Readers never count, and neither do this
// program's descriptors. A writer on another machine of a share cannot be
// seen here.
bool IsOpenForWritingElsewhere(int fd, const struct stat& st, bool askLease);

// A reading of the open files begun longer ago than this answers no more:
// the file is asked after a whole new reading. Less than the age rule's
// kStillWritingMs, so that a writer that opened a file after the reading
// began and has written is caught by the age rule meanwhile.
inline constexpr int kOpenWritersReadingLifeMs = 1500;

// Begins a reading of the open files of the other processes, while they
// are needed (they answered a question of this program within the last
// minute), unless one less than a second old is there: read a step at a
// time between the interface's events, so that the questions of a list
// build about to start find it whole.
void ReadOpenWritersAhead();

// True when no other open file, of any process, reads or writes the file:
// a write lease on the caller's descriptor is granted only then. False also
// when no lease can be taken. The cheap answer for a file nobody has open;
// the caller closes `fd` right after, which ends the lease.
bool IsOpenedByNobodyElse(int fd);

// A write lease asked for on a descriptor of the caller's own. Granted only
// while no other open file of any process (this one's included) has the
// file open; it then stays on `fd` until EndLease or the descriptor closes,
// and every other open of the file waits for it meanwhile. OpenElsewhere:
// somebody has the file open. CannotAsk: not the file's owner, or a file
// system without leases.
enum class WriteLease { Granted, OpenElsewhere, CannotAsk };
WriteLease TakeWriteLease(int fd);
// Ends a lease taken on `fd`, if any.
void EndLease(int fd);

// For tests and benchmarks: the leases asked for and the readings of the
// open files begun since the program started.
struct OpenWritersCounts {
    long leasesGranted = 0;
    long leasesRefusedForAnOpener = 0; // somebody had the file open
    long leasesNotGiven = 0;           // not the owner, or no leases there
    long tableReads = 0;
};
OpenWritersCounts OpenWritersCounted();

} // namespace velmora
