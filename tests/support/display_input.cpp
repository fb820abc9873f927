#include "support/display_input.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

// Last: Xlib's macros (None, KeyPress, Bool) would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/select.h>
#include <xcb/xcb.h>

namespace velmora::test {

namespace {

// What sent input may take to reach a program on a loaded machine; a lost
// one says so sooner.
constexpr int kArrivalLimitMs = 60000;

// The X protocol's event codes, as the program's connection reads them.
constexpr std::uint8_t kButtonPress = 4;
constexpr std::uint8_t kButtonRelease = 5;
constexpr std::uint8_t kPropertyNotify = 28;
constexpr std::uint8_t kGenericEvent = 35;
// XInput 2's ButtonRelease, carried in a generic event (Qt reads the mouse
// through XInput 2 where the server has it).
constexpr std::uint16_t kXiButtonPress = 4;
constexpr std::uint16_t kXiButtonRelease = 5;

struct KeyName {
    Qt::Key key;
    DisplayInput::Keysym sym;
};
constexpr KeyName kKeys[] = {
    {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter}, {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},       {Qt::Key_Space, XK_space},    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Delete, XK_Delete}, {Qt::Key_Home, XK_Home},      {Qt::Key_End, XK_End},
    {Qt::Key_Up, XK_Up},         {Qt::Key_Down, XK_Down},      {Qt::Key_Left, XK_Left},
    {Qt::Key_Right, XK_Right},   {Qt::Key_PageUp, XK_Prior},   {Qt::Key_PageDown, XK_Next},
    {Qt::Key_Alt, XK_Alt_L},     {Qt::Key_Shift, XK_Shift_L},  {Qt::Key_Control, XK_Control_L},
};

constexpr struct {
    Qt::KeyboardModifier modifier;
    DisplayInput::Keysym sym;
} kModifiers[] = {
    {Qt::ControlModifier, XK_Control_L},
    {Qt::AltModifier, XK_Alt_L},
    {Qt::ShiftModifier, XK_Shift_L},
};

} // namespace

// The test's own connection to the display, and what the program's
// connection has read of what it sent: a mark it set on the root window
// (whose changes Qt reads) comes after every key sent before it, and a
// click's release after its press, which the window manager may hold.
struct DisplayInput::State : QAbstractNativeEventFilter {
    ~State() override {
        if (display && probe) XDestroyWindow(display, probe);
        if (display) XCloseDisplay(display);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* bytes = static_cast<const unsigned char*>(message);
        const std::uint8_t code = bytes[0] & 0x7f;
        bool mark = false;
        if (code == kPropertyNotify) {
            std::uint32_t window = 0, atom = 0;
            std::memcpy(&window, bytes + 4, 4);
            std::memcpy(&atom, bytes + 8, 4);
            mark = window == root && atom == markAtom;
            if (mark) ++marksSeen;
        } else if (code == kButtonPress) {
            ++pressesSeen;
        } else if (code == kButtonRelease) {
            ++releasesSeen;
        } else if (code == kGenericEvent && bytes[1] == xiOpcode) {
            std::uint16_t event = 0;
            std::memcpy(&event, bytes + 8, 2);
            if (event == kXiButtonPress) ++pressesSeen;
            if (event == kXiButtonRelease) ++releasesSeen;
        }
        if (loop && arrived && arrived()) loop->quit();
        return mark;
    }

    // Runs the program's events until `done`; false when the limit passed
    // first.
    bool WaitFor(const std::function<bool()>& done) {
        if (!done()) {
            QEventLoop waiting;
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &waiting, &QEventLoop::quit);
            limit.start(kArrivalLimitMs);
            QEventLoop* outer = loop;
            const std::function<bool()> outerArrived = arrived;
            loop = &waiting;
            arrived = done;
            waiting.exec();
            loop = outer;
            arrived = outerArrived;
        }
        // What the handlers of those events posted for now.
        QCoreApplication::processEvents();
        return done();
    }

    Display* display = nullptr;
    unsigned long root = 0;
    unsigned long markAtom = 0;
    int xiOpcode = -1;
    // An unmapped window of the test's own whose frame extents the window
    // manager is asked for: its answer comes after every request it had
    // before (0 where it does not give them).
    unsigned long probe = 0;
    unsigned long requestExtentsAtom = 0;
    unsigned long extentsAtom = 0;
    long marksSent = 0;
    long marksSeen = 0;
    long pressesSeen = 0;
    long releasesSeen = 0;
    QEventLoop* loop = nullptr;
    std::function<bool()> arrived;
};

