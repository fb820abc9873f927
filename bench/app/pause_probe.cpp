// Loaded into the installed Velmora (LD_PRELOAD) by the start benchmark: a
// 10 ms timer of the interface thread, started as the application is made,
// whose longest gap between two ticks is the longest the interface was held.
// Gaps are counted from the tick that first sees the main window shown until
// a while after its Available list holds the rows asked for; then the figures
// go into the file named by VELMORA_PROBE_OUT, one "key value" a line. With
// VELMORA_PROBE_CANCEL_AFTER_MS the probe clicks the refresh's Cancel that
// long after the window showed, or once the file VELMORA_PROBE_CLICK_FILE
// exists: a click of the mouse sent through the X display (XTest, on a
// connection of the probe's own), which the program reads from the server
// as the user's. It times the click until the button takes it and until the
// list shows, writes the figures and chooses File, Exit, Yes by keys through
// the display, once the refresh has given the menus back; the monotonic time
// of that choice goes into VELMORA_PROBE_OUT followed by ".exit".
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <vector>

// Last: Xlib's macros (None, KeyPress, Bool) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Gaps are still counted this long after the list is full: the list lays its
// rows out at the turns after it is shown, and the next job is chosen.
constexpr qint64 kAfterFullNs = 3'000'000'000;
constexpr qint64 kLongNs = 100'000'000;
// How often the probe looks again whether the exit question shows.
constexpr qint64 kExitAgainNs = 200'000'000;

struct Gap {
    qint64 ns;
    qint64 atNs;  // from the window shown
    qint64 endNs; // the system's monotonic clock, for a profile beside it
    QString step; // the progress caption at its end
};

qint64 MonotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The user's mouse and keyboard: input sent through the X server on a
// connection of the probe's own, without waiting for the program.
class DisplayUser {
  public:
    DisplayUser() : display_(XOpenDisplay(nullptr)) {
        if (display_) XTestGrabControl(display_, True);
    }
    ~DisplayUser() {
        if (display_) XCloseDisplay(display_);
    }
    bool Open() const { return display_ != nullptr; }

    void Click(const QWidget* widget) {
        const QWidget* window = widget->window();
        const QPointF at =
            QPointF(widget->mapTo(window, widget->rect().center())) * widget->devicePixelRatioF();
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, Window(window->winId()), DefaultRootWindow(display_),
                              int(at.x()), int(at.y()), &x, &y, &child);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }
    void Type(KeySym key, bool alt = false) {
        if (alt) Key(XK_Alt_L, true);
        Key(key, true);
        Key(key, false);
        if (alt) Key(XK_Alt_L, false);
        XSync(display_, False);
    }

  private:
    void Key(KeySym key, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down ? True : False,
                          CurrentTime);
    }
    Display* display_;
};

class Probe {
  public:
    Probe() {
        rows_ = qEnvironmentVariableIntValue("VELMORA_PROBE_ROWS");
        out_ = qEnvironmentVariable("VELMORA_PROBE_OUT");
        bool set = false;
        const int cancelAfter = qEnvironmentVariableIntValue("VELMORA_PROBE_CANCEL_AFTER_MS", &set);
        if (set) cancelAfterNs_ = qint64(cancelAfter) * 1'000'000;
        clickFile_ = qEnvironmentVariable("VELMORA_PROBE_CLICK_FILE");
        timer_ = new QTimer(qApp);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(10);
        QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
        timer_->start();
        since_.start();
        clock_.start();
    }

