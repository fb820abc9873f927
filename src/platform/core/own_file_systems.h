#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Whether `path` lies on this computer's own file systems (its disks and
// memory: ext4, xfs, btrfs, tmpfs, overlay and the like), as the mount table
// tells it. Such a folder answers whatever the machine's load; a share's
// server (NFS, SMB, sshfs and every other FUSE file system) may fall silent.
// Nothing of another file system is called on the way: the path is followed,
// link by link, only through this computer's own file systems, and the first
// part of it that lies on another, or on a kind not known, makes it no
// folder of this computer's own. A part that does not exist ends the way on
// the file system it would lie on. Any thread; costs a read of the mount
// table and a status read of each part of the path.
bool OnThisComputersOwnFileSystems(const QString& path);
// The same for each of `paths`, the mount table read once.
QList<bool> OnThisComputersOwnFileSystems(const QStringList& paths);

} // namespace velmora
