/*
 * Carries a signal from its handler to the event loop through a process-wide socket pair. The
 * constructor opens the pair and its notifier before it installs the handlers, so that WriteSignal
 * has a valid descriptor. The destructor goes the other way: default handling first, then the
 * notifier and the descriptors.
 */
#include "pedalreader/termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {

int g_signalFds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void WriteSignal(int signo) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
    // A second instance stops here with a null notifier_, so its destructor leaves the first one's
    // descriptors alone.
    if (g_signalFds[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0)
        return;
    notifier_ = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
    struct sigaction action = {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (int signo : kSignals)
        if (::sigaction(signo, &action, nullptr) != 0) installed_ = false;
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (int signo : kSignals)
        ::signal(signo, SIG_DFL);
    delete notifier_;
    ::close(g_signalFds[0]);
    ::close(g_signalFds[1]);
    g_signalFds[0] = g_signalFds[1] = -1;
}

void TerminationSignals::Drain() {
    unsigned char byte = 0;
    // The socket does not block, so the loop ends when it is empty; one activation may deliver
    // several signals.
    while (::read(g_signalFds[1], &byte, 1) == 1)
        onSignal_(byte);
}

} // namespace velmora
