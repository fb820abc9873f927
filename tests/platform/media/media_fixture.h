#pragma once

#include <QColor>
#include <QString>

namespace velmora::test {

// Encodes a small MPEG-4 video in an AVI file: every frame one flat colour,
// no sound. Dated back like the other fixtures. False when encoding failed.
bool WriteTestVideo(const QString& path, int width, int height, int frames, int fps,
                    const QColor& colour);

} // namespace velmora::test

#include <optional>
#include <vector>

namespace velmora::test {

// Samples of a PCM WAV file (16-bit integer or 32-bit float, the forms the
// player's file output writes), per channel, scaled to -1..1.
struct PcmSamples {
    int sampleRate = 0;
    std::vector<std::vector<double>> channels;
    size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};
std::optional<PcmSamples> ReadPcmWav(const QString& path);

// Root mean square of one channel, skipping `skip` frames at each end.
double Rms(const std::vector<double>& samples, size_t skip = 0);

} // namespace velmora::test
