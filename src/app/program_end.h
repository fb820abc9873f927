#pragma once

#include <QString>

#include <memory>

namespace velmora {

class EndingNote;
class SingleInstance;

// What is left of a run once its event loop has ended and its windows have
// closed: the program folder stays this run's (the single-instance lock),
// with a note telling a start meanwhile why, until the work that a Cancel or
// the exit left to end on its own on a share has ended. The note goes, then
// the lock.
class ProgramEnd {
  public:
    // `instance`: the run's lock; where it is not held, nothing is kept.
    ProgramEnd(const QString& programFolder, std::unique_ptr<SingleInstance> instance);
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // Waits, without an event loop, until the work left has ended.
    void AwaitWorkLeft();

  private:
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<EndingNote> note_;
};

} // namespace velmora
