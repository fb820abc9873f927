#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

// Why a settings database must not become the live one, nor receive the
// live settings: it does not open, fails SQLite's integrity check or lacks
// one of the program's tables; an empty text when it is fit.
QString SettingsDatabaseProblem(const QString& path);

// Writes a consistent copy of a database (never the bytes of an open file)
// as a new file at `to`, through SQLite; false when none could be made.
bool CopyThroughSqlite(const QString& from, const QString& to);

// Copies a settings database through SQLite (a consistent copy, never the
// bytes of an open file) to the target. A file already at the target is kept
// in the backup folder under its upgrade backup name first. False when the
// copy could not be made; the target is then as it was.
bool CopySettingsDatabase(const QString& from, const QString& to, const QString& backupFolder,
                          const QDateTime& stamp);

// Keeps a copy of the file in the folder under its upgrade backup name (a
// name taken already gets a number, never replaced), verified against the
// file. Returns the backup's path, or an empty text when it failed.
QString KeepUpgradeBackup(const QString& file, const QString& backupFolder, const QDateTime& stamp);

} // namespace velmora
