#include <QApplication>
#include <QFrame>
#include <QPushButton>

#include <clocale>

#include "main/main_window.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "settings/app_context.h"
#include "settings/settings_database.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    velmora::SystemClock clock;
    velmora::QtDialogs dialogs;
    velmora::Shell shell;
    const QString programFolder = velmora::Paths::ProgramFolder();
    velmora::SettingsDatabase::CreateFromShipped(programFolder);
    velmora::AppContext context(programFolder, clock, dialogs, shell);
    context.OpenSettings();

    velmora::frmMain window(context);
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
    window.show();
    return app.exec();
}
