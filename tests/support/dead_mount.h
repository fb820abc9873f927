#pragma once

#include <QString>

#include <memory>

namespace velmora::test {

// A real mount whose file-system daemon never answers, as a FUSE mount whose
// daemon was stopped: every call into the folder, from any thread, is held
// by the kernel. Where the machine allows no such mount (no /dev/fuse, no
// right to mount), Mounted() is false and the test is skipped. So that a
// test whose program makes a call into it on the interface thread fails
// instead of hanging, the daemon ends after `limitMs`: every held call then
// fails (ENOTCONN), as when a mount gives up.
class DeadMount {
  public:
    explicit DeadMount(const QString& folder, int limitMs = 15000);
    // Ends the daemon, waits for the program's held questions to return and
    // takes the mount away.
    ~DeadMount();
    DeadMount(const DeadMount&) = delete;
    DeadMount& operator=(const DeadMount&) = delete;

    bool Mounted() const;
    // Why it could not be mounted.
    QString Refusal() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace velmora::test
