/*
 * Copies headerless mu-law sound into a new WAV file through WavWriter, in 64 KB chunks so that a
 * long recording is never held in memory whole. The target takes its final name only at Commit,
 * after the whole source has been read.
 */
#include "platform/media/sonahead.h"

#include "platform/core/file_ops.h"
#include "platform/media/wav_writer.h"

#include <QFile>

namespace velmora {

quint8 Sonahead::AddHdr(const QString& source, const QString& target) {
    QFile in(source);
    if (!FileOps::IsFile(source) || !in.open(QIODevice::ReadOnly)) return kSonaheadSourceUnreadable;
    if (FileOps::ExistsAnyCase(target)) return kSonaheadTargetExists;
    // WAV sizes are 32-bit fields; the 64 bytes leave room for the header.
    if (in.size() > 0xFFFFFFFFLL - 64) return kSonaheadTooLarge;

    WavWriter out;
    if (!out.Begin(target, WavWriter::MuLaw8kMono())) return kSonaheadTargetUnwritable;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (!out.Append(chunk.constData(), chunk.size())) return kSonaheadTargetUnwritable;
    }
    // An empty read means either the end or a failure; only the error state tells them apart.
    if (in.error() != QFileDevice::NoError) return kSonaheadSourceUnreadable;
    const qint64 samples = out.SampleCount();
    in.close();
    switch (out.Commit()) {
    case MoveResult::Ok:
        return samples == 0 ? kSonaheadEmptyBody : kSonaheadOk;
    case MoveResult::TargetExists:
        return kSonaheadTargetExists;
    default:
        return kSonaheadTargetUnwritable;
    }
}

} // namespace velmora
