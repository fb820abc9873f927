#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Length of a media file in seconds, read from its headers by FFmpeg without
// opening it in the player, so that a list build of hundreds of files stays
// quick. Empty when the file cannot be read or holds no audio or video that
// can be decoded; 0 when it can be read but names no length.
std::optional<double> MeasureMediaDuration(const QString& path);

// The length of a WAV of whole-byte integer or float samples whose sound is
// all there, from its chunk headers alone: what FFmpeg states for it, for a
// few reads. Empty for any other file, which FFmpeg then reads itself.
std::optional<double> PlainWavSeconds(const QString& path);

} // namespace velmora
