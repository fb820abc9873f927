#pragma once

#include <QEventLoop>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace velmora {

// A step whose Parts let the user in between its files and during its pauses
// (a refresh of a list, with its Cancel): while it is open, the step's own
// waits on a share take the user's input as its pauses do, and the halt the
// user asks for (halted()) ends those of its waits that may be given up. The
// waits of whatever its events run meanwhile (a handler, a timer tick) keep
// the user's input out, as outside such a step: a step the user started may
// not be started again inside its own wait. Interface thread only; steps
// nest.
class InputTakingStep {
  public:
    explicit InputTakingStep(std::function<bool()> halted);
    ~InputTakingStep();
    InputTakingStep(const InputTakingStep&) = delete;
    InputTakingStep& operator=(const InputTakingStep&) = delete;

    // Whether a wait made here and now takes the user's input: on the
    // interface thread, inside such a step and not inside what its events
    // run.
    static bool TakesInput();
    // Whether the open step's halt was asked (false where TakesInput is).
    static bool Halted();

  private:
    std::function<bool()> halted_;
    const InputTakingStep* outer_;
};

// Runs the interface's pending events for a step: what they run is not the
// step (InputTakingStep). Input that waited through turns without it is
// handed over at the next turn that takes it.
void RunInterfaceEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
// After turns that kept the user's input out (a nested loop run with
// ExcludeUserInputEvents): the input they held is taken at the next turn.
void HandOverHeldInput();

// The same around a nested event loop of a step (a pause, a box).
class EventsOfOthers {
  public:
    EventsOfOthers();
    ~EventsOfOthers();
    EventsOfOthers(const EventsOfOthers&) = delete;
    EventsOfOthers& operator=(const EventsOfOthers&) = delete;

  private:
    const InputTakingStep* step_;
};

// How long a wait is quiet before the interface runs: work that answers at
// all answers well within it, so a step that finds it done lets no event in.
inline constexpr std::chrono::milliseconds kQuietWait(20);

// How long a wait that may be given up still waits once the halt was asked:
// a share that answers ends its piece in hand within it, and the step ends
// with its work whole; one that does not is left.
inline constexpr std::chrono::milliseconds kHaltGrace(250);

// Waits until done() holds, asked under `lock` and woken through `cv`:
// quietly for kQuietWait, then letting the interface run (the user's
// input too inside an InputTakingStep), as a step waits for its own worker.
// On another thread it only waits.
void WaitLettingInterfaceRun(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             const std::function<bool()>& done);
// The same, up to `deadline`; true when done() holds.
bool WaitLettingInterfaceRun(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                             const std::function<bool()>& done,
                             std::chrono::steady_clock::time_point deadline);
// The same, given up once the open step's halt was asked and kHaltGrace has
// passed since without done(): false then.
bool WaitUnlessHalted(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                      const std::function<bool()>& done);

} // namespace velmora
