#include "startup/hand_over.h"

#include "platform/core/shell.h"

#include <QDeadlineTimer>
#include <QtGlobal>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// The variable that names the descriptor of the channel a bootstrap says
// on that it runs.
const char kChannel[] = "VELMORA_HANDED_OVER_FD";

} // namespace

HandedOver HandOverTo(Shell& shell, const QString& program, const QStringList& args,
                      const QString& workingDir, int answerMs) {
    // A pair of sockets rather than a pipe: a word said after the caller
    // stopped listening must not end the bootstrap (SIGPIPE).
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        // Nothing to follow it by: started as before.
        return shell.StartProgram(program, args, workingDir) ? HandedOver::Runs
                                                             : HandedOver::NotStarted;
    }
    // Only the writing end goes with the program.
    ::fcntl(channel[1], F_SETFD, 0);
    qputenv(kChannel, QByteArray::number(channel[1]));
    qint64 pid = 0;
    const bool started = shell.StartProgram(program, args, workingDir, &pid);
    qunsetenv(kChannel);
    ::close(channel[1]);
    HandedOver result = started ? HandedOver::Runs : HandedOver::NotStarted;
    if (started && pid > 0) {
        // A word from it, or the end of the channel: every copy of its end is
        // closed once the program and what it started have ended.
        QDeadlineTimer deadline(answerMs);
        for (;;) {
            pollfd wait{channel[0], POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break; // silent and running: an older build
            char word = 0;
            const ssize_t got = ::read(channel[0], &word, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) result = HandedOver::EndedAtOnce;
            break;
        }
    }
    ::close(channel[0]);
    return result;
}

void SayHandedOverRuns() {
    bool number = false;
    const int fd = qEnvironmentVariableIntValue(kChannel, &number);
    qunsetenv(kChannel);
    if (!number || fd < 0) return;
    // Only the channel it was given: a number inherited from elsewhere is
    // left alone.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    const char word = '1';
    while (::send(fd, &word, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

} // namespace velmora
