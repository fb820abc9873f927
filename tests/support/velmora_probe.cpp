// Acts as the user inside the built Velmora, for the tests that run the
// installed programs for real. Loaded with LD_PRELOAD, it starts with the
// application and watches for the main window; from the moment the window
// shows, it does what its environment asks, through the window's own menu
// bar and buttons, with the mouse:
// - VELMORA_PROBE_NOTES: a file it appends "window <pid>" to when the main
//   window shows, and "documents" and "exit" when it chose them;
// - VELMORA_PROBE_DOCUMENTS_MS: that long after, it clicks "Documents";
// - VELMORA_PROBE_EXIT_MS: that long after, it chooses File > Exit Velmora
//   and answers the exit question with Yes, all in one step;
// - VELMORA_PROBE_HIDE_MS: that long after, the main window is hidden (as a
//   program whose window is undone while it runs on);
// - VELMORA_PROBE_MARK_MS: that long after, it notes "mark": a step of the
//   program's event loop due earlier has run by then;
// - VELMORA_PROBE_EXIT_WHEN_PROVEN: the upgrade record at that path; the
//   moment its first line says the program proved itself, it chooses File >
//   Exit as above (the user's exit just after the proof).
// The program itself runs unchanged.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

void Note(const QByteArray& line) {
    const QString path = qEnvironmentVariable("VELMORA_PROBE_NOTES");
    if (path.isEmpty()) return;
    QFile notes(path);
    if (notes.open(QIODevice::Append)) notes.write(line + '\n');
}

QWidget* ShownMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) return w;
    return nullptr;
}

// A click on the menu bar's title of `command`; for a command of a menu,
// then on the command in the menu the title opened.
void ChooseThroughTheBar(QWidget* window, const char* command) {
    auto* bar = window->findChild<QMenuBar*>();
    auto* action = window->findChild<QAction*>(QLatin1String(command));
    if (!bar || !action) return;
    for (QAction* title : bar->actions()) {
        if (title == action) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
            break;
        }
        QMenu* menu = title->menu();
        if (!menu || !menu->actions().contains(action)) continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        break;
    }
    // The bar runs its command once its own handling has ended (queued).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void Act(QWidget* window, const char* what) {
    if (qstrcmp(what, "documents") == 0) {
        ChooseThroughTheBar(window, "mnuDocuments");
    } else if (qstrcmp(what, "hidden") == 0) {
        window->hide();
    } else if (qstrcmp(what, "exit") == 0) {
        ChooseThroughTheBar(window, "mnuExit");
        auto* yes = window->findChild<QPushButton*>(QStringLiteral("cmdExitYes"));
        if (!yes || !yes->isVisible()) {
            // A step under way (the hourglass) holds the question back: the
            // user tries again a moment later.
            Note("exit question not shown");
            QTimer::singleShot(100, window, [window] { Act(window, "exit"); });
            return;
        }
        Note("exit");
        QTest::mouseClick(yes, Qt::LeftButton);
        return;
    }
    Note(what);
}

void StartProbe() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto* look = new QTimer(QCoreApplication::instance());
    QObject::connect(look, &QTimer::timeout, look, [look] {
        QWidget* window = ShownMainWindow();
        if (!window) return;
        look->stop();
        Note("window " + QByteArray::number(::getpid()));
        for (const auto& [variable, what] : {std::pair{"VELMORA_PROBE_DOCUMENTS_MS", "documents"},
                                             std::pair{"VELMORA_PROBE_EXIT_MS", "exit"},
                                             std::pair{"VELMORA_PROBE_HIDE_MS", "hidden"},
                                             std::pair{"VELMORA_PROBE_MARK_MS", "mark"}}) {
            bool ok = false;
            const int ms = qEnvironmentVariableIntValue(variable, &ok);
            if (!ok) continue;
            // Not coarse: an act timed against the program's own timers
            // comes when it is asked for, not up to a twentieth later.
            QTimer::singleShot(ms, Qt::PreciseTimer, window,
                               [window, what = what] { Act(window, what); });
        }
        const QString record = qEnvironmentVariable("VELMORA_PROBE_EXIT_WHEN_PROVEN");
        if (!record.isEmpty()) {
            auto* watch = new QTimer(window);
            QObject::connect(watch, &QTimer::timeout, window, [watch, window, record] {
                QFile file(record);
                if (!file.open(QIODevice::ReadOnly) || file.readLine().trimmed() != "proven")
                    return;
                watch->stop();
                Act(window, "exit");
            });
            watch->start(1);
        }
    });
    look->start(10);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
