#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

#include "platform/ftp/ftp_client.h"

namespace velmora {

// A file placed from an FTP folder whose server copy may have stayed (its
// proof could not be made, its delete was refused, its answer lost, or the
// program ended before it), as the server showed it and as it was placed.
struct FtpPlacedFile {
    QString name;
    qint64 size = -1;
    // A time to the second as MDTM sends it (MDTM's, or an MLSD or MLST
    // fact's); empty: none.
    QString fine;
    // A LIST line's time ("list=Dec 15 06:01"); empty: none.
    QString listed;
    // The day the LIST time was read: the year its time of day leaves out.
    QDate listedOn;
    // The digest of the bytes placed (FtpPlacedDigest); empty where they
    // could not be read.
    QByteArray digest;
    // The placed bytes were proven the server copy's and flushed to disk: a
    // delete of the server copy, while it still holds them, takes nothing
    // that is not placed.
    bool proven = false;
};

// What a file of the server folder is to the memory.
enum class FtpPlacedMatch {
    New,     // not placed before (or not found on the server)
    ToProve, // placed before, and the look shows nothing of another file:
             // a file of that name, size and time can still be another
             // (uploaded since with its time set, or within the server's
             // grain), so only its bytes tell
    Changed, // placed before, and the server's copy is another since
};

// How reading the memory went.
enum class FtpPlacedRead {
    Read,       // as it was kept (or nothing kept yet)
    Damaged,    // lines that are no record (or another folder's header):
                // read as far as it could be, and written anew
    Unreadable, // the file is there and cannot be read: left as it is
};

// The bytes' digest the memory keeps of a placed file: BLAKE2b-256 (as sure
// as SHA-256, and read more than twice as fast: a 500 MB file in about a
// second). Empty where the file cannot be read.
QByteArray FtpPlacedDigest(const QString& path);

// The files placed from one server folder (host, port, user, folder) that
// may still be on its server, so that none is placed twice while its server
// copy holds the bytes placed. It lives in a small file of its own in the
// program folder, one per server folder, whichever profile reaches it, that
// outlives the session and the program: appended to as each file is placed,
// flushed, before its delete is asked for, and as files leave it; written
// anew now and then. It holds at most kMostFiles files, the oldest leaving
// first (such a file would be placed again, never lost). Call its reads and
// writes off the interface thread.
class FtpPlacedMemory {
  public:
    static constexpr int kMostFiles = 10000;

    // The memory of the server folder that a profile's Server ID ("host" or
    // "host:port"), user and folder name, kept under the program folder.
    FtpPlacedMemory(const QString& programFolder, const QString& serverId, const QString& user,
                    const QString& serverFolder);

    // Reads what is kept; none reads as nothing placed.
    FtpPlacedRead Load();
    int Count() const { return int(files_.size()); }
    bool Holds(const QString& name) const { return files_.contains(name); }
    // The record of a held file; null when none.
    const FtpPlacedFile* Find(const QString& name) const;

    // What `look` (a look at `name` on the server) is to the memory: a size,
    // or a time of a kind both hold, that differs is another file; a file
    // found that shows nothing else is one to prove by its bytes.
    FtpPlacedMatch Match(const QString& name, const FtpFileFacts& look) const;

    // Notes a placed file, flushed to the disk before it returns; false when
    // it could not be written.
    bool Remember(const FtpPlacedFile& file);
    // Lets go of the files named: their server copies went or changed.
    // False when that could not be written.
    bool Forget(const QSet<QString>& names);
    // The held files that a full listing shows gone (not in `listed`) or
    // changed (what `listedFacts` gives of them differs).
    QSet<QString>
    GoneOrChanged(const QSet<QString>& listed,
                  const std::function<FtpFileFacts(const QString&)>& listedFacts) const;

    QString Path() const { return path_; }

  private:
    struct Held {
        FtpPlacedFile file;
        qint64 order = 0;
    };
    QByteArray Header() const;
    bool WriteWhole();
    // Appends the lines, flushed; written anew instead where the file is not
    // this folder's or holds too many lines beyond the files held.
    bool Append(const QByteArray& lines, int count);
    void DropOldest();

    QString path_;
    // The server folder, as the file's first line names it.
    QString where_;
    QHash<QString, Held> files_;
    qint64 nextOrder_ = 0;
    // The lines of the file past its first.
    qint64 lines_ = 0;
    // The file on disk was made for this server folder.
    bool ours_ = false;
};

// The record of a file just placed: its size and the times of the look after
// the download, or, where that look gave no time of a kind, of the look it
// was held against; the digest of its bytes, and whether they were proven.
FtpPlacedFile PlacedFileOf(const QString& name, qint64 size, const FtpFileFacts& after,
                           const FtpFileFacts& reference, QDate today, const QByteArray& digest,
                           bool proven);

} // namespace velmora
