#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::test {

// A 16-bit PCM WAV holding a sine tone, built by hand.
QByteArray MakeSineWav(int sampleRate, int durationMs, int channels = 1, double frequency = 440.0,
                       double amplitude = 0.5);
// Writes it and dates it back, so that the in-use test sees a settled file.
void WriteSineWav(const QString& path, int sampleRate, int durationMs, int channels = 1,
                  double frequency = 440.0, double amplitude = 0.5);

} // namespace velmora::test
