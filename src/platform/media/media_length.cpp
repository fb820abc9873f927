#include "platform/media/media_length.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace velmora {

namespace {

struct InputCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

bool IsPlayableStream(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO && par->codec_type != AVMEDIA_TYPE_VIDEO)
        return false;
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
    return avcodec_find_decoder(par->codec_id) != nullptr;
}

// The longest stream duration the headers state, in seconds; negative when
// none does.
double StreamDuration(const AVFormatContext* ctx) {
    double best = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (!IsPlayableStream(st) || st->duration == AV_NOPTS_VALUE || st->duration < 0) continue;
        best = std::max(best, double(st->duration) * av_q2d(st->time_base));
    }
    return best;
}

quint32 Le32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 Le16(const unsigned char* p) {
    return quint16(p[0] | p[1] << 8);
}

bool ReadAt(int fd, void* to, size_t n, qint64 at) {
    return ::pread(fd, to, n, off_t(at)) == ssize_t(n);
}

// Whole-byte integer or float samples, as FFmpeg reads them by the
// header alone.
bool PlainSamples(const unsigned char* fmt) {
    const quint16 tag = Le16(fmt), channels = Le16(fmt + 2), align = Le16(fmt + 12),
                  bits = Le16(fmt + 14);
    const quint32 rate = Le32(fmt + 4);
    const bool integer = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool real = tag == 3 && (bits == 32 || bits == 64);
    return (integer || real) && channels > 0 && rate > 0 && align == channels * bits / 8 &&
           Le32(fmt + 8) == rate * align;
}

AVFormatContext* OpenInput(const QByteArray& url, const AVInputFormat* format) {
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    AVFormatContext* ctx = nullptr;
    const int rc = avformat_open_input(&ctx, url.constData(), format, &opts);
    av_dict_free(&opts);
    return rc < 0 ? nullptr : ctx;
}

} // namespace

std::optional<double> PlainWavSeconds(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<double> seconds;
    struct stat st;
    // The chunks before the sound are most often all in the first read.
    unsigned char start[512];
    const ssize_t got =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, start, sizeof start, 0) : -1;
    // Eight bytes at `at`, from the first read where it holds them.
    auto read8 = [&](unsigned char* to, qint64 at) {
        if (at + 8 <= got) {
            std::memcpy(to, start + at, 8);
            return true;
        }
        return ReadAt(fd, to, 8, at);
    };
    if (got >= 12 && std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WAVE", 4) == 0) {
        unsigned char fmt[16];
        bool haveFmt = false;
        qint64 at = 12;
        for (int chunk = 0; chunk < 64 && at + 8 <= qint64(st.st_size); ++chunk) {
            unsigned char header[8];
            if (!read8(header, at)) break;
            const qint64 size = Le32(header + 4);
            const qint64 body = at + 8;
            if (std::memcmp(header, "fmt ", 4) == 0) {
                if (haveFmt || size < 16 || !read8(fmt, body) || !read8(fmt + 8, body + 8) ||
                    !PlainSamples(fmt))
                    break;
                haveFmt = true;
            } else if (std::memcmp(header, "data", 4) == 0) {
                if (haveFmt && size > 0 && body + size <= qint64(st.st_size)) {
                    const qint64 frames = size / Le16(fmt + 12);
                    seconds = double(frames) * (1.0 / double(Le32(fmt + 4)));
                }
                break;
            }
            at = body + size + (size & 1);
        }
    }
    ::close(fd);
    return seconds;
}

std::optional<double> MeasureMediaDuration(const QString& path) {
    // A name ending in ".wav" is read as a WAV at once: trying the file
    // against every format costs more than the rest of a list's step for
    // it. One that is no WAV under that name is then tried as any other.
    const bool named = path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
    if (named)
        if (const std::optional<double> seconds = PlainWavSeconds(path)) return seconds;
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    // Named as a local file, so that no part of a file name is taken for a
    // protocol, and only the file protocol may be opened.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    const AVInputFormat* wav = named ? av_find_input_format("wav") : nullptr;
    AVFormatContext* raw = OpenInput(url, wav);
    if (!raw && wav) raw = OpenInput(url, nullptr);
    if (!raw) return std::nullopt;
    std::unique_ptr<AVFormatContext, InputCloser> ctx(raw);

    double seconds = StreamDuration(ctx.get());
    bool playable = false;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        playable = playable || IsPlayableStream(ctx->streams[i]);
    if (seconds < 0 || !playable) {
        // The headers alone do not tell: read the start of the streams.
        if (avformat_find_stream_info(ctx.get(), nullptr) < 0) return std::nullopt;
        playable = false;
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            playable = playable || IsPlayableStream(ctx->streams[i]);
        if (!playable) return std::nullopt;
        if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
            seconds = double(ctx->duration) / AV_TIME_BASE;
        else
            seconds = std::max(0.0, StreamDuration(ctx.get()));
    }
    return seconds;
}

} // namespace velmora