  private:
    QWidget* MainWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain")) return w;
        return nullptr;
    }

    QString Step(QWidget* window) const {
        const auto* label = window->findChild<QLabel*>(QStringLiteral("lblAutoRefreshQueueList1"));
        const auto* list = window->findChild<QTreeWidget*>(QStringLiteral("listViewInQueue"));
        QString step = label ? label->text() : QString();
        if (list)
            step += QStringLiteral(" | rows %1%2")
                        .arg(list->topLevelItemCount())
                        .arg(list->isVisible() ? " shown" : "");
        return step;
    }

    void Tick() {
        const qint64 gap = since_.nsecsElapsed();
        since_.restart();
        const qint64 now = clock_.nsecsElapsed();
        QWidget* window = MainWindow();
        if (shownAt_ < 0) {
            if (!window || !window->isVisible()) return;
            shownAt_ = now;
            return;
        }
        gaps_.push_back({gap, now - shownAt_, MonotonicNs(), Step(window)});
        if (cancelAfterNs_ >= 0 || !clickFile_.isEmpty()) return Cancel(window, now);
        if (fullAt_ < 0) {
            const auto* list = window->findChild<QTreeWidget*>(QStringLiteral("listViewInQueue"));
            if (list && list->isVisible() && list->topLevelItemCount() >= rows_) fullAt_ = now;
            return;
        }
        if (now - fullAt_ < kAfterFullNs) return;
        Write();
        timer_->stop();
    }

    bool ClickDue(qint64 now) const {
        if (cancelAfterNs_ >= 0 && now - shownAt_ >= cancelAfterNs_) return true;
        return !clickFile_.isEmpty() && QFile::exists(clickFile_);
    }

    // The click, then the list shown again, then the exit.
    void Cancel(QWidget* window, qint64 now) {
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cmdQueueRefreshHalt"));
        const auto* list = window->findChild<QTreeWidget*>(QStringLiteral("listViewInQueue"));
        if (clickedAt_ < 0) {
            if (!ClickDue(now) || !cancel || !cancel->isVisible() || !cancel->isEnabled() ||
                !user_.Open())
                return;
            QObject::connect(cancel, &QAbstractButton::clicked, [this] {
                if (takenAt_ < 0) takenAt_ = clock_.nsecsElapsed();
            });
            clickedAt_ = clock_.nsecsElapsed();
            clickedStep_ = Step(window);
            user_.Click(cancel);
            return;
        }
        if (fullAt_ < 0) {
            if (takenAt_ < 0 || !list || !list->isVisible()) return;
            fullAt_ = now;
            Write();
        }
        auto* yes = window->findChild<QPushButton*>(QStringLiteral("cmdExitYes"));
        if (yes && yes->isVisible()) {
            timer_->stop();
            user_.Type(XK_Return);
            return;
        }
        // File, Exit by keys once the refresh has given the menus back and
        // its hourglass is gone; looked at again until the question shows.
        if (exitChosenAt_ >= 0 && now - exitChosenAt_ < kExitAgainNs) return;
        const auto menus = window->findChildren<QAction*>(QStringLiteral("mnuFile"));
        if (menus.isEmpty() || !menus.first()->isEnabled() ||
            window->cursor().shape() == Qt::WaitCursor)
            return;
        if (exitChosenAt_ < 0) WriteExitChosen();
        exitChosenAt_ = now;
        user_.Type(XK_f, true);
        user_.Type(XK_Up);
        user_.Type(XK_Return);
    }

    void WriteExitChosen() {
        QFile file(out_ + QStringLiteral(".exit.part"));
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QByteArray::number(MonotonicNs()));
        file.close();
        QFile::rename(out_ + QStringLiteral(".exit.part"), out_ + QStringLiteral(".exit"));
    }

    void Write() {
        qint64 longest = 0, longestBeforeFull = 0;
        int longOnes = 0;
        for (const Gap& g : gaps_) {
            longest = std::max(longest, g.ns);
            if (g.atNs <= fullAt_ - shownAt_) longestBeforeFull = std::max(longestBeforeFull, g.ns);
            if (g.ns > kLongNs) ++longOnes;
        }
        std::vector<Gap> top = gaps_;
        std::sort(top.begin(), top.end(), [](const Gap& a, const Gap& b) { return a.ns > b.ns; });
        if (top.size() > 8) top.resize(8);
        QFile file(out_ + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QStringLiteral("longest_pause_ms %1\n").arg(double(longest) / 1e6).toUtf8());
        file.write(QStringLiteral("longest_pause_until_full_ms %1\n")
                       .arg(double(longestBeforeFull) / 1e6)
                       .toUtf8());
        file.write(QStringLiteral("pauses_over_100ms %1\n").arg(longOnes).toUtf8());
        file.write(
            QStringLiteral("shown_to_full_ms %1\n").arg(double(fullAt_ - shownAt_) / 1e6).toUtf8());
        file.write(QStringLiteral("start_to_shown_ms %1\n").arg(double(shownAt_) / 1e6).toUtf8());
        if (clickedAt_ >= 0) {
            file.write(QStringLiteral("cancel_to_list_ms %1\n")
                           .arg(double(fullAt_ - clickedAt_) / 1e6)
                           .toUtf8());
            file.write(QStringLiteral("click_to_taken_ms %1\n")
                           .arg(double(takenAt_ - clickedAt_) / 1e6)
                           .toUtf8());
            file.write(QStringLiteral("taken_to_list_ms %1\n")
                           .arg(double(fullAt_ - takenAt_) / 1e6)
                           .toUtf8());
            file.write(QStringLiteral("cancelled_at_ms %1\n")
                           .arg(double(clickedAt_ - shownAt_) / 1e6)
                           .toUtf8());
            file.write(("note clicked during: " + clickedStep_ + "\n").toUtf8());
        }
        for (const Gap& g : top)
            file.write(QStringLiteral("gap %1 ms at %2 ms (monotonic end %3 ns): %4\n")
                           .arg(double(g.ns) / 1e6, 0, 'f', 1)
                           .arg(g.atNs / 1000000)
                           .arg(g.endNs)
                           .arg(g.step)
                           .toUtf8());
        file.close();
        QFile::rename(out_ + QStringLiteral(".part"), out_);
    }

    int rows_ = 0;
    QString out_;
    qint64 cancelAfterNs_ = -1, clickedAt_ = -1, takenAt_ = -1;
    qint64 exitChosenAt_ = -1;
    QString clickFile_;
    DisplayUser user_;
    QString clickedStep_;
    QTimer* timer_ = nullptr;
    QElapsedTimer since_, clock_;
    qint64 shownAt_ = -1, fullAt_ = -1;
    std::vector<Gap> gaps_;
};

// Made once the application's event loop runs: while the application is
// being made, its timers cannot start yet.
void StartProbe() {
    QMetaObject::invokeMethod(
        qApp,
        [] {
            static Probe* probe = new Probe;
            Q_UNUSED(probe);
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
