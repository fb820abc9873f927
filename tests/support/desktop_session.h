#pragma once

#include <QString>

#include <sys/types.h>

namespace velmora::test {

// Names the window manager's process once a session has started (a test
// that stalls it).
inline constexpr char kWindowManagerPidVariable[] = "VELMORA_TEST_WINDOW_MANAGER_PID";

// An X display of the test's own (Xvfb, numbered by the server itself, so
// that tests run side by side never meet) with a window manager (openbox)
// managing it: the windows are placed, activated and given the keys as on a
// user's desktop. Both end with the session, and with the test program
// should it die. Start it before the application object exists.
class DesktopSession {
  public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the server and the manager and points DISPLAY and
    // QT_QPA_PLATFORM at them; false (and nothing left running) where either
    // cannot be started here. `why` then says what was missing.
    bool Start(QString* why);
    // The display's name (":N"); empty until started.
    QString Display() const { return display_; }

  private:
    void Stop();

    pid_t server_ = 0;
    pid_t manager_ = 0;
    QString display_;
};

} // namespace velmora::test
