#pragma once

#include <QString>

#include <functional>

namespace velmora {

class MoviePlayer;
struct RunState;

// The window controls of the time display and the position slider.
struct PlayPositionHooks {
    // The Current, Total and Remaining labels.
    std::function<void(const QString&)> writeCurrentLabel;
    std::function<QString()> currentText;
    std::function<QString()> totalText;
    std::function<void(const QString&)> setRemaining;
    std::function<void(const QString&)> setWindowCaption;
    std::function<void(const QString&)> setClipboard;
    std::function<int()> sliderValue;
    std::function<void(int)> setSlider;
    std::function<void()> stopWindTimer;
    std::function<void()> focusBox;
    std::function<void()> enableComplete;
    std::function<bool()> completedViewShown;
    // Restores a minimised main window to the mini-player height.
    std::function<void()> restoreMinimised;
    std::function<void(const QString&)> playPrompt;
    std::function<void()> startKeepFileInUseDelay;
};

// The Current label's reactions, the position slider and the player's
// position and end events.
class PlayPosition {
  public:
    PlayPosition(RunState& state, MoviePlayer*& player, PlayPositionHooks hooks);
    // Writes the Current label and runs its change handling.
    void SetCurrent(const QString& text);
    void lblFilePositionHMS_Change();
    void lblFilePositionHMS_Click();
    void slPosition_MouseDown();
    void slPosition_MouseMove();
    void slPosition_MouseUp();
    void OnPlaying(double currentSeconds);
    void OnCompleted();

  private:
    void PlayFromSlider();

    RunState& state_;
    MoviePlayer*& player_;
    PlayPositionHooks hooks_;
};

} // namespace velmora
