/*
 * Runs the save dialog modally from a request and returns the chosen path, or nothing when the
 * user cancels or no name comes back.
 */
#include "platform/ui/save_file_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace velmora {

std::optional<QString> AskSaveFileName(QWidget* parent, const SaveFileRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(QStringLiteral("comDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilter(request.filter);
    dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    // Works on the text alone, without asking the disk: a/./b/../c.bmp becomes a/c.bmp.
    return QDir::cleanPath(chosen.first());
}

} // namespace velmora
