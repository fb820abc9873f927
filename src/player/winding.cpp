/*
 * Winds the playing position forward or back in steps of windIncrement. WindForward or WindRewind
 * takes the first step and starts the timer; tmrRewindForward_Timer takes the later ones, at a
 * pace set by WindStep, until an end is reached or StopWind is called. Position, step count and
 * direction live in the shared run state. PlayPosition is in seconds, while CurrentLengthMs and
 * SeekMediaMs use milliseconds. The hooks are called without a test for an empty function, so they
 * must be set.
 */
#include "player/winding.h"

#include <algorithm>

#include "platform/core/time_text.h"
#include "platform/media/movie_player.h"
#include "player/transport.h"
#include "settings/run_state.h"

namespace velmora {

namespace {
constexpr int kBasePaceMs = 1500;
// Doubles as a mark: a tick that arrives at this pace makes no sound.
constexpr int kSilentPaceMs = 100;
} // namespace

Winding::Winding(RunState& state, MoviePlayer*& player, WindingHooks hooks)
    : state_(state), player_(player), hooks_(std::move(hooks)) {}

int Winding::NextInterval(int windStep, bool accelerate) {
    if (!accelerate) return kBasePaceMs;
    // Timer ticks count from 1, so the first two keep 1500 and the third drops to 750. From 18 on
    // the last line applies.
    if (windStep >= 1 && windStep <= 2) return 1500;
    if (windStep >= 3 && windStep <= 6) return 750;
    if (windStep >= 7 && windStep <= 11) return 600;
    if (windStep >= 12 && windStep <= 17) return 300;
    return kSilentPaceMs;
}

bool Winding::PlayerUsable() const {
    return player_ && player_->IsReady() && !player_->MediaFile().isEmpty();
}

void Winding::StopWind() {
    hooks_.stopTimer();
    state_.WindDirection.clear();
}

void Winding::ShowPosition() {
    hooks_.setSlider(SliderSeconds(state_.PlayPosition));
    QString text;
    FormatMsAsHms(state_.PlayPosition * 1000.0, text);
    hooks_.setPositionLabel(text);
}

void Winding::SoundStep(bool forward) {
    // Callers must have checked PlayerUsable, since the other branch uses player_ directly.
    if (hooks_.beepWhileWinding()) {
        hooks_.playPrompt(forward ? QStringLiteral("ForwardTone") : QStringLiteral("RewindTone"));
    } else {
        player_->SeekMediaMs(state_.PlayPosition * 1000.0);
        player_->PlayMedia();
    }
}

// The same end everywhere: Complete only for a file that may be completed.
void Winding::ReachedEnd() {
    const double length = state_.CurrentLengthMs / 1000.0;
    state_.PlayPosition = length;
    hooks_.setPositionLabel(hooks_.lengthCaption());
    hooks_.setSlider(SliderSeconds(length));
    StopWind();
    hooks_.playPrompt(QStringLiteral("ForwardEnd"));
    if (!state_.ReviewOnlyPlayback) hooks_.enableComplete();
    hooks_.restoreMinimised();
    // Tested here because SkipToEnd arrives without having checked that the player is usable.
    if (PlayerUsable()) player_->SetMediaPosition(length);
}

void Winding::ReachedBeginning() {
    state_.PlayPosition = 0;
    hooks_.setPositionLabel(QStringLiteral("00:00:00"));
    hooks_.setSlider(0);
    StopWind();
    hooks_.playPrompt(QStringLiteral("RewindEnd"));
    if (PlayerUsable()) player_->SetMediaPosition(0);
}

void Winding::WindForward() {
    hooks_.stopSnippetTimer();
    if (!PlayerUsable()) return StopWind();
    player_->StopMedia();
    state_.WindStep = 0;
    const double length = state_.CurrentLengthMs / 1000.0;
    state_.PlayPosition = std::min(state_.PlayPosition + hooks_.windIncrement(), length);
    ShowPosition();
    // The clamp makes a step past the end land on it: at 8 of 10 seconds an increment of 3 gives
    // 10 and ends the wind before a timer starts.
    if (state_.PlayPosition >= length) return ReachedEnd();
    SoundStep(true);
    state_.WindDirection = QStringLiteral("Forward");
    hooks_.startTimer(kBasePaceMs);
}

void Winding::WindRewind() {
    hooks_.stopSnippetTimer();
    if (!PlayerUsable()) return StopWind();
    player_->StopMedia();
    state_.WindStep = 0;
    state_.PlayPosition = std::max(state_.PlayPosition - hooks_.windIncrement(), 0.0);
    ShowPosition();
    if (state_.PlayPosition <= 0) return ReachedBeginning();
    SoundStep(false);
    state_.WindDirection = QStringLiteral("Rewind");
    hooks_.startTimer(kBasePaceMs);
}

void Winding::tmrRewindForward_Timer() {
    // The pace that led to this tick is read before the timer is stopped and restarted, perhaps
    // with another.
    const int pace = hooks_.timerInterval();
    hooks_.stopTimer();
    if (!PlayerUsable()) return StopWind();
    // Held at 18: every value past it keeps the fastest pace.
    state_.WindStep = std::min(state_.WindStep + 1, 18);
    // An empty direction counts as forward.
    const bool forward = state_.WindDirection != QLatin1String("Rewind");
    const double length = state_.CurrentLengthMs / 1000.0;
    if (forward) {
        state_.PlayPosition += hooks_.windIncrement();
        // Unlike the first step there is no clamp, and landing exactly on the length goes on for
        // one more tick: with a length of 10, position 10 continues and 13 ends.
        if (state_.PlayPosition > length) return ReachedEnd();
    } else {
        state_.PlayPosition -= hooks_.windIncrement();
        if (state_.PlayPosition < 0) return ReachedBeginning();
    }
    player_->SetMediaPosition(state_.PlayPosition);
    if (pace != kSilentPaceMs) SoundStep(forward);
    ShowPosition();
    hooks_.startTimer(NextInterval(state_.WindStep, hooks_.accelerate()));
}

void Winding::SkipToBeginning() {
    hooks_.stopSnippetTimer();
    hooks_.stopTimer();
    if (player_) player_->StopMedia();
    state_.LastRightPedalTime = state_.LastPedalTime = 0;
    ReachedBeginning();
}

void Winding::SkipToEnd() {
    hooks_.stopSnippetTimer();
    hooks_.stopTimer();
    if (player_) player_->StopMedia();
    state_.LastRightPedalTime = state_.LastPedalTime = 0;
    ReachedEnd();
}

} // namespace velmora
