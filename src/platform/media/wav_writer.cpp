/*
 * Builds a WAV file on one temporary file descriptor and gives it its real name only once it is
 * complete. Begin reserves room for the header, Append and SetSampleCount change the body behind
 * it, and Commit fills in the header when the sample count is final. They share fd_ and frames_:
 * while fd_ is negative, appending, resizing and committing fail, so Begin must come first.
 */
#include "platform/media/wav_writer.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

void Put16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void Put32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// pwrite may store fewer bytes than asked, so the loop goes on from where it stopped. Explicit
// offsets let the header be written after the body.
bool WriteAt(int fd, const char* data, qint64 size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// The largest body a RIFF size field can describe.
constexpr qint64 kMaxBody = 0xFFFFFFFFLL - 64;

} // namespace

QByteArray WavWriter::Header(const Format& f, qint64 frames) {
    const bool pcm = f.formatTag == 1;
    const quint32 frameBytes = f.channels * f.bitsPerSample / 8;
    const quint32 body = quint32(frames * frameBytes);
    const quint32 pad = body & 1;
    // Non-PCM formats carry an 18-byte format chunk and a "fact" chunk with
    // the sample count.
    const quint32 fmtSize = pcm ? 16 : 18;
    const quint32 factBytes = pcm ? 0 : 12;
    QByteArray h;
    h.append("RIFF");
    // The RIFF size is the whole file less its first 8 bytes: 100 frames of 16-bit mono PCM give 4
    // + 24 + 0 + 8 + 200 = 236, and 101 mu-law frames give 4 + 26 + 12 + 8 + 101 + 1 = 152.
    Put32(h, 4 + (8 + fmtSize) + factBytes + 8 + body + pad);
    h.append("WAVE");
    h.append("fmt ");
    Put32(h, fmtSize);
    Put16(h, f.formatTag);
    Put16(h, f.channels);
    Put32(h, f.sampleRate);
    Put32(h, f.sampleRate * frameBytes);
    Put16(h, quint16(frameBytes));
    Put16(h, f.bitsPerSample);
    if (!pcm) {
        Put16(h, 0);
        h.append("fact");
        Put32(h, 4);
        Put32(h, quint32(frames));
    }
    h.append("data");
    // The data size leaves out the pad byte, which the RIFF size counts.
    Put32(h, body);
    return h;
}

qint64 WavWriter::HeaderBytes() const {
    // Must equal the length of what Header builds, because every body offset starts from it.
    return format_.formatTag == 1 ? 44 : 58;
}

bool WavWriter::Begin(const QString& target, const Format& format) {
    Discard();
    format_ = format;
    target_ = target;
    frames_ = 0;
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : target.left(slash);
    const QString name = target.mid(slash + 1);
    tmpPath_ = QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    // mkostemp writes the chosen name back into tmpPath_, which Commit and Discard then use.
    fd_ = ::mkostemp(tmpPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        tmpPath_.clear();
        return false;
    }
    ::fchmod(fd_, 0644);
    const QByteArray placeholder(int(HeaderBytes()), '\0');
    return WriteAt(fd_, placeholder.constData(), placeholder.size(), 0);
}

bool WavWriter::Append(const void* data, qint64 frames) {
    if (fd_ < 0 || frames < 0) return false;
    const qint64 bytes = frames * FrameBytes();
    if ((frames_ + frames) * FrameBytes() > kMaxBody) return false;
    if (!WriteAt(fd_, static_cast<const char*>(data), bytes,
                 off_t(HeaderBytes() + frames_ * FrameBytes())))
        return false;
    // Advanced only after a full write, so the next Append overwrites what a failed one left.
    frames_ += frames;
    return true;
}

bool WavWriter::SetSampleCount(qint64 frames) {
    if (fd_ < 0 || frames < 0 || frames * FrameBytes() > kMaxBody) return false;
    if (frames < frames_) {
        if (::ftruncate(fd_, off_t(HeaderBytes() + frames * FrameBytes())) != 0) return false;
        frames_ = frames;
        return true;
    }
    // Silence: 0 in PCM, 0xFF in mu-law.
    const char silence = format_.formatTag == 7 ? char(0xFF) : char(0);
    const QByteArray chunk(4096 * FrameBytes(), silence);
    while (frames_ < frames) {
        // 10000 missing frames go out as 4096, 4096 and 1808.
        const qint64 n = qMin<qint64>(frames - frames_, 4096);
        if (!Append(chunk.constData(), n)) return false;
    }
    return true;
}

MoveResult WavWriter::Commit() {
    if (fd_ < 0) return MoveResult::Failed;
    const QByteArray header = Header(format_, frames_);
    const qint64 body = frames_ * FrameBytes();
    bool ok = WriteAt(fd_, header.constData(), header.size(), 0);
    if (ok && (body & 1)) ok = WriteAt(fd_, "\0", 1, off_t(HeaderBytes() + body));
    // Synced before the rename, so the target name is not given to data still waiting to reach the
    // disk.
    if (ok && ::fsync(fd_) != 0) ok = false;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (!ok) {
        Discard();
        return MoveResult::Failed;
    }
    const MoveResult r = FileOps::MoveNoReplace(QFile::decodeName(tmpPath_), target_);
    if (r != MoveResult::Ok)
        Discard();
    else
        tmpPath_.clear();
    return r;
}

void WavWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tmpPath_.isEmpty()) {
        ::unlink(tmpPath_.constData());
        tmpPath_.clear();
    }
}

} // namespace velmora
