#pragma once

#include <QString>

#include <optional>

namespace velmora::test {

// What FFmpeg makes of a sound file, decoded to the end.
struct ProbedAudio {
    bool ok = false;
    QString codec; // decoder name, e.g. "pcm_s16le", "pcm_mulaw"
    int sampleRate = 0;
    int channels = 0;
    qint64 samples = 0; // per channel
    double rms = 0;     // over all samples, full scale 1.0
};
ProbedAudio ProbeAudio(const QString& path);

// Encodes a mono sine tone as an MP3 file with libavcodec's LAME encoder;
// false when that encoder is missing.
bool WriteSineMp3(const QString& path, int sampleRate, qint64 samples, double frequency = 440.0);

// The length FFmpeg states for a file it probes by its content, in seconds:
// its streams' headers, or when they say nothing its reading of the start.
std::optional<double> FfmpegStatedSeconds(const QString& path);

} // namespace velmora::test
