#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <clocale>
#include <memory>

#include "app/app_context.h"
#include "app/main_window_exit.h"
#include "app/main_window_load.h"
#include "app/subsystem_services.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"
#include "shell/about_box_window.h"
#include "shell/init_splash_window.h"
#include "shell/main_window.h"

namespace {

// For the end-to-end test: with VELMORA_TEST_ANSWER_EXIT=Yes the program
// asks to exit once the first refresh has run and answers Yes.
void ArmExitAnswerForTests(velmora::frmMain& window) {
    if (qgetenv("VELMORA_TEST_ANSWER_EXIT") != "Yes") return;
    QObject::connect(window.tmrGetAllJobs, &QTimer::timeout, &window, [&window] {
        QTimer::singleShot(0, &window, [&window] {
            window.mnuExit->trigger();
            window.cmdExitYes->click();
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    velmora::SystemClock clock;
    velmora::QtDialogs dialogs;
    velmora::DesktopShell shell;
    velmora::AppContext context(velmora::Paths::ProgramFolder(), clock, dialogs, shell);

    // The splash makes, checks and compacts the database on the closed file;
    // the main window opens it when the splash hands over.
    velmora::InitSplashWindow splash(context.programFolder, context.runState, context.database,
                                     context.clock, context.dialogs, context.shell);
    std::unique_ptr<velmora::frmMain> main;
    std::unique_ptr<velmora::SubsystemServices> services;
    std::unique_ptr<velmora::MainWindowExit> exitStep;
    std::unique_ptr<velmora::MainWindowLoad> loadStep;
    splash.showMainWindow = [&] {
        // A main window without its settings would run on empty values and
        // save them at exit.
        if (!context.OpenSettings()) {
            splash.SayDatabaseCannotBeRead();
            splash.endProgram();
            return;
        }
        main = std::make_unique<velmora::frmMain>(context.programFolder, context.runState,
                                                  context.settings, context.database, context.clock,
                                                  context.dialogs, context.shell);
        velmora::frmMain& window = *main;
        services = velmora::SubsystemServices::Make(context, window);
        exitStep = std::make_unique<velmora::MainWindowExit>(context, window, *services);
        loadStep = std::make_unique<velmora::MainWindowLoad>(context, window, *services);
        ArmExitAnswerForTests(window);
        QObject::connect(&window, &velmora::frmMain::AboutBoxRequested, &window, [&] {
            velmora::ShowAboutBox(context.settings, context.runState, context.dialogs,
                                  context.shell, &window);
        });
        loadStep->frmMain_Load();
        window.show();
    };
    if (splash.Load() == velmora::InitSplashWindow::LoadResult::EndProgram) return 0;
    splash.show();
    splash.activateWindow();
    return app.exec();
}
