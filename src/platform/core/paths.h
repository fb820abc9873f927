#pragma once

#include <QString>

namespace velmora {

// Where the program's fixed Windows paths land on this machine.
// "c:\" becomes the drive root (VELMORA_DRIVE, else the home folder) and
// every "\" becomes "/".
class Paths {
  public:
    // The drive root without a trailing separator.
    static QString DriveRoot();
    // <drive root>/Kelmor/Velmora, without a trailing separator.
    static QString ProgramFolder();
    // A stored or default path as it is used: a leading drive letter maps to
    // the drive root, backslashes become "/". A trailing separator is kept.
    static QString MapStoredPath(const QString& stored);
    // A folder variable: the mapped path, always ending with "/".
    static QString FolderVariable(const QString& stored);
    // The folder with a "/" at its end ("" gives "/").
    static QString WithSlash(const QString& folder);
    // A name in a folder, with one "/" between them.
    static QString Join(const QString& folder, const QString& name);
    // True when the text begins with a drive letter ("c:", "D:\...").
    static bool HasDriveLetter(const QString& stored);
};

} // namespace velmora
