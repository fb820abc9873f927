/*
 * Builds, at each start, the folder layout that work files, reports and snapshots live in, and
 * clears away the folders that layout replaced. Paths are put together by joining a relative part
 * to the program folder; the status-data folders are instead stored as Windows paths and mapped
 * before use. Prepare does the work on disk through three small helpers that first ask
 * FolderAnswer whether a path is stuck, and it ignores their results so that one failed step does
 * not stop the next. StartFolders must name what the start will touch, so a folder added to
 * Prepare needs a look there too.
 */
#include "startup/program_folder_tree.h"

#include "platform/core/folder_answer.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>

namespace velmora {

namespace {

// This is the stored form with backslashes, not a path to open: it goes through
// Paths::MapStoredPath before the file system sees it.
const QString kStatusDataRoot =
    QStringLiteral("c:\\Kelmor\\Parcelry\\Intake Paths\\Tallywright\\File Status Data");

// A folder on a share that stopped answering would hold the call, and the
// start with it: it is passed over.
bool MakeFolder(const QString& path) {
    // mkpath also makes missing parents and succeeds when the folder is already there, so a
    // repeated start changes nothing.
    return !FolderAnswer::Stuck(path) && QDir().mkpath(path);
}

// rmdir refuses a folder that holds anything, which is the rule here: a
// folder that still holds work stays, without a word.
bool RemoveIfEmpty(const QString& path) {
    return !FolderAnswer::Stuck(path) && QDir().rmdir(path);
}

void RemoveFile(const QString& path) {
    if (!FolderAnswer::Stuck(path)) QFile::remove(path);
}

} // namespace

QStringList ProgramFolderTree::BaseFolders() {
    return {QStringLiteral("/Files"),
            QStringLiteral("/Files/Documents"),
            QStringLiteral("/Files/PendingProcessing"),
            QStringLiteral("/Files/PendingProcessing/dssQueue"),
            QStringLiteral("/Files/InQueue"),
            QStringLiteral("/Reports"),
            QStringLiteral("/Reports/Available"),
            QStringLiteral("/Reports/Completed"),
            QStringLiteral("/Files/PendingProcessing/FtpQueue"),
            QStringLiteral("/Snapshots")};
}

// The base folders come first, so that "/Files/InQueue" stands before
// "/Files/InQueue/UnplayableDSS" in the list.
QStringList ProgramFolderTree::StartFolders(const QString& programFolder) {
    QStringList folders;
    for (const QString& relative : BaseFolders())
        folders << programFolder + relative;
    // The obsolete folders' parents (a removal looks into its parent), the
    // queues and folders the start clears, sweeps or lists.
    for (const char* relative :
         {"/Files/ImportQueue", "/TempFiles", "/TempFiles/ConvErr", "/Files/Completed",
          "/Files/PendingProcessing/dS2Queue", "/Files/PendingProcessing/eU2Queue",
          "/Files/InQueue/UnplayableDSS", "/Files/InQueue/UnplayableDS2",
          "/Files/Documents/InQueue", "/Fascia", "/Prompts"})
        folders << programFolder + QString::fromLatin1(relative);
    folders << StatusDataFolders();
    return folders;
}

// For n = 3 the result ends in "\File Status Data\3"; n is not checked here, and StatusDataFolders
// passes 1 to 4.
QString ProgramFolderTree::DefaultStatusDataPath(int n) {
    return kStatusDataRoot + QLatin1Char('\\') + QString::number(n);
}

QStringList ProgramFolderTree::StatusDataFolders() {
    QStringList stored{QStringLiteral("c:\\Kelmor\\Parcelry"),
                       QStringLiteral("c:\\Kelmor\\Parcelry\\Intake Paths"),
                       QStringLiteral("c:\\Kelmor\\Parcelry\\Intake Paths\\Tallywright"),
                       kStatusDataRoot};
    for (int n = 1; n <= 4; ++n)
        stored << DefaultStatusDataPath(n);
    // Mapping comes last, on whole stored paths, so callers get paths they can use directly and in
    // the same order, parents before children.
    QStringList mapped;
    for (const QString& s : stored)
        mapped << Paths::MapStoredPath(s);
    return mapped;
}

void ProgramFolderTree::Prepare(const QString& programFolder) {
    const auto at = [&](const char* relative) {
        return programFolder + QString::fromLatin1(relative);
    };
    // Clears a parent with subfolders named 1 to 25. The subfolders must go first, since rmdir
    // refuses a parent that still holds one; if a single numbered folder holds a file, it and the
    // parent both stay.
    const auto numbered = [&](const char* parent) {
        for (int n = 1; n <= 25; ++n)
            RemoveIfEmpty(at(parent) + QLatin1Char('/') + QString::number(n));
        RemoveIfEmpty(at(parent));
    };

    // The order of older versions' clean-up is kept: each removal comes
    // before the folder that took its place is made.
    MakeFolder(at("/Files"));
    MakeFolder(at("/Files/Documents"));
    RemoveIfEmpty(at("/Files/eW2Queue"));
    MakeFolder(at("/Files/PendingProcessing"));
    RemoveIfEmpty(at("/Files/dS2Queue"));
    MakeFolder(at("/Files/PendingProcessing/dssQueue"));
    numbered("/Files/ImportQueue");
    MakeFolder(at("/Files/InQueue"));
    MakeFolder(at("/Reports"));
    MakeFolder(at("/Reports/Available"));
    MakeFolder(at("/Reports/Completed"));
    RemoveFile(at("/Reports/Velmora_Available_Work_Report.txt"));
    RemoveFile(at("/Reports/Velmora_Completed_Work_Report.txt"));
    RemoveIfEmpty(at("/Files/eU2Queue"));
    RemoveIfEmpty(at("/Files/FtpQueue"));
    MakeFolder(at("/Files/PendingProcessing/FtpQueue"));
    numbered("/TempFiles/ConvErr");
    RemoveIfEmpty(at("/TempFiles/ConvErrBackupFiles"));
    // Comes after ConvErr and ConvErrBackupFiles have had their turn: while either remains inside,
    // this removal is refused and TempFiles stays.
    RemoveIfEmpty(at("/TempFiles"));
    MakeFolder(at("/Snapshots"));
    for (const QString& folder : StatusDataFolders())
        MakeFolder(folder);
}

// The folder getters only join text and touch no disk; the closing "/" lets a caller append a file
// name directly.
QString ProgramFolderTree::InQueueFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Files/InQueue/");
}

QString ProgramFolderTree::OldCompletedFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Files/Completed/");
}

QString ProgramFolderTree::DssQueueFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Files/PendingProcessing/dssQueue/");
}

QString ProgramFolderTree::Ds2QueueFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Files/PendingProcessing/dS2Queue/");
}

QString ProgramFolderTree::Eu2QueueFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Files/PendingProcessing/eU2Queue/");
}

QString ProgramFolderTree::FtpQueueFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Files/PendingProcessing/FtpQueue/");
}

QString ProgramFolderTree::DocumentsFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Files/Documents/");
}

} // namespace velmora
