#pragma once

#include <QString>

#include <sys/stat.h>

namespace velmora {

// The names of the folders the letter-case rule read last, kept between
// calls so that one check costs the same in a folder of 100 files as in one
// of 100,000. A kept folder is trusted only while its stamp (device, inode,
// modification and change times to the nanosecond, size) is the one read
// with its names. On this computer's own file systems a watch set before the
// listing tells every change of the folder's names by any program; the
// program's own changes made through FileOps are written into the kept
// names as they are made (Change), so a batch of moves into one folder reads
// it once, and any other change told meanwhile has the folder read again.
// On a share, whose other computers' changes no watch tells, a listing is
// trusted for two seconds, longer only once its stamp had been seen two
// seconds before it (a change in the same step of the server's clock came
// first); and a change of ours is never written in: the two status reads
// around it cannot show another program's change between them, so the
// folder is read again at the next check. A kept name found is looked at
// once more on the disk before it counts.
class FolderIndex {
  public:
    // The entry of the folder (a file, folder or link, dot-names too) equal
    // to the name without regard to case; an empty text when there is none
    // or the folder cannot be read.
    static QString FindCaseVariant(const QString& folder, const QString& name);
    // How many entries of the folder have names of other bytes than the
    // name's own that read as the name (bytes that are not UTF-8 read as
    // U+FFFD); -1 when the folder cannot be read.
    static int OthersReadingAs(const QString& folder, const QString& name);

    // One change of this process: a name taken from one folder and one put
    // into another or the same (either may be empty). Made before the
    // change, Done after it succeeded; without Done the folders' stamps tell
    // the next check that they changed.
    class Change {
      public:
        Change(const QString& fromFolder, const QString& toFolder);
        void Done(const QString& removed, const QString& added);

        struct Side {
            QString key;
            struct stat before {};
            bool seen = false;
        };

      private:
        Side from_, to_;
    };

    // How long a share's listing is trusted, and how long its stamp must
    // have stood before it for longer trust (a FAT share's time steps).
    static constexpr qint64 kShareTrustMs = 2000;

    // For tests and benchmarks: the whole listings made so far, and forgetting
    // everything kept.
    static long Listings();
    static void Forget();
};

} // namespace velmora
