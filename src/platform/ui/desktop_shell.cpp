#include "platform/ui/desktop_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/core/opener.h"

namespace velmora {

namespace {

// The desktop's opener, where the computer has one; looked for at each
// open, as a desktop may gain or lose one while the program runs.
QString DesktopOpener() {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

} // namespace

bool DesktopShell::OpenUrl(const QUrl& url, OpenFailed failed) {
    const QString opener = DesktopOpener();
    if (!opener.isEmpty())
        return StartOpener(opener, QString::fromLatin1(url.toEncoded()), std::move(failed),
                           &watches_);
    return QDesktopServices::openUrl(url);
}

bool DesktopShell::OpenPath(const QString& path, OpenFailed failed) {
    const QString opener = DesktopOpener();
    // A whole path: one beginning with "-" would read as an option.
    if (!opener.isEmpty())
        return StartOpener(opener, QFileInfo(path).absoluteFilePath(), std::move(failed),
                           &watches_);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace velmora
