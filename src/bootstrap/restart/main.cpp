// Velmora Restart Bootstrap: restarts Velmora and installs upgrades.
#include "bootstrap/restart/restart_bootstrap.h"
#include "platform/core/clock.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    velmora::SystemClock clock;
    velmora::QtDialogs dialogs;
    velmora::DesktopShell shell;
    // Velmora ends right after starting this program; a minute is ample.
    constexpr qint64 kLockWaitMs = 60000;
    velmora::RestartBootstrap bootstrap(velmora::InstallPaths(), clock, dialogs, shell,
                                        kLockWaitMs);
    return bootstrap.Run(app.arguments().mid(1));
}
