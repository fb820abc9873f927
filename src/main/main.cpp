#include <QApplication>
#include <QFrame>
#include <QPushButton>

#include <clocale>
#include <memory>

#include "main/about_box_window.h"
#include "main/init_splash_window.h"
#include "main/main_window.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "settings/app_context.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    velmora::SystemClock clock;
    velmora::QtDialogs dialogs;
    velmora::Shell shell;
    velmora::AppContext context(velmora::Paths::ProgramFolder(), clock, dialogs, shell);

    // The splash makes, checks and compacts the database on the closed file;
    // the main window opens it when the splash hands over.
    velmora::InitSplashWindow splash(context);
    std::unique_ptr<velmora::frmMain> main;
    splash.showMainWindow = [&] {
        context.OpenSettings();
        main = std::make_unique<velmora::frmMain>(context);
        velmora::frmMain& window = *main;
        // Until the start-up sequence and the exit are wired in: the window's
        // start width, centred; the exit question's Yes ends, No goes back.
        window.SetWidthTwips(9330);
        window.CentreOnScreen();
        QObject::connect(&window, &velmora::frmMain::ExitRequested, &window,
                         [&window] { window.frameExit->show(); });
        QObject::connect(window.cmdExitNo, &QPushButton::clicked, &window, [&window] {
            window.frameExit->hide();
            window.FocusBox();
        });
        QObject::connect(window.cmdExitYes, &QPushButton::clicked, &app, &QApplication::quit);
        QObject::connect(&window, &velmora::frmMain::AboutBoxRequested, &window,
                         [&] { velmora::ShowAboutBox(context, &window); });
        window.show();
    };
    if (splash.Load() == velmora::InitSplashWindow::LoadResult::EndProgram) return 0;
    splash.show();
    splash.activateWindow();
    return app.exec();
}
