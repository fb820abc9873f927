#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The speed slider's positions and the player rate each gives: 1 - 0.03
// per step below the centre, 1 + 0.05 per step above; none outside -20..20.
constexpr int kSlowestSpeedPosition = -20;
constexpr int kFastestSpeedPosition = 20;
std::optional<double> PlaybackRateAt(int speedPosition);

// The volume slider's positions and the player's attenuation each gives;
// none outside 0..10.
std::optional<int> PlaybackVolumeAt(int volumePosition);

// The balance slider's range; 0 is the centre.
constexpr int kBalanceLimit = 10000;

// The position slider's maximum for a length in seconds: its whole seconds,
// at least 1; none for a length of 0 (the maximum stays as it was).
std::optional<int> PositionSliderMaximum(double durationSeconds);

// The preview timer's interval for the AutoPreview setting (the number its
// text begins with): 10 ms for 0, (seconds + 1) x 1000 otherwise; none for
// a negative number (no preview).
std::optional<int> SnippetIntervalMs(const QString& autoPreview);

} // namespace velmora
