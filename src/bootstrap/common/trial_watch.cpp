#include "bootstrap/common/trial_watch.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <optional>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace {

// One process as /proc tells it; no value when it is gone.
std::optional<QList<QByteArray>> StatFields(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid pgrp session ...": the name may hold anything.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return std::nullopt;
    return fields;
}

qint64 StartedAt(qint64 pid) {
    const auto fields = StatFields(pid);
    return fields ? fields->at(19).toLongLong() : -1;
}

// Ends one process by a handle of its own, once it is known to be the one
// listed (numbers come round again).
void Kill(qint64 pid, qint64 started) {
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) return;
    if (StartedAt(pid) == started) ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    ::close(fd);
#else
    if (StartedAt(pid) == started) ::kill(pid_t(pid), SIGKILL);
#endif
}

} // namespace

void TrialWatch::FollowOrphans(bool on) {
    ::prctl(PR_SET_CHILD_SUBREAPER, on ? 1 : 0, 0, 0, 0);
}

TrialWatch::TrialWatch(qint64 leader)
    : leaderPid_(leader), leader_(leader, ProcessWatch::Scope::Group), self_(::getpid()),
      session_(::getsid(0)) {
    if (leaderPid_ > 0) leaderStarted_ = StartedAt(leaderPid_);
}

TrialWatch::~TrialWatch() {
    if (leaderPid_ > 0) {
        // What ended meanwhile is reaped; what runs on goes to the system.
        (void)Followed();
        FollowOrphans(false);
    }
}

QList<TrialWatch::Process> TrialWatch::Followed() {
    QHash<qint64, Process> all;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number || pid == self_) continue;
        const auto fields = StatFields(pid);
        if (!fields) continue;
        Process p;
        p.pid = pid;
        p.ended = fields->at(0) == "Z" || fields->at(0) == "X";
        p.parent = fields->at(1).toLongLong();
        p.session = fields->at(3).toLongLong();
        p.started = fields->at(19).toLongLong();
        all.insert(pid, p);
    }
    QList<Process> followed;
    for (const Process& p : std::as_const(all)) {
        // Started by the program on trial: after it, in this session.
        if (p.session != session_ || p.started < leaderStarted_) continue;
        bool ours = false;
        for (qint64 at = p.pid, steps = 0; at > 1 && steps < 1000; ++steps) {
            if (at == leaderPid_) {
                ours = true;
                break;
            }
            const auto up = all.constFind(at);
            if (up == all.cend()) break;
            // Come to us when its parent ended: left behind by the program
            // on trial, the one process we started since.
            if (up->parent == self_) {
                ours = up->started >= leaderStarted_;
                break;
            }
            at = up->parent;
        }
        if (!ours) continue;
        if (p.ended && p.parent == self_ && p.pid != leaderPid_) {
            // Ours to reap; the leader stays unreaped for its group's number.
            ::waitpid(pid_t(p.pid), nullptr, WNOHANG);
            continue;
        }
        if (!p.ended) followed << p;
    }
    return followed;
}

bool TrialWatch::Ended() {
    if (leaderPid_ <= 0) return false;
    if (!leader_.Ended()) return false;
    return Followed().isEmpty();
}

void TrialWatch::Stop(int waitMs) {
    if (leaderPid_ <= 0) return;
    leader_.Stop(0);
    for (int waited = 0;; waited += 10) {
        const QList<Process> left = Followed();
        if (left.isEmpty() && leader_.Ended()) return;
        if (waited >= waitMs) return;
        for (const Process& p : left)
            if (p.pid != leaderPid_) Kill(p.pid, p.started);
        QThread::msleep(10);
    }
}

} // namespace velmora
