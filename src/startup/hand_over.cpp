#include "startup/hand_over.h"

#include "platform/core/process_watch.h"
#include "platform/core/shell.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>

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

// How often the bootstrap's end is looked at while its word is awaited.
constexpr qint64 kLookMs = 20;

// Signals a program is ended by from outside (a kill, a log-out, a
// shutdown), not by a fault of its own.
bool SentFromOutside(int signal) {
    return signal == SIGKILL || signal == SIGTERM || signal == SIGHUP || signal == SIGINT ||
           signal == SIGQUIT;
}

} // namespace

HandedOver HandOverTo(Shell& shell, const QString& program, const QStringList& args,
                      const QString& workingDir, int answerMs, bool awaitEnd) {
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
    const bool started = shell.StartProgram(program, args, workingDir, &pid, StartMode::OwnGroup);
    qunsetenv(kChannel);
    ::close(channel[1]);
    if (!started || pid <= 0) {
        ::close(channel[0]);
        return started ? HandedOver::Runs : HandedOver::NotStarted;
    }
    ProcessWatch watch(pid, ProcessWatch::Scope::Group);
    QDeadlineTimer deadline(answerMs);
    bool listening = true;
    HandedOver result = HandedOver::Silent;
    for (;;) {
        // Its end looked at before its word: a word said before it ended is
        // in the channel by then.
        const bool ended = watch.LeaderEnded();
        const int waitMs = ended ? 0 : int(std::min(deadline.remainingTime(), kLookMs));
        if (listening) {
            pollfd wait{channel[0], POLLIN, 0};
            const int ready = ::poll(&wait, 1, waitMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready > 0) {
                char word = 0;
                const ssize_t got = ::read(channel[0], &word, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got > 0) {
                    result = HandedOver::Runs;
                    break;
                }
                // Every copy of its end closed without a word: it ended, or
                // let the channel go; its end tells which.
                listening = false;
                continue;
            }
        } else if (waitMs > 0) {
            QThread::msleep(ulong(waitMs));
        }
        if (ended) {
            const std::optional<ProcessWatch::End> end = watch.LeaderEnd();
            result = end && end->bySignal && SentFromOutside(end->code) ? HandedOver::EndedByOthers
                                                                        : HandedOver::EndedAtOnce;
            break;
        }
        if (deadline.hasExpired()) break;
    }
    ::close(channel[0]);
    if (result == HandedOver::Runs) {
        while (awaitEnd && !watch.LeaderEnded() && !deadline.hasExpired())
            QThread::msleep(kLookMs);
        return result;
    }
    // Silent, or ended: nothing of its group is left to run on.
    watch.Stop();
    return result;
}

QString HandOverFailure(HandedOver how, int answerMs) {
    switch (how) {
    case HandedOver::Runs:
        return QString();
    case HandedOver::NotStarted:
        return QStringLiteral("did not start");
    case HandedOver::EndedAtOnce:
        return QStringLiteral("ended as soon as it was started");
    case HandedOver::EndedByOthers:
        return QStringLiteral("was ended from outside (a kill, a log-out or a shutdown) before it "
                              "began its work");
    case HandedOver::Silent:
        return QStringLiteral("did not answer within %1 seconds of its start, and was stopped")
            .arg((answerMs + 999) / 1000);
    }
    return QString();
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
