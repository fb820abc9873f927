/*
 * Builds a sine tone as a WAV in memory, a 44-byte header followed by interleaved 16-bit samples,
 * and hands the bytes to WriteOldFile when a file is wanted.
 */
#include "support/wav_fixture.h"

#include "support/temp_drive.h"

#include <QtEndian>
#include <cmath>

namespace velmora::test {

namespace {
void Put32(QByteArray& b, quint32 v) {
    char buf[4];
    qToLittleEndian(v, buf);
    b.append(buf, 4);
}
void Put16(QByteArray& b, quint16 v) {
    char buf[2];
    qToLittleEndian(v, buf);
    b.append(buf, 2);
}
} // namespace

QByteArray MakeSineWav(int sampleRate, int durationMs, int channels, double frequency,
                       double amplitude) {
    // Widened before multiplying: 48000 Hz for 60000 ms gives 2,880,000,000, more than a 32-bit
    // int holds.
    const qint64 frames = qint64(sampleRate) * durationMs / 1000;
    const quint32 dataBytes = quint32(frames * channels * 2);
    QByteArray b;
    b.reserve(44 + int(dataBytes));
    b.append("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
    Put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, quint16(channels));
    Put32(b, quint32(sampleRate));
    Put32(b, quint32(sampleRate * channels * 2));
    Put16(b, quint16(channels * 2));
    Put16(b, 16);
    b.append("data");
    Put32(b, dataBytes);
    for (qint64 i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate);
        // The amplitude must stay within 1 to fit 16 bits; 0.5 peaks near 16384.
        const qint16 s = qint16(std::lround(v * 32767.0));
        for (int c = 0; c < channels; ++c)
            Put16(b, quint16(s));
    }
    return b;
}

void WriteSineWav(const QString& path, int sampleRate, int durationMs, int channels,
                  double frequency, double amplitude) {
    WriteOldFile(path, MakeSineWav(sampleRate, durationMs, channels, frequency, amplitude));
}

} // namespace velmora::test
