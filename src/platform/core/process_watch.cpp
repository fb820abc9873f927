#include "platform/core/process_watch.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

ProcessWatch::ProcessWatch(qint64 pid, Scope scope) : pid_(pid), scope_(scope) {
#ifdef SYS_pidfd_open
    if (pid_ > 0) {
        fd_ = int(::syscall(SYS_pidfd_open, pid_t(pid_), 0));
        // Gone already: its number may be another process's by now.
        goneAtStart_ = fd_ < 0 && errno == ESRCH;
    }
#endif
}

ProcessWatch::~ProcessWatch() {
    // Our own child, once ended, is reaped here; one that runs on is left
    // to run.
    if (scope_ == Scope::Group && pid_ > 0 && LeaderEnded())
        ::waitpid(pid_t(pid_), nullptr, WNOHANG);
    if (fd_ >= 0) ::close(fd_);
}

bool ProcessWatch::LeaderEnded() const {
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

int ProcessWatch::LiveMembersOfGroup(qint64 group) {
    int live = 0;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit()) continue;
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid pgrp ...": the name may hold anything.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[2].toLongLong() != group) continue;
        if (fields[0] != "Z" && fields[0] != "X") ++live;
    }
    return live;
}

bool ProcessWatch::Ended() const {
    if (!LeaderEnded()) return false;
    return scope_ == Scope::Process || LiveMembersOfGroup(pid_) == 0;
}

void ProcessWatch::Stop(int waitMs) {
    if (pid_ <= 0 || Ended()) return;
    if (scope_ == Scope::Group) {
        // The leader, our own child, is not reaped before the watch ends: the
        // group's number is still this group's.
        ::kill(-pid_t(pid_), SIGKILL);
    }
#ifdef SYS_pidfd_send_signal
    if (fd_ >= 0 && !LeaderEnded()) ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
#endif
    if (fd_ < 0 && !LeaderEnded()) ::kill(pid_t(pid_), SIGKILL);
    for (int waited = 0; waited < waitMs && !Ended(); waited += 10)
        QThread::msleep(10);
}

bool ProcessWatch::LeaderFailed() const {
    const std::optional<End> end = LeaderEnd();
    return end && (end->bySignal || end->code != 0);
}

std::optional<ProcessWatch::End> ProcessWatch::LeaderEnd() const {
    if (scope_ != Scope::Group || pid_ <= 0) return std::nullopt;
    siginfo_t info{};
    // Read without reaping: the group's number stays ours.
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return std::nullopt;
    return End{info.si_code != CLD_EXITED, info.si_status};
}

} // namespace velmora
