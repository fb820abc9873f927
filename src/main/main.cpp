#include <QApplication>
#include <QFrame>
#include <QPushButton>

#include <clocale>

#include "main/main_window.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "settings/run_state.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    velmora::SystemClock clock;
    velmora::QtDialogs dialogs;
    velmora::Shell shell;
    velmora::RunState state;
    velmora::frmMain window(state, clock, dialogs, shell);
    window.SetWidthTwips(9330);
    window.CentreOnScreen();
    // Until the exit is wired in: the question frame, Yes ends, No goes back.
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
