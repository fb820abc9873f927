#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace velmora::test {

// Watches a test's way through the program from a thread of its own: a step
// the test waits for (Progress: the window shown, a click taken) that does
// not come within `limitMs` of the one before means the program is held
// (its interface thread in a call into a share that stopped answering, or
// in a wait that keeps the user's input out). The interface thread's stack
// is read then, while it is held (the call, the kernel's stack and a scan of
// the thread's own stack named by addr2line; no debugger can stop a thread
// waiting on a FUSE share), so that the test says where it froze; `onHeld`
// then runs, once, on the watch's thread (the share answers again, so that
// the test ends instead of hanging). Made on the interface thread.
class FreezeWatch {
  public:
    FreezeWatch(int limitMs, std::function<void()> onHeld);
    ~FreezeWatch();
    FreezeWatch(const FreezeWatch&) = delete;
    FreezeWatch& operator=(const FreezeWatch&) = delete;

    // The test's next step has come.
    void Progress();
    // The interface thread's stack in the first hold; empty where none was.
    QString Stack() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace velmora::test
