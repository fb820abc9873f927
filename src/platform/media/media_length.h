#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Length of a media file in seconds, read from its headers by FFmpeg without
// opening it in the player, so that a list build of hundreds of files stays
// quick. Empty when the file cannot be read or holds no audio or video that
// can be decoded; 0 when it can be read but names no length.
std::optional<double> MeasureMediaDuration(const QString& path);

} // namespace velmora
