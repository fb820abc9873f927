/*
 * Draws the fixed-size start window and runs the whole program around it. RunTreadwire picks the
 * kind of application object, ties the splash to the program through two hooks and enters the
 * event loop. The hooks stay empty without a display, and the program then runs the same course
 * unseen.
 */
#include "pedalreader/ui/treadwire_splash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>

#include "pedalreader/treadwire_program.h"
#include "platform/core/clock.h"
#include "platform/pedal/hid_devices.h"

namespace velmora {

// CustomizeWindowHint switches off the default title-bar hints, so the title is asked for without
// a close button.
TreadwireSplash::TreadwireSplash(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Treadwire"));
    setFixedSize(400, 240);
    setStyleSheet(QStringLiteral("background: white; color: black;"));
    picLogo = new QLabel(QStringLiteral("Treadwire"), this);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setGeometry(0, 0, 400, 60);
    picLogo->setAlignment(Qt::AlignCenter);
    picLogo->setStyleSheet(QStringLiteral("background: #1F3A68; color: white; font: bold 20pt;"));
    const char* lines[] = {"USB Foot Pedal Reader", "for Velmora", "Kelmor Transcription Systems",
                           "support@kelmor.example"};
    for (int i = 0; i < 4; ++i) {
        lblSplash[i] = new QLabel(QString::fromLatin1(lines[i]), this);
        lblSplash[i]->setObjectName(QStringLiteral("lblSplash%1").arg(i));
        // Rows start at 72, 98, 124 and 150, each 24 high; the last ends at 174, above the
        // revision lines at 190.
        lblSplash[i]->setGeometry(0, 72 + i * 26, 400, 24);
        lblSplash[i]->setAlignment(Qt::AlignCenter);
    }
    const char* revisions[] = {"Version 01.00.00 TW", "Build: 030815:0046"};
    for (int i = 0; i < 2; ++i) {
        lblRevision[i] = new QLabel(QString::fromLatin1(revisions[i]), this);
        lblRevision[i]->setObjectName(QStringLiteral("lblRevision%1").arg(i));
        lblRevision[i]->setGeometry(230, 190 + i * 20, 160, 18);
        lblRevision[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblRevision[i]->setStyleSheet(QStringLiteral("font: 7pt;"));
    }
    lblNotice = new QLabel(QStringLiteral("Starting the foot pedal..."), this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    // Shares its height with the second revision line but ends at x 220, short of that label's
    // start at 230.
    lblNotice->setGeometry(10, 210, 210, 18);
    lblNotice->setStyleSheet(QStringLiteral("font: 7pt;"));
}

TreadwireSplash::~TreadwireSplash() = default;

void TreadwireSplash::ShowCentred() {
    // Subtracting the window's own centre gives its top-left corner: a 1920 by 1080 area at 0,0
    // gives 959,539 less 199,119, so 760,420. Without a screen the window shows where the system
    // puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void TreadwireSplash::closeEvent(QCloseEvent* event) {
    // Refuses close requests from the window system too, such as a keyboard shortcut; hide() still
    // works.
    event->ignore();
}

int RunTreadwire(int& argc, char** argv,
                 const std::function<std::unique_ptr<HidDeviceSource>()>& makeSource) {
    // One non-empty variable is enough. QApplication would abort without a usable platform, so the
    // other case takes QCoreApplication.
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    // Declared before the splash and the program, so that it is destroyed after the widgets and
    // timers that need it.
    std::unique_ptr<QCoreApplication> app;
    if (display)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    // The exchange files lie beside the program, in the program folder.
    const QString folder = QCoreApplication::applicationDirPath();
    SystemClock clock;
    std::unique_ptr<HidDeviceSource> source = makeSource();
    std::unique_ptr<TreadwireSplash> splash;
    TreadwireSplashHooks hooks;
    if (display) {
        // Start calls this only once it holds the lock, so a second instance never builds a
        // window. The reference stays valid because splash outlives program.
        hooks.show = [&splash] {
            splash = std::make_unique<TreadwireSplash>();
            splash->ShowCentred();
        };
        hooks.hide = [&splash] {
            if (splash) splash->hide();
        };
    }
    TreadwireProgram program(folder, *source, clock, hooks, [] { QCoreApplication::exit(0); });
    // A second instance leaves with 0 as well, without entering the event loop.
    if (!program.Start()) return 0;
    return app->exec();
}

} // namespace velmora
