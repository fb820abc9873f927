#pragma once

#include <QString>

#include <functional>

namespace velmora {

class MoviePlayer;
struct RunState;

// What a wind touches outside the player.
struct WindingHooks {
    std::function<void()> stopSnippetTimer;
    // tmrRewindForward.
    std::function<void(int)> startTimer;
    std::function<void()> stopTimer;
    std::function<int()> timerInterval;
    std::function<void(int)> setSlider;
    std::function<void(const QString&)> setPositionLabel;
    std::function<QString()> lengthCaption;
    std::function<void(const QString&)> playPrompt;
    std::function<void()> enableComplete;
    // Restores a minimised main window to the mini-player height.
    std::function<void()> restoreMinimised;
    std::function<double()> windIncrement;
    std::function<bool()> accelerate;
    std::function<bool()> beepWhileWinding;
};

// Rewind, fast forward and the two skips.
class Winding {
  public:
    Winding(RunState& state, MoviePlayer*& player, WindingHooks hooks);
    void WindForward();
    void WindRewind();
    void SkipToBeginning();
    void SkipToEnd();
    // One step of tmrRewindForward.
    void tmrRewindForward_Timer();
    // The pace after a tick, by the ticks since the wind started.
    static int NextInterval(int windStep, bool accelerate);

  private:
    bool PlayerUsable() const;
    void StopWind();
    void ShowPosition();
    void SoundStep(bool forward);
    void ReachedEnd();
    void ReachedBeginning();

    RunState& state_;
    MoviePlayer*& player_;
    WindingHooks hooks_;
};

} // namespace velmora
