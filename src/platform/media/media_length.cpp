#include "platform/media/media_length.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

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

} // namespace

std::optional<double> MeasureMediaDuration(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    // Named as a local file, so that no part of a file name is taken for a
    // protocol, and only the file protocol may be opened.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int rc = avformat_open_input(&raw, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) return std::nullopt;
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
