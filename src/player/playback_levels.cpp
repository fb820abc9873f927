#include "player/playback_levels.h"

#include <cmath>

#include "platform/core/number_text.h"

namespace velmora {

std::optional<double> PlaybackRateAt(int p) {
    if (p < kSlowestSpeedPosition || p > kFastestSpeedPosition) return std::nullopt;
    // The table's decimals, not a sum of rounded steps.
    if (p < 0) return (100 + 3 * p) / 100.0;
    return (100 + 5 * p) / 100.0;
}

std::optional<int> PlaybackVolumeAt(int v) {
    // Position 6 lies half way between 5 and 7, on the table's step of 250.
    static const int kVolumes[] = {-2000, -1750, -1500, -1250, -1000, -750,
                                   -500,  -250,  -100,  -50,   0};
    if (v < 0 || v > 10) return std::nullopt;
    return kVolumes[v];
}

std::optional<int> PositionSliderMaximum(double seconds) {
    if (!(seconds > 0)) return std::nullopt;
    return qMax(1, int(std::floor(seconds)));
}

std::optional<int> SnippetIntervalMs(const QString& autoPreview) {
    const double seconds = LeadingNumber(autoPreview);
    if (seconds < 0) return std::nullopt;
    if (seconds == 0) return 10;
    return int(std::lround((seconds + 1) * 1000));
}

} // namespace velmora
