/*
 * Checks whether folders answer before a step uses them and shows one message box when one does
 * not; a separate test lets a caller skip a box already shown.
 */
#include "intake/path_busy.h"

#include <QDir>
#include <QStringList>

#include "platform/core/dialogs.h"
#include "platform/core/folder_answer.h"

namespace velmora {

void TellPathBusy(Dialogs& dialogs, const QString& productTitle, const QString& folder) {
    dialogs.Tell(
        productTitle + QStringLiteral(" - Path Busy"),
        QStringLiteral("The path ") + folder +
            QStringLiteral(" is busy.\n\n\rPlease wait a few seconds and then click Refresh."),
        DialogIcon::Information);
}

bool AnswersOrTellBusy(Dialogs& dialogs, const QString& productTitle, const QStringList& folders,
                       bool failurePasses) {
    QStringList failed;
    QStringList silent = FolderAnswer::Silent(folders, &failed);
    if (failurePasses)
        for (const QString& folder : std::as_const(failed))
            silent.removeAll(folder);
    if (silent.isEmpty()) return true;
    // Only the first silent folder is named, so several silent ones still give a single box.
    TellPathBusy(dialogs, productTitle, silent.first());
    return false;
}

bool ToldSilentAtStart(const QStringList& told, const QString& folder) {
    const QString key = QDir::cleanPath(folder);
    for (const QString& t : told) {
        const QString outer = QDir::cleanPath(t);
        // The added slash keeps siblings apart: with "/mnt/a" told, "/mnt/a/in" matches but
        // "/mnt/ab" does not. Stuck is asked only once the path matches.
        if ((key == outer || key.startsWith(outer + u'/')) && FolderAnswer::Stuck(folder))
            return true;
    }
    return false;
}

} // namespace velmora