DisplayInput::DisplayInput() : state_(std::make_unique<State>()) {}

DisplayInput::~DisplayInput() {
    if (state_->display && QAbstractEventDispatcher::instance())
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(state_.get());
}

bool DisplayInput::Open(QString* why) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        *why = QStringLiteral("the program is not on an X display");
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *why = QStringLiteral("the display does not answer");
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        *why = QStringLiteral("the display has no XTest");
        return false;
    }
    // Input is sent even while another client holds the server.
    XTestGrabControl(display, True);
    state_->display = display;
    state_->root = DefaultRootWindow(display);
    state_->markAtom = XInternAtom(display, "_VELMORA_TEST_INPUT_MARK", False);
    int opcode = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        state_->xiOpcode = opcode;
    OpenProbe();
    QAbstractEventDispatcher::instance()->installNativeEventFilter(state_.get());
    return true;
}

DisplayInput::Keysym DisplayInput::KeysymOf(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return XK_F1 + (key - Qt::Key_F1);
    for (const KeyName& k : kKeys)
        if (k.key == key) return k.sym;
    ADD_FAILURE() << "no keysym for Qt key " << int(key);
    return 0;
}

namespace {

// A property of `window` (null where it has none), `count` items of it; the
// caller frees it (XFree).
unsigned char* PropertyOf(Display* d, Window window, const char* name, Atom type,
                          unsigned long* count) {
    Atom actual = 0;
    int format = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1 << 16, False, type, &actual,
                           &format, count, &left, &data) != Success ||
        actual == 0) {
        if (data) XFree(data);
        return nullptr;
    }
    return data;
}

// Whether the client window belongs to the process `pid`, as it says.
bool OwnedBy(Display* d, Window window, qint64 pid) {
    unsigned long n = 0;
    unsigned char* owner = PropertyOf(d, window, "_NET_WM_PID", XA_CARDINAL, &n);
    const bool owned = owner && n == 1 && qint64(*reinterpret_cast<unsigned long*>(owner)) == pid;
    if (owner) XFree(owner);
    return owned;
}

} // namespace

QStringList DisplayInput::WindowTitlesOf(qint64 pid) const {
    QStringList titles;
    Display* d = state_->display;
    if (!d) return titles;
    unsigned long count = 0;
    unsigned char* list = PropertyOf(d, state_->root, "_NET_CLIENT_LIST", XA_WINDOW, &count);
    if (!list) return titles;
    const auto* windows = reinterpret_cast<const Window*>(list);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    for (unsigned long i = 0; i < count; ++i) {
        if (!OwnedBy(d, windows[i], pid)) continue;
        unsigned long n = 0;
        unsigned char* name = PropertyOf(d, windows[i], "_NET_WM_NAME", utf8, &n);
        titles << (name ? QString::fromUtf8(reinterpret_cast<const char*>(name), int(n))
                        : QString());
        if (name) XFree(name);
    }
    XFree(list);
    return titles;
}

bool DisplayInput::HasActiveWindow(qint64 pid) const {
    Display* d = state_->display;
    if (!d) return false;
    unsigned long n = 0;
    unsigned char* active = PropertyOf(d, state_->root, "_NET_ACTIVE_WINDOW", XA_WINDOW, &n);
    const bool owned = active && n == 1 && OwnedBy(d, *reinterpret_cast<Window*>(active), pid);
    if (active) XFree(active);
    return owned;
}

