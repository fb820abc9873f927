// Velmora Upgrade Bootstrap: puts an upgraded settings database in place and
// restarts Velmora.
#include "bootstrap/common/program_trial.h"
#include "bootstrap/common/terminal_dialogs.h"
#include "bootstrap/upgrade/upgrade_bootstrap.h"
#include "platform/core/clock.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"
#include "startup/upgrade_record.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char* argv[]) {
    // Without a display the boxes go to the terminal instead of failing the
    // run before the restart.
    const bool display = velmora::HasDisplay();
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<velmora::Dialogs> dialogs;
    if (display) {
        app = std::make_unique<QApplication>(argc, argv);
        dialogs = std::make_unique<velmora::QtDialogs>();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
        dialogs = std::make_unique<velmora::TerminalDialogs>();
    }
    velmora::SystemClock clock;
    velmora::DesktopShell shell;
    // The restart bootstrap ends right after starting this program.
    constexpr qint64 kLockWaitMs = 60000;
    velmora::UpgradeBootstrap bootstrap(velmora::InstallPaths(), clock, *dialogs, shell,
                                        kLockWaitMs, velmora::ProgramTrial::kTrialLengthMs,
                                        velmora::kTrialSettledMs);
    return bootstrap.Run(QCoreApplication::arguments().mid(1));
}
