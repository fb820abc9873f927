#pragma once

#include <functional>

namespace velmora {

class IntakeFeedback;
struct RunState;

// The intake steps the sweep runs, each a whole step of its own owner, and
// the list build it ends with.
struct IntakeSweepSteps {
    std::function<void()> sortInQueueFiles;
    std::function<void()> routeFtpQueueFiles;
    std::function<void()> autoImportDssQueue;
    std::function<void()> convertDs2QueueFiles;
    std::function<void()> importEu2Files;
    std::function<void()> importEw2Files;
    std::function<void()> refreshAvailableWorkList;
    // Optional: runs right before the build (a job action's new-work count).
    std::function<void()> beforeBuild;
    // Waits the given seconds letting the interface run.
    std::function<void(double seconds)> pause;
    // True once a failed conversion has ended the program: nothing more of
    // any sweep may run.
    std::function<bool()> programEnding;
};

// Every caller switches the six intake lights off before a sweep.
void SwitchIntakeLightsOff(IntakeFeedback& feedback);

// The fixed order of intake steps before every Available build. The halt
// flag is read afresh before each step, so a Cancel during one step skips
// every later one; the build runs in any case and tests the flag itself.
// The folders the steps touch are asked first whether they answer: a
// source that does not skips every step.
class IntakeSweep {
  public:
    IntakeSweep(RunState& state, IntakeFeedback& feedback, IntakeSweepSteps steps)
        : state_(state), feedback_(feedback), steps_(std::move(steps)) {}

    // settle: the one-second pause before the build that only the first
    // refresh asks for.
    void Run(bool settle);

  private:
    bool Ending() const;
    bool GoOn() const;

    RunState& state_;
    IntakeFeedback& feedback_;
    IntakeSweepSteps steps_;
    // Whether the source folder answered the sweep's question.
    bool sourceAnswers_ = true;
};

} // namespace velmora
