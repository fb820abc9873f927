#pragma once

#include <QStringList>

#include <functional>
#include <memory>

namespace velmora::test {

// Watches the interface thread from a thread of its own while it lives: a
// turn of the interface (a timer's tick every few milliseconds) that does
// not come within `limitMs` means the thread is held in a call. The first
// such hold's stack is read then, while it is held (the call, the kernel's
// stack and a scan of the thread's own stack named by addr2line), so that a
// test failing on a frozen window says where it froze; `onHeld` then runs, once, on the watch's
// thread (a share that held it answers again, so that the test ends instead
// of hanging). Made and ended on the interface thread.
class FreezeWatch {
  public:
    explicit FreezeWatch(int limitMs, std::function<void()> onHeld = {});
    ~FreezeWatch();
    FreezeWatch(const FreezeWatch&) = delete;
    FreezeWatch& operator=(const FreezeWatch&) = delete;

    // The longest the interface went without a turn so far, in ms.
    qint64 LongestMs() const;
    // The interface thread's stack in the first hold past the limit; empty
    // where none was seen.
    QString Stack() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace velmora::test
