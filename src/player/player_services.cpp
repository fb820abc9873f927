#include "player/player_services.h"

#include <cmath>

#include "platform/core/dialogs.h"
#include "platform/core/number_text.h"
#include "platform/core/paths.h"
#include "platform/media/prompt_player.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

constexpr int kToneFromMs = 100;
constexpr int kToneToMs = 200;

} // namespace

bool IsTonePrompt(const QString& name) {
    return name == QLatin1String("ForwardTone") || name == QLatin1String("RewindTone");
}

void TellLoadingSlowly(Dialogs& dialogs, const QString& productTitle) {
    dialogs.Tell(productTitle + QStringLiteral(" - File Loading Slowly"),
                 QStringLiteral("The selected file did not load within %1 seconds: this "
                                "computer, or the share the file lies on, is busy.")
                         .arg(MoviePlayer::kOpenTimeoutMs / 1000) +
                     QStringLiteral("\n\n\r") +
                     QStringLiteral("Select it again in a moment to open it."),
                 DialogIcon::Information);
}

PlayerServices::PlayerServices(const QString& programFolder, const RunState& state,
                               const GeneralSettings& settings, MoviePlayer*& playerSlot,
                               MediaOutputs outputs)
    : programFolder_(programFolder), state_(state), settings_(settings), playerSlot_(playerSlot),
      outputs_(std::move(outputs)) {}

PlayerServices::~PlayerServices() {
    if (playerSlot_ == player_.get()) playerSlot_ = nullptr;
}

void PlayerServices::OpenPlayerEngine() {
    if (!player_) player_ = std::make_unique<MoviePlayer>(outputs_);
    if (!prompts_) prompts_ = std::make_unique<PromptPlayer>(outputs_);
    playerSlot_ = player_.get();
}

void PlayerServices::ClosePlayerEngine() {
    // The engine stays until the program ends: the video area and the
    // transport hold it, and the dictation that a Save opens next (or the
    // one chosen after an exit answered No) is loaded into it.
    StopMedia();
    ReleaseMediaFile();
}

void PlayerServices::StopMedia() {
    if (player_) player_->StopMedia();
}

void PlayerServices::ReleaseMediaFile() {
    if (player_) player_->SetMediaFile(QString());
}

FileHold PlayerServices::ReleaseMediaFileKeepingHold() {
    return player_ ? player_->ReleaseKeepingHold() : FileHold();
}

QString PlayerServices::PromptPath(const QString& name) const {
    return Paths::Join(programFolder_ + QStringLiteral("/Prompts"), name + QStringLiteral(".wav"));
}

void PlayerServices::PlayPrompt(const QString& name) {
    if (!state_.AudioPromptsOn) return;
    if (prompts_) prompts_->Stop();
    // The volume is the prompt player's own: the dictation's level and the
    // system's mixer stay as they are. Halves round to the even number.
    const double percent = std::nearbyint(LeadingNumber(settings_.PromptVolume));
    SetPromptVolume(percent >= 0 && percent <= 100 ? int(percent) : -1);
    StopMedia();
    if (!prompts_) return;
    if (IsTonePrompt(name))
        prompts_->Play(PromptPath(name), kToneFromMs, kToneToMs);
    else
        prompts_->Play(PromptPath(name));
}

bool PlayerServices::SetPromptVolume(int percent) {
    return prompts_ && prompts_->SetVolume(percent);
}

void PlayerServices::PromptMediaControl(const QString& command) {
    if (prompts_ && (command == QLatin1String("Stop") || command == QLatin1String("Close")))
        prompts_->Stop();
}

void PlayerServices::MediaControl(const QString&) {}

} // namespace velmora
