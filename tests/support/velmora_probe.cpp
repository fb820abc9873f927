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
//   Exit as above (the user's exit just after the proof);
// - VELMORA_PROBE_EXIT_WHEN_GONE: a file (its path percent-encoded, so that
//   it holds no blank); the moment it is gone (the program on trial renamed
//   into place by the trial's verdict), it chooses File > Exit as above;
// - VELMORA_PROBE_TAKEN: a file it appends "exit taken" to, in one write, the
//   moment the program's exit takes the upgrade record "UpgradeHandOver.txt"
//   to note itself: once it holds the record's lock, or finds no record.
//   Appended to the file the bootstraps tell into, it stands in the order
//   in which the exit and their boxes came.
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
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <cstdarg>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The user's exit has been chosen and not yet taken by the program.
std::atomic<bool> exitPending{false};
// The descriptor the exit opened the record on, awaiting its lock.
std::atomic<int> recordOpened{-1};

bool IsTheRecord(const char* path) {
    const char* name = path ? std::strrchr(path, '/') : nullptr;
    return name && std::strcmp(name, "/UpgradeHandOver.txt") == 0;
}

// The exit is taken: said once, in one write.
void SayTaken() {
    if (!exitPending.exchange(false)) return;
    const QByteArray path = qgetenv("VELMORA_PROBE_TAKEN");
    if (path.isEmpty()) return;
    using Open = int (*)(const char*, int, ...);
    static const Open realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    const int fd = realOpen(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const char line[] = "exit taken\n";
    if (::write(fd, line, sizeof line - 1) < 0) {
    }
    ::close(fd);
}

// What the program's exit does with the record as it notes itself: opens
// it, then locks it.
int Opened(const char* path, int fd) {
    if (exitPending.load() && IsTheRecord(path)) {
        if (fd < 0)
            SayTaken();
        else
            recordOpened.store(fd);
    }
    return fd;
}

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
        if (!yes || !yes->isVisible() || !yes->isEnabled()) {
            // A step under way (the hourglass) holds the question back: the
            // user tries again a moment later.
            Note("exit question not shown");
            QTimer::singleShot(100, window, [window] { Act(window, "exit"); });
            return;
        }
        Note("exit");
        exitPending.store(true);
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
        const QString gone = QUrl::fromPercentEncoding(qgetenv("VELMORA_PROBE_EXIT_WHEN_GONE"));
        if (!gone.isEmpty()) {
            auto* watch = new QTimer(window);
            QObject::connect(watch, &QTimer::timeout, window, [watch, window, gone] {
                if (QFile::exists(gone)) return;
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

// The program's own calls, looked at for the exit's note.
extern "C" int open(const char* path, int flags, ...) {
    using Real = int (*)(const char*, int, ...);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    return Opened(path, real(path, flags, mode));
}

extern "C" int open64(const char* path, int flags, ...) {
    using Real = int (*)(const char*, int, ...);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "open64"));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    return Opened(path, real(path, flags, mode));
}

extern "C" int flock(int fd, int operation) {
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "flock"));
    const int result = real(fd, operation);
    if (result == 0 && (operation & LOCK_EX) && fd == recordOpened.load()) {
        recordOpened.store(-1);
        SayTaken();
    }
    return result;
}
