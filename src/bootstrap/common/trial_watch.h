#pragma once

#include "platform/core/process_watch.h"

#include <QList>
#include <QtGlobal>

namespace velmora {

// Follows the program on trial and everything it started in this program's
// session, whatever process group a launcher moved it into: the leader (our
// child, started as a group of its own) and every process of this session
// that descends from it. This program is made a subreaper for the watch's
// life, so that what a launcher leaves behind when it ends comes to us and
// stays known as its. A process in a session of its own (a viewer the
// program opened, a program a launcher detached) is not followed: it is the
// user's, or refused by its own start.
class TrialWatch {
  public:
    explicit TrialWatch(qint64 leader);
    ~TrialWatch();
    TrialWatch(const TrialWatch&) = delete;
    TrialWatch& operator=(const TrialWatch&) = delete;

    // Makes this program a subreaper (on) or not (off) for what it starts
    // next: on before the leader is started; the watch's end sets it off.
    static void FollowOrphans(bool on);

    // True once the leader and every process followed have ended.
    bool Ended();
    // The leader, our child, ended with a code other than 0 or by a signal.
    bool LeaderFailed() const { return leader_.LeaderFailed(); }
    // Ends the leader's group and every process followed, and waits up to
    // `waitMs` for them to be gone.
    void Stop(int waitMs = 5000);

  private:
    struct Process {
        qint64 pid = 0;
        qint64 parent = 0;
        qint64 session = 0;
        qint64 started = 0; // in clock ticks since boot
        bool ended = false; // a zombie, or going
    };
    // The processes followed that have not ended; those reparented to us and
    // ended meanwhile are reaped.
    QList<Process> Followed();

    qint64 leaderPid_;
    ProcessWatch leader_;
    qint64 self_;
    qint64 session_;
    qint64 leaderStarted_ = -1;
};

} // namespace velmora
