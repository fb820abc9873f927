#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The folders the program keeps under its program folder and the status-data
// folders outside it. The base folders are made at every start; folders of
// older versions go again once they are empty.
class ProgramFolderTree {
  public:
    // The base folders, relative to the program folder ("/Files", ...), in the
    // order they are made.
    static QStringList BaseFolders();
    // The status-data folders and their parents, as mapped paths, parents
    // first; the last four are the default folders 1 to 4.
    static QStringList StatusDataFolders();
    // The default status-data folder n (1 to 4), as stored.
    static QString DefaultStatusDataPath(int n);

    // Every folder of the program's own that the start touches before the
    // window shows (made, removed, swept or listed), outer folders first: the
    // start asks them at once whether they answer before any step touches
    // one (FolderAnswer).
    static QStringList StartFolders(const QString& programFolder);

    // Makes the base folders, removes the obsolete ones that are empty,
    // deletes the report files no longer written, and makes the status-data
    // folders. Nothing here fails the start: each step is tried and the next
    // one runs. A folder whose question is held (a share that stopped
    // answering, FolderAnswer::Stuck), and everything in it, is passed over
    // untouched.
    static void Prepare(const QString& programFolder);

    // Fixed folders under the program folder, each ending with "/".
    static QString InQueueFolder(const QString& programFolder);
    static QString OldCompletedFolder(const QString& programFolder);
    static QString DssQueueFolder(const QString& programFolder);
    static QString Ds2QueueFolder(const QString& programFolder);
    static QString Eu2QueueFolder(const QString& programFolder);
    static QString FtpQueueFolder(const QString& programFolder);
    static QString DocumentsFolder(const QString& programFolder);
};

} // namespace velmora
