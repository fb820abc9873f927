/*
 * Runs Qt's folder chooser and turns the empty string it returns on cancel into an empty optional.
 */
#include "platform/ui/folder_dialog.h"

#include <QApplication>
#include <QFileDialog>

namespace velmora {

std::optional<QString> ChooseFolderInDialog(const QString& title, const QString& startFolder) {
    const QString folder =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

} // namespace velmora
