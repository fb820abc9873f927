#pragma once

#include "bootstrap/common/settings_migration.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class InstallPaths;

// What tells one state of a settings file from another: which file it is
// (device, inode), its size and times, SQLite's file change counter and a
// digest of its bytes. SQLite in WAL mode does not count every commit, and a
// share's times may be coarse: the digest sees what they miss.
struct FileIdentity {
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint32 changeCounter = 0;
    QByteArray digest;

    // The file as it is now; not present when it cannot be read.
    static FileIdentity Of(const QString& path);
    bool operator==(const FileIdentity&) const = default;
};

// What the settings carried into an upgrade's delivery were carried from,
// kept in the install folder until the delivered settings are in place: for
// each migration made from one delivery, a digest of its result and the live
// file as the migration found it before reading it; and the delivery as it
// arrived (or that it was a copy of the live file, made by "2"), so that a
// later migration starts from it again.
struct MigrationRecord {
    struct Made {
        QByteArray result; // digest of the migrated delivery
        FileIdentity live; // the live file the migration read
    };
    QList<Made> made;
    bool copyOfLive = false;
    QByteArray original; // digest of the delivery as it arrived; empty for a copy

    static QString PathIn(const QString& installFolder);
    // The delivery as it arrived.
    static QString OriginalPathIn(const QString& installFolder);
    static std::optional<MigrationRecord> Read(const QString& installFolder);
    bool Write(const QString& installFolder) const;
    // The record and the delivery kept with it go: the upgrade needs them no more.
    static void Remove(const QString& installFolder);

    // The live file as the migration that made `delivered` found it; empty
    // when no migration of this record made that file.
    std::optional<FileIdentity> LiveWhenMade(const QString& delivered) const;
};

// Carries the live settings into an upgrade's delivered database
// (MigrateSettingsDatabase) and records from what. The first migration of a
// delivery keeps it as it arrived; a later one (the live file changed since)
// starts again from that, or from a new copy of the live file where the
// delivery is such a copy (`copyOfLive`). The delivered file changes only
// when the migration came through.
MigrationResult MigrateDelivery(const InstallPaths& paths, const QString& delivered,
                                bool copyOfLive);

} // namespace velmora