void DisplayInput::Key(Keysym key, bool down) {
    ASSERT_TRUE(state_->display) << "the display input is not open";
    const KeyCode code = XKeysymToKeycode(state_->display, key);
    ASSERT_NE(code, 0) << "the display has no key for keysym " << key;
    XTestFakeKeyEvent(state_->display, code, down ? True : False, CurrentTime);
}

void DisplayInput::Press(Keysym key) {
    Key(key, true);
    Settle();
}

void DisplayInput::Release(Keysym key) {
    Key(key, false);
    Settle();
}

void DisplayInput::Type(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    TypeAhead(key, modifiers);
    Settle();
}

void DisplayInput::TypeAhead(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const Keysym sym = KeysymOf(key);
    for (const auto& m : kModifiers)
        if (modifiers & m.modifier) Key(m.sym, true);
    Key(sym, true);
    Key(sym, false);
    for (const auto& m : kModifiers)
        if (modifiers & m.modifier) Key(m.sym, false);
    XSync(state_->display, False);
}

QPoint DisplayInput::OnScreen(const QWidget* widget, QPoint at) const {
    // The screen's own pixels, where Qt's are scaled. Where the window lies
    // is asked of the server: the window manager may have moved it (a
    // window resized by the program) before Qt has heard of it.
    const QWidget* window = widget->window();
    const QPointF inWindow = QPointF(widget->mapTo(window, at)) * widget->devicePixelRatioF();
    int x = 0, y = 0;
    Window child = 0;
    if (!window->internalWinId() ||
        !XTranslateCoordinates(state_->display, Window(window->internalWinId()),
                               DefaultRootWindow(state_->display), int(inWindow.x()),
                               int(inWindow.y()), &x, &y, &child)) {
        const QPointF native = QPointF(widget->mapToGlobal(at)) * widget->devicePixelRatioF();
        x = int(native.x());
        y = int(native.y());
    }
    return QPoint(x, y);
}

void DisplayInput::OpenProbe() {
    Display* display = state_->display;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", True);
    if (supported == 0 || request == 0) return;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool offered = false;
    if (XGetWindowProperty(display, state_->root, supported, 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            offered = offered || atoms[i] == request;
    }
    if (data) XFree(data);
    if (!offered) return;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    state_->probe = XCreateWindow(display, state_->root, -10, -10, 1, 1, 0, 0, InputOnly,
                                  CopyFromParent, CWEventMask, &attributes);
    state_->requestExtentsAtom = request;
    state_->extentsAtom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
}

bool DisplayInput::RoundTripWithWindowManager() {
    if (!state_->probe) return true;
    // Every request the program made so far reaches the server first, and
    // with it what it asks of the window manager.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* program = x11->connection();
        free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
    }
    Display* display = state_->display;
    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = state_->probe;
    ask.xclient.message_type = state_->requestExtentsAtom;
    ask.xclient.format = 32;
    XSendEvent(display, state_->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ask);
    XFlush(display);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kArrivalLimitMs) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == state_->probe &&
                event.xproperty.atom == state_->extentsAtom)
                return true;
        }
        const int fd = ConnectionNumber(display);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval rest{0, 20000};
        select(fd + 1, &readable, nullptr, nullptr, &rest);
    }
    return false;
}

bool DisplayInput::Placed(const QWidget* window) const {
    // Where the server has the window against where the program put it
    // (what it asked for until the window manager's answer comes back).
    const Window id = Window(window->internalWinId());
    if (!id) return true;
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(state_->display, id, &root, &x, &y, &width, &height, &border, &depth))
        return true;
    const qreal ratio = window->devicePixelRatioF();
    const QPointF origin = QPointF(window->mapToGlobal(QPoint(0, 0))) * ratio;
    const QSizeF size = QSizeF(window->size()) * ratio;
    return OnScreen(window, QPoint(0, 0)) == QPoint(qRound(origin.x()), qRound(origin.y())) &&
           int(width) == qRound(size.width()) && int(height) == qRound(size.height());
}

