#pragma once
// The start both bootstrap programs share: the application, the boxes and the
// waits they run their bootstrap with.
#include "bootstrap/common/install_paths.h"
#include "bootstrap/common/program_trial.h"
#include "bootstrap/common/terminal_dialogs.h"
#include "platform/core/clock.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"
#include "startup/hand_over.h"
#include "startup/upgrade_record.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

namespace velmora {

template <class Bootstrap> int RunBootstrapProgram(int& argc, char* argv[]) {
    // Without a display the boxes go to the terminal instead of failing the
    // run before the restart.
    const bool display = HasDisplay();
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<Dialogs> dialogs;
    if (display) {
        app = std::make_unique<QApplication>(argc, argv);
        dialogs = std::make_unique<QtDialogs>();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
        dialogs = std::make_unique<TerminalDialogs>();
    }
    // Up and running: the program that handed over may end now.
    SayHandedOverRuns();
    SystemClock clock;
    DesktopShell shell;
    // The program that starts a bootstrap (Velmora, or the restart bootstrap)
    // ends right after; a minute is ample.
    constexpr qint64 kLockWaitMs = 60000;
    Bootstrap bootstrap(InstallPaths(), clock, *dialogs, shell, kLockWaitMs,
                        ProgramTrial::kTrialLengthMs, kTrialSettledMs);
    return bootstrap.Run(QCoreApplication::arguments().mid(1));
}

} // namespace velmora
