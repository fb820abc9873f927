#pragma once

#include <QtGlobal>

namespace velmora {

// Watches a process started elsewhere (a detached start) by its number:
// whether it has ended, and ending it. A handle of the system's own (a
// pidfd) is taken at once, so a number given to another process later is
// never taken for it. Number 0 stands for a process that cannot be watched:
// it never counts as ended, and Stop does nothing.
class ProcessWatch {
  public:
    explicit ProcessWatch(qint64 pid);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // True once the process has ended.
    bool Ended() const;
    // Ends the process at once (SIGKILL) if it still runs.
    void Stop();

  private:
    qint64 pid_;
    int fd_ = -1; // the pidfd; -1 where the system has none
    bool goneAtStart_ = false;
};

} // namespace velmora
