#include "support/desktop_session.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

namespace {

// A loaded machine may take long to bring a server up; a dead one says so
// sooner.
constexpr int kStartLimitMs = 60000;

// Starts the program with the arguments, its output and errors to
// /dev/null (the server's warnings are noise here), ended with this
// process. `keep` stays open in the child; every other descriptor of ours
// is closed on exec.
pid_t Spawn(const QString& program, const QStringList& args, int keep = -1) {
    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    if (keep >= 0) ::fcntl(keep, F_SETFD, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

bool Running(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

void End(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200 && Running(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Running(pid)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

} // namespace

DesktopSession::~DesktopSession() {
    Stop();
}

void DesktopSession::Stop() {
    End(manager_);
    End(server_);
    display_.clear();
}

bool DesktopSession::Start(QString* why) {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (server.isEmpty() || manager.isEmpty()) {
        *why = server.isEmpty() ? QStringLiteral("no Xvfb") : QStringLiteral("no openbox");
        return false;
    }

    // The server picks a free display itself and writes its number once it
    // takes connections.
    int numberPipe[2];
    if (::pipe2(numberPipe, O_CLOEXEC) != 0) {
        *why = QStringLiteral("no pipe");
        return false;
    }
    server_ = Spawn(server,
                    {QStringLiteral("-displayfd"), QString::number(numberPipe[1]),
                     QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                    numberPipe[1]);
    ::close(numberPipe[1]);
    QByteArray number;
    const auto start = std::chrono::steady_clock::now();
    const auto left = [&start] {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        return int(std::max<long long>(0, kStartLimitMs - spent.count()));
    };
    while (!number.endsWith('\n')) {
        pollfd p{numberPipe[0], POLLIN, 0};
        if (::poll(&p, 1, left()) <= 0) break;
        char c = 0;
        if (::read(numberPipe[0], &c, 1) != 1) break;
        number.append(c);
    }
    ::close(numberPipe[0]);
    if (server_ <= 0 || !number.endsWith('\n')) {
        *why = QStringLiteral("Xvfb did not start");
        Stop();
        return false;
    }
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    // The manager runs its start-up command once it manages the screen.
    const QString ready =
        QDir::tempPath() +
        QStringLiteral("/velmora-openbox-%1-%2").arg(::getpid()).arg(display_.mid(1));
    QFile::remove(ready);
    qputenv("DISPLAY", display_.toLocal8Bit());
    manager_ = Spawn(manager, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                               QStringLiteral("touch ") + ready});
    while (manager_ > 0 && !QFile::exists(ready) && left() > 0 && Running(manager_))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool managed = QFile::exists(ready);
    QFile::remove(ready);
    if (!managed) {
        *why = QStringLiteral("openbox did not start");
        Stop();
        qunsetenv("DISPLAY");
        return false;
    }
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv(kWindowManagerPidVariable, QByteArray::number(manager_));
    // Qt's XInput 2 path takes no button press from the display's test
    // pointer (XTest, DisplayInput): the mouse is read from the core events,
    // as on a server without XInput 2.
    qputenv("QT_XCB_NO_XI2", "1");
    return true;
}

} // namespace velmora::test
