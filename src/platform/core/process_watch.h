#pragma once

#include <QtGlobal>

#include <optional>

namespace velmora {

// Watches a process started elsewhere (a detached start) by its number:
// whether it has ended, and ending it. A handle of the system's own (a
// pidfd) is taken at once, so a number given to another process later is
// never taken for it. Number 0 stands for a process that cannot be watched:
// it never counts as ended, and Stop does nothing.
//
// A process started as the leader of a group of its own, as a child of this
// program (StartProgramInOwnGroup), is watched with its group: it has ended
// once it and every process of its group have ended, and Stop ends them all.
// The leader is reaped only when the watch ends, so that neither its number
// nor the group's can go to another process meanwhile.
class ProcessWatch {
  public:
    enum class Scope { Process, Group };
    explicit ProcessWatch(qint64 pid, Scope scope = Scope::Process);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // True once the process (and, for a group, every process of it) has ended.
    bool Ended() const;
    // Ends the process (the whole group) at once (SIGKILL) if it still runs,
    // and waits up to `waitMs` for it to be gone.
    void Stop(int waitMs = 5000);
    // For a group: its leader, our child, has ended with a code other than 0
    // or by a signal. False while it runs or where that cannot be known.
    bool LeaderFailed() const;
    // For a group: how its leader, our child, ended: by a signal (`code` is
    // the signal) or with an exit code. No value while it runs or where that
    // cannot be known (a process that is not our child).
    struct End {
        bool bySignal = false;
        int code = 0;
    };
    std::optional<End> LeaderEnd() const;
    // Whether the process itself (the leader) has ended, whatever its group does.
    bool LeaderEnded() const;

    // The number of processes of the group that have not ended (zombies
    // do not count), as the system's process list tells them.
    static int LiveMembersOfGroup(qint64 group);

  private:
    qint64 pid_;
    Scope scope_;
    int fd_ = -1; // the pidfd; -1 where the system has none
    bool goneAtStart_ = false;
};

} // namespace velmora
