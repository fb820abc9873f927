#pragma once

#include "platform/core/file_ops.h"

#include <QByteArray>
#include <QString>

namespace velmora {

// Writes a WAV file under a dot-temp name beside its target and renames it
// into place without replacing anything, so that no reader ever sees a
// half-written file under the target name.
class WavWriter {
  public:
    struct Format {
        quint16 formatTag; // 1 PCM, 7 mu-law
        quint16 channels;
        quint32 sampleRate;
        quint16 bitsPerSample;
    };
    static Format Pcm16Mono(int rateHz) { return {1, 1, quint32(rateHz), 16}; }
    static Format MuLaw8kMono() { return {7, 1, 8000, 8}; }

    WavWriter() = default;
    ~WavWriter() { Discard(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the dot-temp file in the target's folder.
    bool Begin(const QString& target, const Format& format);
    // Appends whole samples (frames) of the format.
    bool Append(const void* data, qint64 frames);
    // Cuts or pads with silence to exactly this many samples.
    bool SetSampleCount(qint64 frames);
    qint64 SampleCount() const { return frames_; }
    // Writes the header, syncs, and renames the file into place.
    MoveResult Commit();
    // Removes the dot-temp file, if any.
    void Discard();

    // The header for a body of the given number of samples.
    static QByteArray Header(const Format& format, qint64 frames);

  private:
    int FrameBytes() const { return format_.channels * format_.bitsPerSample / 8; }
    qint64 HeaderBytes() const;

    Format format_{};
    QString target_;
    QByteArray tmpPath_;
    int fd_ = -1;
    qint64 frames_ = 0;
};

} // namespace velmora
