#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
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
    // Its DOWNLOAD status record and alert were written. A file is noted as
    // placed before they are, so that a session ended in between leaves
    // them to the next one (from the two texts below).
    bool recorded = true;
    // The download queue's row that named it (the alert's file), and its
    // play length ("HH:MM:SS").
    QString itemText;
    QString lengthText;
};

// A server folder as a session reached it, and as its profile spells it.
struct FtpServerFolder {
    // The address and port the log-in reached, and the folder as the server
    // names it (FtpClient::ReachedFolder); empty where not known: the
    // profile's spelling stands in.
    QString reached;
    QByteArray folder;
    // The profile's Server ID ("host" or "host:port"), user and folder.
    QString serverId;
    QString user;
    QString typedFolder;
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
    Damaged,    // lines that are no record (one a crash cut, or another
                // folder's header): read as far as it could be, and written
                // anew; a file of a lost line may be placed again
    Unreadable, // the file is there and cannot be read: left as it is
};

// The bytes' digest the memory keeps of a placed file: BLAKE2b-256 (as sure
// as SHA-256, and read more than twice as fast: a 500 MB file in about a
// second). Empty where the file cannot be read.
QByteArray FtpPlacedDigest(const QString& path);

// The files placed from one server folder (the address reached, user, the
// folder as the server names it) that may still be on its server, so that
// none is placed twice while its server copy holds the bytes placed. It
// lives in a small file of its own in the program folder, one per server
// folder, whichever profile reaches it and however it spells the host and
// folder, that outlives the session and the program: appended to as each
// file is placed, flushed, before its record and its delete, and as files
// leave it; written anew now and then. It holds at most kMostFiles files,
// the oldest leaving first (such a file would be placed again, never lost).
// Call its reads and writes off the interface thread.
class FtpPlacedMemory {
  public:
    static constexpr int kMostFiles = 10000;

    // The memory of the server folder, kept under the program folder. The
    // memory an earlier program kept under the profile's spelling is taken
    // into it as it is read.
    FtpPlacedMemory(const QString& programFolder, const FtpServerFolder& folder);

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
    // Notes that the record and alert of a held file were written.
    bool MarkRecorded(const QString& name);
    // The held files whose record and alert were not written, oldest first.
    QList<FtpPlacedFile> Unrecorded() const;
    // Lets go of the files named: their server copies went or changed.
    // False when that could not be written.
    bool Forget(const QSet<QString>& names);
    // The held files that a full listing shows gone (not in `listed`) or
    // changed (what `listedFacts` gives of them differs).
    QSet<QString>
    GoneOrChanged(const QSet<QString>& listed,
                  const std::function<FtpFileFacts(const QString&)>& listedFacts) const;

    QString Path() const { return path_; }
    // Where an earlier program kept the memory of the folder as the profile
    // spells it (read into this one, then removed).
    QString EarlierPath() const { return earlierPath_; }

  private:
    struct Held {
        FtpPlacedFile file;
        qint64 order = 0;
    };
    QByteArray Header() const;
    // Reads the lines of `text` past its header into the files held; false
    // at a line that is no record (or one a crash cut).
    bool ReadLines(const QByteArray& text, qsizetype from);
    bool WriteWhole();
    // Appends the lines, flushed; written anew instead where the file is not
    // this folder's or holds too many lines beyond the files held.
    bool Append(const QByteArray& lines, int count);
    void DropOldest();

    QString path_;
    QString earlierPath_;
    // The server folder, as the file's first line names it, and as an
    // earlier program's file named it.
    QString where_;
    QString earlierWhere_;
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

// The look tells the held file from any new recording under its name: the
// bytes placed were proven the server copy's under a stamp that came more
// than a unit of it before them (so any write since shows another stamp),
// the look (not doubtful) shows its size and that time to the second again,
// believable, and the server keeps times to a second or two (`fineUnitMs`,
// FtpStampGrain's: a recording whose own time its uploader set falls in the
// same step only as the same recording). Where it does not (a minute's
// step, LIST's time alone, a placement unproven), only the bytes tell.
bool LookShowsPlacedFile(const FtpPlacedFile& held, const FtpFileFacts& look, bool doubtful,
                         qint64 fineUnitMs);

} // namespace velmora
