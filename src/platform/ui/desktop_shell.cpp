#include "platform/ui/desktop_shell.h"

#include <QDesktopServices>

namespace velmora {

bool DesktopShell::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopShell::OpenPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace velmora
