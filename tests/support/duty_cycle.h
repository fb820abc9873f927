#pragma once

#include <sys/types.h>

namespace velmora::test {

// A machine too busy to give a process more than a few percent of one
// processor: a child process of the test stops the process (SIGSTOP, every
// thread of it) and lets it go on (SIGCONT) in turn, `runMs` of every
// `periodMs`, until the object goes; the process then runs on. The child ends
// with its parent, and always lets the process go on before it ends.
class DutyCycle {
  public:
    DutyCycle(pid_t target, int runMs, int periodMs);
    ~DutyCycle();
    DutyCycle(const DutyCycle&) = delete;
    DutyCycle& operator=(const DutyCycle&) = delete;

    bool Running() const { return child_ > 0; }

  private:
    pid_t child_ = -1;
    int stop_ = -1; // the write end of the child's stop pipe
};

} // namespace velmora::test
