#include "platform/core/opener.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora {

namespace {

// Reads the opener's end from its pidfd (or, where the system has none, by
// looking every tenth of a second) and reaps it.
class OpenerWatch : public QObject {
  public:
    OpenerWatch(pid_t pid, std::function<void()> failed, QObject* owner)
        : QObject(owner), pid_(pid), failed_(std::move(failed)) {
#ifdef SYS_pidfd_open
        fd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
#endif
        if (fd_ >= 0) {
            auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { Look(); });
        } else {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { Look(); });
            timer->start(100);
        }
    }
    ~OpenerWatch() override {
        if (fd_ >= 0) ::close(fd_);
    }

  private:
    void Look() {
        if (done_) return;
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG) != 0) {
            // Reaped elsewhere: its status is not known, and nothing is told.
            if (errno == EINTR) return;
            Finish(false);
            return;
        }
        if (info.si_pid == 0) return; // still running
        Finish(info.si_code != CLD_EXITED || info.si_status != 0);
    }
    void Finish(bool failed) {
        done_ = true;
        for (QObject* child : children())
            child->deleteLater();
        const std::function<void()> tell = std::move(failed_);
        deleteLater();
        if (failed && tell) tell();
    }

    pid_t pid_;
    int fd_ = -1;
    bool done_ = false;
    std::function<void()> failed_;
};

} // namespace

bool StartOpener(const QString& opener, const QString& item, std::function<void()> failed,
                 QObject* owner) {
    QByteArray program = QFile::encodeName(opener);
    QByteArray argument = QFile::encodeName(item);
    char* argv[] = {program.data(), argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // A descriptor of ours left open in the opener (and the program it
    // starts) would keep a dictation's lock alive as long as they run.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // The signals as a program started from a shell has them.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A session of its own: what it opens (a file manager that stays) is the
    // user's, not part of this program, and is not stopped with it (an
    // upgrade's trial stops the program's whole group).
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int started =
        ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (started != 0) return false;
    new OpenerWatch(pid, std::move(failed), owner);
    return true;
}

} // namespace velmora
