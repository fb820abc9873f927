/*
 * Carries out pedal presses and the start and stop of a dictation, reaching the window only
 * through hooks. The dispatcher maps a pedal state to stop, play, wind or skip, using the time of
 * the pedal's last press to spot a double press. The transport works out a start position, seeks
 * there and plays. Both share the RunState, where PlayPosition is in seconds while Status and
 * CurrentLengthMs are in milliseconds.
 */
#include "player/transport.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/time_text.h"
#include "platform/media/movie_player.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"

namespace velmora {

int SliderSeconds(double seconds) {
    // Banker's rounding regardless of the current rounding mode.
    const double down = std::floor(seconds);
    // An exact half goes up only from an odd second: 2.5 has down = 2 and stays 2, while 3.5 has
    // down = 3 and gives 4.
    const double rest = seconds - down;
    double whole = down;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0)) whole = down + 1;
    return static_cast<int>(whole);
}

// --- Pedal dispatcher ------------------------------------------------------------

PedalDispatcher::PedalDispatcher(RunState& state, const GeneralSettings& settings,
                                 const Clock& clock, PedalDispatchHooks hooks)
    : state_(state), settings_(settings), clock_(clock), hooks_(std::move(hooks)) {}

double PedalDispatcher::PedalNow() const {
    return static_cast<double>(clock_.MonotonicMs()) / 1000.0;
}

bool PedalDispatcher::IsDoublePress(double lastTime) const {
    // Compared in whole milliseconds so that 0.1 and 0.5 s are exact bounds.
    const qint64 gap = clock_.MonotonicMs() - std::llround(lastTime * 1000.0);
    // Both bounds are exclusive, so a gap of exactly 100 or 500 ms counts as two single presses.
    return gap > 100 && gap < 500;
}

void PedalDispatcher::PressPlay() {
    if (state_.JobActionBusy || state_.Pausing) return;
    if (hooks_.playEnabled && !hooks_.playEnabled()) return;
    // The flag is set only around the hook, so that the Play action can tell a pedal press from a
    // click.
    state_.PlayFromPedal = true;
    hooks_.pressPlay();
    state_.PlayFromPedal = false;
}

void PedalDispatcher::HandleFootPedalState() {
    const bool skipAllowed = settings_.SkipBegEndFlag != QLatin1String("N");
    const bool swapped = settings_.SwapRewFwdPedalFlag == QLatin1String("N");
    switch (state_.PedalState) {
    case 0:
        hooks_.stopPlayback();
        return;
    case 2:
        PressPlay();
        return;
    case 1:
    case 3: {
        const bool left = state_.PedalState == 1;
        // A reference, so the time written below lands in the field of the pedal that was pressed;
        // a left press never pairs with a right one.
        double& lastTime = left ? state_.LastPedalTime : state_.LastRightPedalTime;
        // Left winds forward unless the pedals are transposed.
        const bool towardsEnd = left != swapped;
        if (skipAllowed && IsDoublePress(lastTime)) {
            // The skip forgets both times, so the next press starts afresh.
            towardsEnd ? hooks_.skipToEnd() : hooks_.skipToBeginning();
            return;
        }
        towardsEnd ? hooks_.windForward() : hooks_.windRewind();
        if (skipAllowed) lastTime = PedalNow();
        return;
    }
    default:
        return;
    }
}

// --- Transport -------------------------------------------------------------------

Transport::Transport(RunState& state, MoviePlayer*& player, TransportHooks hooks)
    : state_(state), player_(player), hooks_(std::move(hooks)) {}

bool Transport::StartPlayback() {
    hooks_.stopTimers();
    state_.WindDirection.clear();
    if (!player_) return false;
    const QString& status = state_.DemographicFields.Status;
    const bool saved = status != QLatin1String("0");
    if (state_.AutoBackspaceArmed && saved && hooks_.firstPlayOfDictation()) {
        // A saved Status is a position in milliseconds, capped at the length: "95000" in a 60000
        // ms file starts at 60 s.
        const double ms = std::min(status.toDouble(), state_.CurrentLengthMs);
        hooks_.setSlider(SliderSeconds(ms / 1000.0));
        state_.PlayPosition = hooks_.sliderValue();
    } else if (state_.AutoBackspaceArmed) {
        // With the slider at 12, 2 whole seconds and the half step, play starts at 9.5. The slider
        // takes whole seconds and shows 10, so PlayPosition keeps the exact value.
        double position = hooks_.sliderValue() - hooks_.autoBackspaceSeconds();
        if (hooks_.autoBackspaceHalfStep()) position -= 0.5;
        position = std::max(position, 0.0);
        hooks_.setSlider(SliderSeconds(position));
        state_.PlayPosition = position;
    } else {
        hooks_.setSlider(0);
        // A failed load returns before AutoBackspaceArmed is set, so the next Play comes back to
        // this branch and tries the load again.
        if (!player_->SetMediaFile(state_.CurrentFilePath)) return false;
        state_.CurrentLengthMs = player_->MediaDuration() * 1000.0;
        FormatMsAsHms(state_.CurrentLengthMs, state_.CurrentLengthText);
        hooks_.showLength(state_.CurrentLengthText);
        state_.AutoBackspaceArmed = true;
        state_.PlayPosition =
            saved ? std::min(status.toDouble() / 1000.0, state_.CurrentLengthMs / 1000.0) : 0.0;
    }
    hooks_.stopPrompt();
    hooks_.applyLevels();
    // Tested for all three branches, because the first two rely on a file loaded earlier and the
    // player may have let go of it since.
    if (!player_->IsReady() || player_->MediaFile().isEmpty()) return false;
    player_->SeekMediaMs(state_.PlayPosition * 1000.0);
    player_->PlayMedia();
    if (hooks_.showPlayerLayout) hooks_.showPlayerLayout();
    return true;
}

void Transport::StopPlayback() {
    hooks_.stopTimers();
    state_.WindDirection.clear();
    if (player_) {
        player_->StopMedia();
        // Puts the player back at the stored PlayPosition after the stop.
        player_->SetMediaPosition(state_.PlayPosition);
    }
    if (state_.JobStarted && state_.ClipTimeOnStop)
        hooks_.setClipboard(QLatin1Char('[') + hooks_.positionCaption() + QLatin1Char(']'));
}

} // namespace velmora
