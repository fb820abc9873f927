#include "player/play_position.h"

#include <cmath>

#include "platform/core/time_text.h"
#include "platform/media/movie_player.h"
#include "player/transport.h"
#include "settings/run_state.h"

namespace velmora {

namespace {
const QString kZero = QStringLiteral("00:00:00");
} // namespace

PlayPosition::PlayPosition(RunState& state, MoviePlayer*& player, PlayPositionHooks hooks)
    : state_(state), player_(player), hooks_(std::move(hooks)) {}

void PlayPosition::SetCurrent(const QString& text) {
    hooks_.writeCurrentLabel(text);
    lblFilePositionHMS_Change();
}

void PlayPosition::lblFilePositionHMS_Change() {
    const QString current = hooks_.currentText();
    const QString total = hooks_.totalText();
    // The caption is written once, with the text it ends with: at position
    // zero the display name stands for the position, and a caption written
    // twice a tick would flicker.
    if (current == kZero) {
        hooks_.setRemaining(total);
        hooks_.setWindowCaption(state_.ProductTitle);
        return;
    }
    if (state_.JobStarted) hooks_.setWindowCaption(current + QLatin1Char('/') + total);
    if (current == total) {
        hooks_.setRemaining(kZero);
        return;
    }
    if (!player_) return;
    const bool winding = state_.WindDirection == QLatin1String("Forward") ||
                         state_.WindDirection == QLatin1String("Rewind");
    const double position = winding ? state_.PlayPosition * 1000.0 : player_->MediaPositionMs();
    const double rest = player_->MediaDuration() * 1000.0 - position;
    QString text;
    FormatMsAsHms(rest < 0 ? 0 : rest, text);
    hooks_.setRemaining(text);
}

void PlayPosition::lblFilePositionHMS_Click() {
    if (!state_.JobStarted) return;
    hooks_.setClipboard(QLatin1Char('[') + hooks_.currentText() + QLatin1Char(']'));
}

// Press and drag, like the release, leave the player alone while a job
// action renames the files.
void PlayPosition::slPosition_MouseDown() {
    if (state_.JobActionBusy) return hooks_.focusBox();
    hooks_.stopWindTimer();
    if (player_) {
        player_->StopMedia();
        player_->SetMediaPosition(state_.PlayPosition);
    }
    state_.PositionDragging = true;
}

void PlayPosition::slPosition_MouseMove() {
    if (!state_.PositionDragging || state_.JobActionBusy) return;
    PlayFromSlider();
}

void PlayPosition::slPosition_MouseUp() {
    // A release always ends the drag, so a later pass of the pointer over the
    // slider cannot scrub.
    state_.PositionDragging = false;
    if (state_.JobActionBusy) return hooks_.focusBox();
    PlayFromSlider();
}

void PlayPosition::PlayFromSlider() {
    state_.PlayPosition = hooks_.sliderValue();
    if (!player_ || player_->MediaFile().isEmpty()) return;
    player_->SeekMediaMs(state_.PlayPosition * 1000.0);
    player_->PlayMedia();
}

void PlayPosition::OnPlaying(double currentSeconds) {
    hooks_.setSlider(SliderSeconds(std::fabs(currentSeconds)));
    state_.PlayPosition = currentSeconds;
    QString text;
    FormatMsAsHms(player_ ? player_->MediaPositionMs() : currentSeconds * 1000.0, text);
    SetCurrent(text);
}

void PlayPosition::OnCompleted() {
    if (player_) player_->StopMedia();
    if (!state_.ReviewOnlyPlayback && !hooks_.completedViewShown()) hooks_.enableComplete();
    if (state_.JobStarted) hooks_.restoreMinimised();
    state_.PlayPosition = state_.CurrentLengthMs / 1000.0;
    hooks_.setSlider(SliderSeconds(state_.PlayPosition));
    SetCurrent(hooks_.totalText());
    hooks_.playPrompt(QStringLiteral("ForwardEnd"));
    if (!state_.JobStarted) hooks_.startKeepFileInUseDelay();
}

} // namespace velmora
