#pragma once

#include "platform/core/file_ops.h"
#include "settings/database_hold.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class Clock;

// The start-up upkeep of the settings database, on the closed file: a live
// file when there is none, an integrity check, a compacted copy made with
// VACUUM INTO and checked, and the swap that keeps the previous file as the
// backup.
//
// The live file is never missing: the backup is a copy of the live file
// made beside it, and the checked copy replaces the live name in one rename.
// Whatever fails, the live file (and the older backup, unless the new one is
// complete) stays as it was. A backup is only ever replaced by a copy of a
// live file that was there before this start. A damaged live file is never
// deleted: it goes aside under a stamped name before the backup takes its
// place. From the compaction to the swap the live file is held against other
// programs (DatabaseHold): none commits meanwhile, and one that has the file
// open keeps it, uncompacted until a start where none has.
class DatabaseUpkeep {
  public:
    // How long a check waits for another program's lock on a file.
    static constexpr int kBusyTimeoutMs = 5000;

    // The clock stamps the name of a damaged live file kept aside.
    DatabaseUpkeep(const QString& programFolder, const Clock& clock,
                   int busyTimeoutMs = kBusyTimeoutMs);

    static QString LiveName() { return QStringLiteral("Velmora.mdb"); }
    static QString CompactedName() { return QStringLiteral("Compacted_Velmora.mdb"); }
    static QString BackupName() { return QStringLiteral("Backup_Velmora.mdb"); }

    QString LivePath() const;
    QString CompactedPath() const;
    QString BackupPath() const;

    // The name a damaged live file is kept under: "Damaged_Velmora", then
    // month, day, year, hours, minutes and seconds, then ".mdb".
    static QString KeptDamagedName(const QDateTime& stamp);
    // The same for a backup that is not sound: "Damaged_Backup_Velmora ...".
    static QString KeptDamagedBackupName(const QDateTime& stamp);

    // Where the live file came from.
    enum class LiveFile {
        Present,             // it was there (see liveHealth: it may be damaged, busy or
                             // unreadable, and is then left as it was)
        RestoredFromBackup,  // it was missing: a checked copy of the intact backup
        RestoredOverDamaged, // it was damaged and is kept aside: a checked copy of
                             // the intact backup
        MadeFromShipped,     // missing, and no intact backup: the shipped database
        MadeOverDamaged,     // it was damaged and is kept aside, and there is no
                             // intact backup: the shipped database
        NotRestored,         // missing (or damaged and kept aside), and the intact
                             // backup could not be copied
        NotMade              // missing, no intact backup and no shipped database
    };
    // What the check of a file found.
    enum class Health {
        Sound,      // intact, and it holds tables
        Damaged,    // the engine finds it damaged, not a database, or without tables;
                    // or a folder stands in its place
        Busy,       // another program holds it locked beyond the busy time-out
        Denied,     // it is there, but this user may not read it
        Unreadable, // it is there, but cannot be read (or is no file)
        Missing     // there is nothing under its name
    };

    struct Result {
        LiveFile live = LiveFile::Present;
        Health liveHealth = Health::Sound;   // the live file as found (Sound when unchecked)
        Health backupHealth = Health::Sound; // the backup as found, when it was checked
        bool backupChecked = false;
        QString liveHolder;  // Busy: the program that holds the live file, when known
        QString keptDamaged; // where the damaged live file now is; empty: not moved
        // Where a backup that was not sound went (the file, folder or link
        // itself), before a new one took its name or, at a start on the
        // shipped settings, so that the next one may; empty: none was moved.
        // keptBackupHealth says what it was.
        QString keptBackup;
        Health keptBackupHealth = Health::Sound;
        // A backup that is not sound stays under its name, and no new backup
        // was made: another program holds it locked (keptBackupHealth Busy,
        // backupHolder names the program when it can), or it could be kept
        // aside by no means (backupRefusal: the system's error number).
        bool backupStays = false;
        QString backupHolder;
        int backupRefusal = 0;
        bool intact = false;    // the live file passed its integrity check
        bool compacted = false; // a checked compacted copy was made
        bool swapped = false;   // it is now the live file, the old one the backup
        // The hold's answer where the swap was tried: why it was skipped
        // (another program has the file open or changed it, or a journal
        // lies beside it: the compacted copy is dropped), or Yes.
        std::optional<DatabaseHold::Replaced> swap;
    };
    virtual ~DatabaseUpkeep() = default;
    Result Run();

    // "ok" from SQLite's integrity check of a file (opened read-only).
    static bool IsIntact(const QString& path);

    // Only SQLite's own verdicts (integrity check not ok, SQLITE_CORRUPT,
    // SQLITE_NOTADB) count as damage; a lock held beyond the time-out is Busy.
    static Health Check(const QString& path, int busyTimeoutMs = kBusyTimeoutMs);

    // A journal file with content beside the database: a write was cut short
    // or is under way. An empty one is what SQLite leaves after some exits
    // and holds nothing; an empty write-ahead log counts only while another
    // program holds the database open (IsHeldOpen).
    static bool HasJournal(const QString& path);

    // Whether another process holds the database open: SQLite keeps a lock
    // on the file while a connection reads it, and in WAL mode for as long as
    // the connection is open on the file and on its "-shm". The system's
    // lock list says so (an open-file-description test for a write lock);
    // `holder` gets the holder's name and process number when it has one.
    static bool IsHeldOpen(const QString& path, QString* holder = nullptr);

  protected:
    // Writes the compacted copy beside the live file; false when it cannot.
    virtual bool Compact();

  private:
    LiveFile ProvideLiveFile(Result& result);
    LiveFile ReplaceDamaged(Result& result);
    Health CheckBackup(Result& result);
    bool RestoreFromBackup();
    bool SameContent(const QString& a, const QString& b) const;
    // How a backup that is not sound went aside.
    enum class KeptBy { Nothing, SecondName, Rename, Relinked };
    // Moves a backup that is not sound (as `health` says) aside under its
    // kept name: a file by a second name where a new backup follows and the
    // system allows it, else by a rename; a folder or a symbolic link by a
    // rename of itself, never followed. A link whose chain comes back to its
    // own name is made again under the kept name, leading to itself there:
    // renamed, it would lead to the new backup. Nothing when it is sound or
    // missing, or when it stays (result.backupStays).
    KeptBy KeepBackupAside(Health health, bool newBackupFollows, Result& result);
    // Undoes KeepBackupAside where it can: the backup kept its old name.
    void PutBackupBack(KeptBy kept, Result& result);
    // Makes the link `from` again as `to`, leading to `target`, and removes
    // `from`; its old target is kept for PutBackupBack.
    MoveResult RelinkNoReplace(const QString& from, const QString& to, QByteArray target);
    bool Swap(Result& result, DatabaseHold& hold);

    QString folder_;
    const Clock& clock_;
    int busyTimeoutMs_;
    QByteArray relinkedFrom_; // what a link made again led to before
};

} // namespace velmora
