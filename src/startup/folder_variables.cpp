/*
 * Turns the stored folder texts into the folder variables of the run state and words the notice
 * for sources without one. SetFolderVariables resolves the four sources, fills the state and
 * returns the sources that fell back. SourceFallbackNotice takes such a list and asks
 * DefaultSourceFolder again, so the folders it names are the ones put to use.
 */
#include "startup/folder_variables.h"

#include <QDir>

#include "platform/core/paths.h"
#include "settings/run_state.h"
#include "startup/program_folder_tree.h"

namespace velmora {

QString DefaultSourceFolder(int source, const QString& programFolder) {
    if (source == 2)
        return Paths::FolderVariable(QStringLiteral("C:\\Kelmor\\Mirotan\\Dictation Files"));
    return ProgramFolderTree::InQueueFolder(programFolder);
}

QString SourceFolderVariable(const QString& stored, const QString& programFolder, int source,
                             bool* fellBack) {
    const bool empty = stored.trimmed().isEmpty();
    // Written in both cases, so a caller's earlier value does not survive the call.
    if (fellBack) *fellBack = empty;
    if (empty) return DefaultSourceFolder(source, programFolder);
    // Trimming serves only the test for blank; the stored text is passed on with its spaces.
    return Paths::FolderVariable(stored);
}

QString Ew2QueueFolderVariable(const QString& stored) {
    if (stored.trimmed().isEmpty()) return QString();
    return Paths::FolderVariable(stored);
}

QList<int> SetFolderVariables(RunState& state, const FolderSettings& settings,
                              const QString& programFolder) {
    // Index i holds source i + 1: InQueuePathPool1 at index 1 is source 2, the one with a default
    // of its own. The order must match the SourceFolder1 to SourceFolder4 assignments below.
    const QString* paths[4] = {&settings.InQueuePath, &settings.InQueuePathPool1,
                               &settings.InQueuePathPool2, &settings.InQueuePathPool3};
    QString folders[4];
    QList<int> fellBack;
    for (int i = 0; i < 4; ++i) {
        bool empty = false;
        folders[i] = SourceFolderVariable(*paths[i], programFolder, i + 1, &empty);
        if (empty) fellBack << i + 1;
    }
    // The run starts with source 1 as the active one, the same text as SourceFolder1.
    state.ActiveSourceFolder = folders[0];
    state.Ew2QueueFolder = Ew2QueueFolderVariable(settings.Ew2QueuePath);
    state.Ds2QueueFolder = ProgramFolderTree::Ds2QueueFolder(programFolder);
    state.DssQueueFolder = ProgramFolderTree::DssQueueFolder(programFolder);
    state.Eu2QueueFolder = ProgramFolderTree::Eu2QueueFolder(programFolder);
    state.FtpQueueFolder = ProgramFolderTree::FtpQueueFolder(programFolder);
    state.SourceFolder1 = folders[0];
    state.SourceFolder2 = folders[1];
    state.SourceFolder3 = folders[2];
    state.SourceFolder4 = folders[3];
    return fellBack;
}

QString SourceFallbackNotice(const QList<int>& sources, const QString& programFolder) {
    // One sentence for each default folder, naming the sources that use it.
    QStringList folders;
    // Runs parallel to folders: numbers[k] lists the sources whose default is folders[k]. Sources
    // 1, 2 and 4 give two entries, "1, 4" for the InQueue folder and "2" for the Mirotan folder.
    QList<QStringList> numbers;
    for (int n : sources) {
        const QString folder = QDir::toNativeSeparators(DefaultSourceFolder(n, programFolder));
        qsizetype at = folders.indexOf(folder);
        if (at < 0) {
            folders << folder;
            numbers << QStringList();
            at = folders.size() - 1;
        }
        numbers[at] << QString::number(n);
    }
    QStringList parts;
    // Folders come in the order they were first met; an empty source list leaves no parts, and so
    // an empty notice.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QStringList& names = numbers[i];
        const QString which = names.size() == 1
                                  ? QStringLiteral("Dictation Source ") + names.first() +
                                        QStringLiteral(" has no folder set.")
                                  : QStringLiteral("Dictation Sources ") +
                                        names.join(QStringLiteral(", ")) +
                                        QStringLiteral(" have no folder set.");
        parts << which + QStringLiteral("\n\n\rUntil one is chosen in the Toolbox, ") + folders[i] +
                     QStringLiteral(" is used.");
    }
    return parts.join(QStringLiteral("\n\n\r"));
}

} // namespace velmora
