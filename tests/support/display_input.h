#pragma once

// Keys and clicks sent through the X display the program runs on (the XTest
// extension), as the user's keyboard and mouse make them: the server hands
// them to the window that has the keys or lies under the pointer, through
// the window manager's grabs, and Qt's platform plugin reads them from its
// own connection, in the order typed. For the whole program on the xcb
// platform under the test's own display (DesktopSession).
//
// Each call but TypeAhead returns once what it sent has reached the program
// and the handlers of its events have run (a key's press and release, a
// click's release included); it fails the test where that does not happen
// within the limit (a key sent to a window of another program, a click on
// none). A key whose handler shows a modal box returns once the box has
// closed: type it ahead and answer the box from a timer.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>

#include <memory>
#include <string>

class QWidget;

namespace velmora::test {

class DisplayInput {
  public:
    // An X keysym, as <X11/keysym.h> names them (XK_Return).
    using Keysym = unsigned long;

    DisplayInput();
    ~DisplayInput();
    DisplayInput(const DisplayInput&) = delete;
    DisplayInput& operator=(const DisplayInput&) = delete;

    // Connects to the program's display. False, and `why` says why, where
    // the program does not run on the xcb platform or the server has no
    // XTest.
    bool Open(QString* why);

    // A key pressed, or released, alone: a modifier held over what follows.
    void Press(Keysym key);
    void Release(Keysym key);
    // A key typed: pressed and released, the modifiers held around it
    // (Alt, Shift, Control). Keys by Qt's name: letters, digits, the
    // arrows, Enter, Escape, Tab, Space, F1 to F12, the modifiers.
    void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The same, handed to the display without waiting for the program: a
    // key typed ahead, which the program reads when it next takes input (a
    // box it is about to show). Settle() waits for it.
    void TypeAhead(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static Keysym KeysymOf(Qt::Key key);

    // The pointer moved over `widget` at `at` (its own coordinates).
    void MoveTo(const QWidget* widget, QPoint at);
    // A click at the centre of `widget`, handed to the display without
    // waiting for the program, as TypeAhead: a click the program takes
    // when it next takes input (a step that waits on a share).
    void ClickAhead(const QWidget* widget);
    // A click with the left button there; without `at`, at its centre.
    void Click(const QWidget* widget, QPoint at);
    void Click(const QWidget* widget);

    // Waits until everything sent so far has reached the program and the
    // handlers of its events have run.
    void Settle();

    // The titles of the windows the window manager manages for the process
    // `pid` (another program on the display), as it lists its clients.
    QStringList WindowTitlesOf(qint64 pid) const;
    // Whether the window that has the keys (the window manager's active
    // one) is one of that process's.
    bool HasActiveWindow(qint64 pid) const;

  private:
    struct State;
    // Where `at` of `widget` lies on the screen, as the server places it.
    QPoint OnScreen(const QWidget* widget, QPoint at) const;
    // Whether the server has `window` where the program last put it.
    bool Placed(const QWidget* window) const;
    void OpenProbe();
    // False when the window manager did not answer in time.
    bool RoundTripWithWindowManager();
    void AwaitPlaced(const QWidget* widget);
    void Key(Keysym key, bool down);
    void Button(bool down);
    std::string Situation(const QWidget* widget, long pressesBefore) const;
    std::unique_ptr<State> state_;
};

} // namespace velmora::test
