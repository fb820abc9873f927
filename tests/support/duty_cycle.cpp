/*
 * Forks a child that stops and continues the target in turn, and ends that child through a pipe.
 * Nothing is written to the pipe: closing its write end, in the destructor or by the parent's
 * death, makes the child's poll return non-zero and leave the loop.
 */
#include "support/duty_cycle.h"

#include <csignal>
#include <ctime>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

namespace {

void SleepMs(int ms) {
    // nanosleep writes the time left back into t, so an interrupted sleep goes on with the rest.
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0) {
    }
}

} // namespace

DutyCycle::DutyCycle(pid_t target, int runMs, int periodMs) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on (the parent has threads).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(fds[1]);
        pollfd stop{fds[0], POLLIN, 0};
        while (::poll(&stop, 1, 0) == 0) {
            ::kill(target, SIGSTOP);
            SleepMs(periodMs - runMs);
            ::kill(target, SIGCONT);
            SleepMs(runMs);
        }
        ::kill(target, SIGCONT);
        ::_exit(0);
    }
    ::close(fds[0]);
    stop_ = fds[1];
    child_ = child;
}

DutyCycle::~DutyCycle() {
    if (child_ <= 0) return;
    ::close(stop_);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0) {
    }
}

} // namespace velmora::test
