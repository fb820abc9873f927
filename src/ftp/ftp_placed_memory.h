#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

#include "platform/ftp/ftp_client.h"

namespace velmora {

// A file placed from an FTP folder whose server copy stayed (its proof could
// not be made, its delete was refused or its answer lost), as the server
// showed it.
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
};

// What a file of the server folder is to the memory.
enum class FtpPlacedMatch {
    New,     // not placed before, or nothing tells it is the file placed
    Placed,  // placed before and on the server as it was: left there
    Changed, // placed before, and the server's copy is another since
};

// The files placed from one folder profile's server folder and left on the
// server, so that none is placed again while its server copy is as it was.
// It lives in a small file of its own in the program folder, one per
// profile, that outlives the session and the program: appended to, and
// flushed, as each file is placed, before its delete is asked for; written
// anew when files leave it. It belongs to the server folder it was made for
// (host, user, folder): a profile pointed elsewhere starts a new one. It
// holds at most kMostFiles files, the oldest leaving first (such a file
// would be placed again, never lost).
class FtpPlacedMemory {
  public:
    static constexpr int kMostFiles = 10000;

    // The memory of folder profile `folder` (1 to 25) for the server folder
    // named by host, user and folder, kept under the program folder.
    FtpPlacedMemory(const QString& programFolder, int folder, const QString& host,
                    const QString& user, const QString& serverFolder);

    // Reads what is kept; a file for another server folder, or none, reads
    // as nothing placed. False when the file is there and cannot be read.
    bool Load();
    int Count() const { return int(files_.size()); }
    bool Holds(const QString& name) const { return files_.contains(name); }

    // What `look` (a look at `name` on the server) is to the memory: the
    // same size and every time of a kind both hold the same, with one such
    // time at least, is the file placed; a size or such a time that
    // differs, another file.
    FtpPlacedMatch Match(const QString& name, const FtpFileFacts& look) const;

    // Notes a placed file, flushed to the disk before it returns (call it
    // off the interface thread); false when it could not be written.
    bool Remember(const FtpPlacedFile& file);
    // Lets go of the files named: their server copies went or changed.
    // Written anew (flushed) when any was held; false when that failed.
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
    static QByteArray Line(const FtpPlacedFile& file);
    bool WriteWhole();

    QString path_;
    QString where_;
    QHash<QString, Held> files_;
    qint64 nextOrder_ = 0;
    // The file holds lines beyond the files held (forgotten or replaced).
    qint64 lines_ = 0;
    // The file on disk was made for this server folder.
    bool ours_ = false;
};

// The record of a file just placed: its size and the times of the look after
// the download, or, where that look gave no time of a kind, of the look it
// was held against.
FtpPlacedFile PlacedFileOf(const QString& name, qint64 size, const FtpFileFacts& after,
                           const FtpFileFacts& reference, QDate today);

} // namespace velmora
