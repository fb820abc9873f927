#pragma once

#include <QString>

namespace velmora {

// One rename as the file system makes it, with none of the program's notes
// (FileOps renames through it and notes what it did). `replace`: a file of
// the target's name is replaced in one step. Otherwise an existing target is
// never replaced (EEXIST), also where the file system cannot refuse a
// replacing rename (a FUSE share): there a second name and the removal of
// the first stand in for it, counted only once the first is gone, or, where
// both names might stay, one rename once the share answers that the target
// is not there. 0, or -1 with errno.
int RenameOnFileSystem(const QString& from, const QString& to, bool replace);

} // namespace velmora
