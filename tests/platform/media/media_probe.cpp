/*
 * Uses FFmpeg directly to give the tests a second opinion on sound files, and to make an MP3 for
 * them. One function decodes a file to its end and reports format, sample count and loudness;
 * another encodes a sine tone; the last reads only the stated length and decodes no sound for it
 * itself. Each opens its own contexts and releases them before returning, so calls do not depend
 * on one another.
 */
#include "media_probe.h"

#include <QFile>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace velmora::test {

// ok is set only after the decoding loop has ended; a file without a sound stream, or one whose
// decoder will not open, returns with ok false.
ProbedAudio ProbeAudio(const QString& path) {
    ProbedAudio r;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return r;
    // Declared ahead of the first goto, because C++ does not allow a jump past an initialised
    // variable into its scope.
    const AVCodec* codec = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double sumSq = 0;
    qint64 count = 0;
    int stream = -1;
    if (avformat_find_stream_info(fmt, nullptr) < 0) goto done;
    stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0) goto done;
    dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar);
    // Only a request, which a decoder may ignore; hence the integer formats are handled below as
    // well.
    dec->request_sample_fmt = AV_SAMPLE_FMT_FLT;
    if (avcodec_open2(dec, codec, nullptr) < 0) goto done;
    r.codec = QString::fromLatin1(codec->name);
    r.sampleRate = dec->sample_rate;
    r.channels = dec->ch_layout.nb_channels;
    for (bool eof = false; !eof;) {
        if (av_read_frame(fmt, pkt) < 0) {
            // Decoders can hold frames back. The null packet releases them, and the receive loop
            // below still runs once more to collect them.
            avcodec_send_packet(dec, nullptr);
            eof = true;
        } else if (pkt->stream_index == stream) {
            avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
        } else {
            av_packet_unref(pkt);
            continue;
        }
        while (avcodec_receive_frame(dec, frame) == 0) {
            r.samples += frame->nb_samples;
            // Energy of the first channel, whatever the sample format.
            for (int i = 0; i < frame->nb_samples; ++i) {
                double v = 0;
                const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                // In a planar format data[0] holds the first channel alone; otherwise the channels
                // alternate, so in stereo its sample 3 is at index 6.
                const int idx = planar ? i : i * frame->ch_layout.nb_channels;
                switch (frame->format) {
                case AV_SAMPLE_FMT_S16:
                case AV_SAMPLE_FMT_S16P:
                    v = reinterpret_cast<const int16_t*>(frame->data[0])[idx] / 32768.0;
                    break;
                case AV_SAMPLE_FMT_FLT:
                case AV_SAMPLE_FMT_FLTP:
                    v = reinterpret_cast<const float*>(frame->data[0])[idx];
                    break;
                default:
                    break;
                }
                sumSq += v * v;
                ++count;
            }
            av_frame_unref(frame);
        }
    }
    r.ok = true;
    r.rms = count ? std::sqrt(sumSq / double(count)) : 0;
// The freeing calls accept pointers that are still null, so the label can be reached from any of
// the jumps above.
done:
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return r;
}

bool WriteSineMp3(const QString& path, int sampleRate, qint64 samples, double frequency) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec) return false;
    AVFormatContext* out = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&out, nullptr, "mp3", name.constData()) < 0) return false;
    AVStream* st = avformat_new_stream(out, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&enc->ch_layout, &mono);
    enc->sample_rate = sampleRate;
    enc->sample_fmt = AV_SAMPLE_FMT_S16P;
    enc->bit_rate = 64000;
    enc->time_base = AVRational{1, sampleRate};
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(st->codecpar, enc) >= 0 &&
              avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0;
    st->time_base = enc->time_base;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    auto drain = [&]() {
        // Run after each frame, so the encoder's output never piles up. Writing takes over the
        // packet's data, which leaves pkt free for the next round.
        while (avcodec_receive_packet(enc, pkt) == 0) {
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(out, pkt);
        }
    };
    for (qint64 pos = 0; ok && pos < samples;) {
        // The encoder takes frames of a fixed size, and only the last may be shorter: with 576
        // samples a frame, 32000 samples make 55 full frames and one of 320.
        const int n = int(qMin<qint64>(enc->frame_size, samples - pos));
        frame->nb_samples = n;
        frame->format = enc->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->sample_rate = sampleRate;
        frame->pts = pos;
        // The buffer is sized from the format, channel layout and sample count, so those are set
        // first.
        ok = av_frame_get_buffer(frame, 0) >= 0;
        auto* d = reinterpret_cast<int16_t*>(frame->data[0]);
        // The angle is taken from pos + i, not from i, so the wave runs on across frames without a
        // jump. The peak is half of full scale.
        for (int i = 0; ok && i < n; ++i)
            d[i] = int16_t(std::lround(
                0.5 * 32767 * std::sin(2 * M_PI * frequency * double(pos + i) / sampleRate)));
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        // Drops this side's reference and resets the frame's fields, which is why they are set
        // anew on each pass.
        av_frame_unref(frame);
        drain();
        pos += n;
    }
    // Flushes the samples the encoder still holds; they have to be written before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    ok = ok && av_write_trailer(out) >= 0;
    avio_closep(&out->pb);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(out);
    return ok;
}

std::optional<double> FfmpegStatedSeconds(const QString& path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    // Negative means that no length has been found yet, which keeps a true length of 0 distinct.
    double seconds = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        // The longest sound stream counts. Durations are in ticks of the stream's time base: 16000
        // ticks of 1/8000 s are 2 seconds.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && st->duration != AV_NOPTS_VALUE)
            seconds = std::max(seconds, double(st->duration) * av_q2d(st->time_base));
    }
    // Reading into the file is the second choice, used only when no stream header states a length.
    // This duration is in microseconds, so 1500000 gives 1.5.
    if (seconds < 0 && avformat_find_stream_info(fmt, nullptr) >= 0 &&
        fmt->duration != AV_NOPTS_VALUE)
        seconds = double(fmt->duration) / AV_TIME_BASE;
    avformat_close_input(&fmt);
    if (seconds < 0) return std::nullopt;
    return seconds;
}

} // namespace velmora::test
