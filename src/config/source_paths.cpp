/*
 * Decides what a typed source or documents path ends up as: an empty text takes its default, one
 * naming the program folder is replaced and marked refused, and the outcome is looked up on disk.
 * CheckSourcePath and CheckDocumentPath choose the two fallback texts and leave the rest to Check.
 * Stored paths are mapped before they are compared or looked up, while the text given back stays
 * unmapped.
 */
#include "config/source_paths.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/folder_answer.h"
#include "platform/core/paths.h"

namespace velmora {

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The two fallbacks are separate because they differ for Source 2: an empty box takes the Mirotan
// folder, a refused one the InQueue folder.
PathCheck Check(const QString& typed, const QString& emptyDefault, const QString& reset,
                const QString& programFolder) {
    PathCheck check;
    check.text = typed.isEmpty() ? emptyDefault : typed;
    if (IsProgramFolder(check.text, programFolder)) {
        check.refused = true;
        check.text = reset;
    }
    // Looked up after the replacement, so found describes the text the box ends with and not the
    // refused one.
    check.found = SourceFolderExists(check.text);
    return check;
}

} // namespace

bool IsProgramFolder(const QString& path, const QString& programFolder) {
    if (path.trimmed().isEmpty()) return false;
    const QString mapped = QDir::cleanPath(Paths::MapStoredPath(path));
    // The program folder only has its separators turned; it is not mapped like the typed path.
    // Cleaning both sides makes paths equal that differ just by a closing separator.
    const QString program = QDir::cleanPath(QDir::fromNativeSeparators(programFolder));
    // Letter case counts: here a name in other letters is another folder.
    return mapped == program;
}

bool SourceFolderExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QString folder = Paths::MapStoredPath(path);
    // A share that does not answer is not found now; asked, it would hold
    // the window for as long as it is gone.
    if (!FolderAnswer::Answers(folder)) return false;
    return QFileInfo(folder).isDir();
}

QString ProgramInQueuePath(const QString& programFolder) {
    return Native(QDir::fromNativeSeparators(programFolder) + QStringLiteral("/Files/InQueue"));
}

QString DefaultSourcePath(int source, const QString& programFolder) {
    // Any number other than 2, even one outside 1 to 4, takes the InQueue folder.
    if (source == 2) return QStringLiteral("C:\\Kelmor\\Mirotan\\Dictation Files");
    return ProgramInQueuePath(programFolder);
}

QString DefaultSourceDescription(int source) {
    return source == 2 ? QStringLiteral("Mirotan Dictation Files Folder")
                       : QStringLiteral("Velmora InQueue Folder");
}

QString DefaultDocumentPath(const QString& programFolder) {
    return Native(QDir::fromNativeSeparators(programFolder) + QStringLiteral("/Files/Documents"));
}

QString DefaultSourceTip(int source) {
    // Source 2's default does not depend on the program folder, so an empty one will do.
    const QString path = source == 2 ? DefaultSourcePath(2, QString())
                                     : QStringLiteral("C:\\Kelmor\\Velmora\\Files\\InQueue");
    return QStringLiteral("Set this path to its default, \"") + path + QLatin1Char('"');
}

PathCheck CheckSourcePath(int source, const QString& typed, const QString& programFolder) {
    return Check(typed, DefaultSourcePath(source, programFolder), ProgramInQueuePath(programFolder),
                 programFolder);
}

PathCheck CheckDocumentPath(const QString& typed, const QString& programFolder) {
    const QString documents = DefaultDocumentPath(programFolder);
    return Check(typed, documents, documents, programFolder);
}

QString ProgramFolderRefusal(const QString& programFolder) {
    return QStringLiteral("The path may not be set to ") + Native(programFolder);
}

} // namespace velmora