void DisplayInput::AwaitPlaced(const QWidget* widget) {
    // A window the program moved or resized is placed by the window
    // manager some time later: until then the server has it where it was,
    // and a click aimed from there lands beside it. Where it stands is known
    // once the window manager has taken every request the program made and
    // the program has read its answers.
    const QWidget* window = widget->window();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        ASSERT_TRUE(RoundTripWithWindowManager()) << "the window manager does not answer";
        Settle();
        if (Placed(window) || waited.elapsed() >= kArrivalLimitMs) break;
    }
    EXPECT_TRUE(Placed(window)) << "the window manager did not place the window";
}

void DisplayInput::MoveTo(const QWidget* widget, QPoint at) {
    ASSERT_TRUE(state_->display) << "the display input is not open";
    AwaitPlaced(widget);
    const QPoint screen = OnScreen(widget, at);
    XTestFakeMotionEvent(state_->display, -1, screen.x(), screen.y(), CurrentTime);
    Settle();
}

void DisplayInput::ClickAhead(const QWidget* widget) {
    ASSERT_TRUE(state_->display) << "the display input is not open";
    const QPoint screen = OnScreen(widget, widget->rect().center());
    XTestFakeMotionEvent(state_->display, -1, screen.x(), screen.y(), CurrentTime);
    Button(true);
    Button(false);
    XSync(state_->display, False);
}

void DisplayInput::Button(bool down) {
    XTestFakeButtonEvent(state_->display, 1, down ? True : False, CurrentTime);
}

void DisplayInput::Click(const QWidget* widget, QPoint at) {
    MoveTo(widget, at);
    if (::testing::Test::HasFatalFailure()) return;
    // The window manager may hold the press (a click that raises the
    // window) and the release behind it, past the mark.
    const long before = state_->releasesSeen;
    const long pressesBefore = state_->pressesSeen;
    Button(true);
    Button(false);
    XSync(state_->display, False);
    EXPECT_TRUE(state_->WaitFor([&] { return state_->releasesSeen > before; }))
        << "the click did not reach the program: " << Situation(widget, pressesBefore);
    Settle();
}

std::string DisplayInput::Situation(const QWidget* widget, long pressesBefore) const {
    // What a lost click met: where the pointer is, whose window is under
    // it, and what of the program's own holds the mouse.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(state_->display, state_->root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    const QPoint meant = OnScreen(widget, widget->rect().center());
    const auto name = [](const QWidget* w) {
        return w ? (w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                              : w->objectName().toStdString())
                 : std::string("none");
    };
    return "pointer at " + std::to_string(rootX) + "," + std::to_string(rootY) + " (meant " +
           std::to_string(meant.x()) + "," + std::to_string(meant.y()) + "), over window " +
           std::to_string(child) + ", the program's " +
           std::to_string(widget->window()->internalWinId()) + "; presses seen " +
           std::to_string(state_->pressesSeen - pressesBefore) + "; button mask " +
           std::to_string(mask) + "; target " + name(widget) +
           (widget->isEnabled() ? " enabled" : " disabled") +
           (widget->isVisible() ? " visible" : " hidden") + "; grabber " +
           name(QWidget::mouseGrabber()) + "; popup " + name(QApplication::activePopupWidget()) +
           "; modal " + name(QApplication::activeModalWidget()) + "; active " +
           name(QApplication::activeWindow());
}

void DisplayInput::Click(const QWidget* widget) {
    Click(widget, widget->rect().center());
}

void DisplayInput::Settle() {
    ASSERT_TRUE(state_->display) << "the display input is not open";
    const long mark = ++state_->marksSent;
    // Xlib takes a 32-bit property's items as longs.
    const long value = mark;
    XChangeProperty(state_->display, state_->root, state_->markAtom, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(state_->display, False);
    EXPECT_TRUE(state_->WaitFor([&] { return state_->marksSeen >= mark; }))
        << "what was sent did not reach the program";
}

} // namespace velmora::test
