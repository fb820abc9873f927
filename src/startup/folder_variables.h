#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

struct RunState;

// The stored folder texts the run-time folder variables are made from.
struct FolderSettings {
    QString InQueuePath;      // Dictation Source 1
    QString InQueuePathPool1; // Source 2
    QString InQueuePathPool2; // Source 3
    QString InQueuePathPool3; // Source 4
    QString Ew2QueuePath;
};

// The folder a dictation source (1 to 4) uses while no path is set: the
// Mirotan dictation folder for source 2, the InQueue folder otherwise.
QString DefaultSourceFolder(int source, const QString& programFolder);

// A dictation source's folder variable. An empty (or blank) stored path would
// give the file-system root, so it gives the source's default folder instead;
// fellBack then says so.
QString SourceFolderVariable(const QString& stored, const QString& programFolder, int source = 1,
                             bool* fellBack = nullptr);

// The eW2 queue's folder variable; empty while no path is set (the eW2 step
// is off then), never the root.
QString Ew2QueueFolderVariable(const QString& stored);

// Sets ActiveSourceFolder, Ew2QueueFolder, Ds2QueueFolder, DssQueueFolder,
// Eu2QueueFolder, FtpQueueFolder and SourceFolder1 to SourceFolder4, in that
// order. Returns the numbers (1 to 4) of the sources that had no path and
// took the default folder.
QList<int> SetFolderVariables(RunState& state, const FolderSettings& settings,
                              const QString& programFolder);

// The notice for sources that took their default folder, naming each folder;
// empty when none did.
QString SourceFallbackNotice(const QList<int>& sources, const QString& programFolder);

} // namespace velmora
