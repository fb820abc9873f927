#pragma once

#include <QString>

#include <functional>

namespace velmora {

// The start-up upkeep of the settings database, on the closed file: a live
// file when there is none, an integrity check, a compacted copy made with
// VACUUM INTO and checked, and the swap that keeps the previous file as the
// backup.
//
// The live file is never missing: the backup is a copy of the live file
// made beside it, and the checked copy replaces the live name in one rename.
// Whatever fails, the live file (and the older backup, unless the new one is
// complete) stays as it was. A backup is only ever replaced by a copy of a
// live file that was there before this start.
class DatabaseUpkeep {
  public:
    explicit DatabaseUpkeep(const QString& programFolder);

    static QString LiveName() { return QStringLiteral("Velmora.mdb"); }
    static QString CompactedName() { return QStringLiteral("Compacted_Velmora.mdb"); }
    static QString BackupName() { return QStringLiteral("Backup_Velmora.mdb"); }

    QString LivePath() const;
    QString CompactedPath() const;
    QString BackupPath() const;

    // Where the live file came from.
    enum class LiveFile {
        Present,            // it was there
        RestoredFromBackup, // it was missing: a checked copy of the intact backup
        MadeFromShipped,    // missing, and no intact backup: the shipped database
        NotRestored,        // missing, and the intact backup could not be copied
        NotMade             // missing, no intact backup and no shipped database
    };
    struct Result {
        LiveFile live = LiveFile::Present;
        bool intact = false;    // the live file passed its integrity check
        bool compacted = false; // a checked compacted copy was made
        bool swapped = false;   // it is now the live file, the old one the backup
    };
    virtual ~DatabaseUpkeep() = default;
    Result Run();

    // "ok" from SQLite's integrity check of a file (opened read-only).
    static bool IsIntact(const QString& path);

  protected:
    // Writes the compacted copy beside the live file; false when it cannot.
    virtual bool Compact();

  private:
    LiveFile ProvideLiveFile();
    bool RestoreFromBackup();
    bool SameContent(const QString& a, const QString& b) const;
    bool Swap();

    QString folder_;
};

} // namespace velmora
