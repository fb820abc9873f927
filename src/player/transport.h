#pragma once

#include <QString>

#include <functional>

namespace velmora {

class Clock;
class GeneralSettings;
class MoviePlayer;
struct RunState;

// What the dispatcher starts; the wind and skip operations and the Play
// action live with their owners.
struct PedalDispatchHooks {
    std::function<void()> stopPlayback;
    std::function<void()> windForward;
    std::function<void()> windRewind;
    std::function<void()> skipToBeginning;
    std::function<void()> skipToEnd;
    // The Play action: whoever may start a job decides there.
    std::function<void()> pressPlay;
    // Play is refused while the Play button is disabled.
    std::function<bool()> playEnabled;
};

// Turns the pedal state into a transport action. Press times are kept on
// the monotonic clock, so no press pairs across midnight or a clock change.
class PedalDispatcher {
  public:
    PedalDispatcher(RunState& state, const GeneralSettings& settings, const Clock& clock,
                    PedalDispatchHooks hooks);
    void HandleFootPedalState();
    // Seconds on the monotonic clock, as kept in the two pedal times.
    double PedalNow() const;

  private:
    bool IsDoublePress(double lastTime) const;
    void PressPlay();

    RunState& state_;
    const GeneralSettings& settings_;
    const Clock& clock_;
    PedalDispatchHooks hooks_;
};

// The window controls the transport reads and writes.
struct TransportHooks {
    // Switches off the preview end and the wind timers.
    std::function<void()> stopTimers;
    std::function<int()> sliderValue;
    std::function<void(int)> setSlider;
    // Auto-backspace whole seconds and the half step.
    std::function<int()> autoBackspaceSeconds;
    std::function<bool()> autoBackspaceHalfStep;
    // True while Skip is still disabled: the first Play of the dictation.
    std::function<bool()> firstPlayOfDictation;
    // The length label, after the first load.
    std::function<void(const QString&)> showLength;
    std::function<void()> stopPrompt;
    std::function<void()> applyLevels;
    // The position label's caption and the clipboard.
    std::function<QString()> positionCaption;
    std::function<void(const QString&)> setClipboard;
    // The controls, menus and the mini-player layout of Play; only once the
    // dictation plays, so that a failing start leaves the window as it was.
    std::function<void()> showPlayerLayout;
};

// Starts and stops the dictation in the player.
class Transport {
  public:
    Transport(RunState& state, MoviePlayer*& player, TransportHooks hooks);
    // False, with the player untouched from that step on, when the player
    // fails; the caller then leaves the window as it was.
    bool StartPlayback();
    void StopPlayback();

  private:
    RunState& state_;
    MoviePlayer*& player_;
    TransportHooks hooks_;
};

// Rounds to the nearest whole second, halves to the even second.
int SliderSeconds(double seconds);

} // namespace velmora
