#include "platform/core/process_watch.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora {

ProcessWatch::ProcessWatch(qint64 pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    if (pid_ > 0) {
        fd_ = int(::syscall(SYS_pidfd_open, pid_t(pid_), 0));
        // Gone already: its number may be another process's by now.
        goneAtStart_ = fd_ < 0 && errno == ESRCH;
    }
#endif
}

ProcessWatch::~ProcessWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool ProcessWatch::Ended() const {
    if (pid_ <= 0) return false;
    if (goneAtStart_) return true;
    if (fd_ >= 0) {
        // Readable once the process has ended, reaped or not.
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Without a pidfd (ended before it could be taken, or an older system):
    // the number alone.
    return ::kill(pid_t(pid_), 0) != 0 && errno == ESRCH;
}

void ProcessWatch::Stop() {
    if (pid_ <= 0 || Ended()) return;
#ifdef SYS_pidfd_send_signal
    if (fd_ >= 0) {
        ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
        return;
    }
#endif
    ::kill(pid_t(pid_), SIGKILL);
}

} // namespace velmora
