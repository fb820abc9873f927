/*
 * Converts a recording to a 16-bit mono WAV file at one of six fixed rates, using FFmpeg.
 * WriteFile checks the paths, opens a WavWriter and lets a Decoder fill it; the writer is
 * committed only if the whole run succeeded. Inside the Decoder, packets go to the codec, Drain
 * collects the frames, Resample checks their shape and Convert appends the result. Result codes
 * pass up this chain unchanged, and inSamples_ gathers the input length from which Finish sets the
 * final length.
 */
#include "platform/media/tonforge_converter.h"

#include "platform/core/file_ops.h"
#include "platform/media/wav_writer.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <vector>

namespace velmora {

namespace {

// FFmpeg's freeing functions take the address of a pointer so that they can null it; here that is
// the deleter's own copy. The same holds for the four deleters below.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Decodes the audio of one file and feeds it, resampled to 16-bit mono at the
// output rate, to the WAV being written.
class Decoder {
  public:
    // The writer is borrowed and must outlive the decoder; committing or discarding it is left to
    // WriteFile.
    Decoder(int outRate, WavWriter& out) : outRate_(outRate), out_(out) {}

    int Run(const QString& source) {
        // Only the local file, never a URL a file name might spell.
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        // The explicit file: prefix fixes the protocol, so a colon within the name is not read as
        // one.
        const QByteArray url = "file:" + QFile::encodeName(QFileInfo(source).absoluteFilePath());
        AVFormatContext* raw = nullptr;
        int err = avformat_open_input(&raw, url.constData(), nullptr, &opts);
        av_dict_free(&opts);
        // On failure avformat_open_input has already freed the context, so there is nothing to
        // close yet.
        if (err < 0) return kTonforgeSourceUnreadable;
        std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
        if (avformat_find_stream_info(fmt.get(), nullptr) < 0) return kTonforgeSourceUnreadable;
        const AVCodec* codec = nullptr;
        const int stream = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        // Here an audio stream exists but no decoder for it does, which is told apart from a file
        // without audio.
        if (stream == AVERROR_DECODER_NOT_FOUND) return kTonforgeUnsupportedFormat;
        if (stream < 0 || !codec) return kTonforgeNoAudio;

        dec_.reset(avcodec_alloc_context3(codec));
        if (!dec_ ||
            avcodec_parameters_to_context(dec_.get(), fmt->streams[stream]->codecpar) < 0 ||
            avcodec_open2(dec_.get(), codec, nullptr) < 0)
            return kTonforgeUnsupportedFormat;

        std::unique_ptr<AVPacket, PacketFreer> pkt(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!pkt || !frame_) return kTonforgeDecodeFailed;

        while ((err = av_read_frame(fmt.get(), pkt.get())) >= 0) {
            if (pkt->stream_index == stream) {
                err = avcodec_send_packet(dec_.get(), pkt.get());
                // A damaged packet costs its own sound only.
                if (err < 0 && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN)) {
                    av_packet_unref(pkt.get());
                    return kTonforgeDecodeFailed;
                }
                // Emptying the decoder after each packet keeps it ready to accept the next one.
                if (int r = Drain(); r != kTonforgeOk) {
                    av_packet_unref(pkt.get());
                    return r;
                }
            }
            av_packet_unref(pkt.get());
        }
        // The loop ends on any negative code, and only end of file counts as complete. A read
        // error part-way fails the conversion rather than yielding a shortened recording.
        if (err != AVERROR_EOF) return kTonforgeDecodeFailed;
        // A null packet tells the decoder that no more input follows, so the next Drain also gets
        // the frames it was still holding back.
        avcodec_send_packet(dec_.get(), nullptr);
        if (int r = Drain(); r != kTonforgeOk) return r;
        // Past this check a resampler exists and inRate_ is above zero, which Finish relies on
        // when it converts and divides.
        if (inSamples_ == 0) return kTonforgeNoAudio;
        return Finish();
    }

  private:
    // Takes frames until the decoder wants more input or is finished; both are normal ends. Frames
    // it reports as damaged are skipped and not counted in inSamples_, so the output length
    // follows the sound actually decoded.
    int Drain() {
        for (;;) {
            int err = avcodec_receive_frame(dec_.get(), frame_.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return kTonforgeOk;
            if (err == AVERROR_INVALIDDATA) continue;
            if (err < 0) return kTonforgeDecodeFailed;
            int r = Resample(frame_.get());
            av_frame_unref(frame_.get());
            if (r != kTonforgeOk) return r;
        }
    }

    int OpenResampler(const AVFrame* f) {
        AVChannelLayout inLayout;
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inLayout,
                                      f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 1);
        else if (av_channel_layout_copy(&inLayout, &f->ch_layout) < 0)
            return kTonforgeDecodeFailed;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* s = nullptr;
        int err = swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_S16, outRate_, &inLayout,
                                      AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        swr_.reset(s);
        if (err < 0 || swr_init(swr_.get()) < 0) return kTonforgeDecodeFailed;
        // The first frame's shape is kept, since the resampler is set up for it alone; Resample
        // compares later frames with it.
        inRate_ = f->sample_rate;
        inFormat_ = f->format;
        inChannels_ = f->ch_layout.nb_channels;
        return kTonforgeOk;
    }

    int Resample(const AVFrame* f) {
        // Empty frames are passed over before the resampler is opened, so inRate_ can never be set
        // from a rate of zero.
        if (f->nb_samples <= 0 || f->sample_rate <= 0) return kTonforgeOk;
        if (!swr_) {
            if (int r = OpenResampler(f); r != kTonforgeOk) return r;
        } else if (f->sample_rate != inRate_ || f->format != inFormat_ ||
                   f->ch_layout.nb_channels != inChannels_) {
            return kTonforgeDecodeFailed; // a stream that changes shape part-way
        }
        inSamples_ += f->nb_samples;
        return Convert(const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    }

    int Convert(const uint8_t** in, int count) {
        // swr_get_out_samples gives an upper bound that includes samples held back from earlier
        // calls. Output is mono, so one buffer element is one sample and n counts both.
        const int cap = swr_get_out_samples(swr_.get(), count) + 16;
        buffer_.resize(size_t(cap));
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(buffer_.data())};
        const int n = swr_convert(swr_.get(), outPlanes, cap, in, count);
        if (n < 0) return kTonforgeDecodeFailed;
        return out_.Append(buffer_.data(), n) ? kTonforgeOk : kTonforgeTargetUnwritable;
    }

    int Finish() {
        // Flush what the resampler holds back, then trim or pad so that the
        // length is exactly the input's length at the output rate.
        for (;;) {
            // A null input asks only for held-back samples. The loop repeats until a call adds
            // none, which shows that the resampler is empty.
            const int before = int(out_.SampleCount());
            if (int r = Convert(nullptr, 0); r != kTonforgeOk) return r;
            if (out_.SampleCount() == qint64(before)) break;
        }
        // Adding half the input rate rounds to the nearest sample: 1003 samples at 44100 Hz make
        // 181.95 at 8000 Hz, so 182 are kept. Multiplying first, in 64 bits, keeps the fraction
        // until the one division.
        const qint64 expected = (inSamples_ * outRate_ + inRate_ / 2) / inRate_;
        return out_.SetSampleCount(expected) ? kTonforgeOk : kTonforgeTargetUnwritable;
    }

    int outRate_;
    WavWriter& out_;
    std::unique_ptr<AVCodecContext, CodecFreer> dec_;
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    std::unique_ptr<SwrContext, SwrFreer> swr_;
    std::vector<int16_t> buffer_;
    qint64 inSamples_ = 0;
    int inRate_ = 0;
    int inFormat_ = -1;
    int inChannels_ = 0;
};

} // namespace

int TonforgeRateHz(const QString& wavConversionRate) {
    static const struct {
        const char* text;
        int hz;
    } kRates[] = {{"8", 8000},   {"11", 11025}, {"12", 12000},
                  {"16", 16000}, {"22", 22050}, {"44", 44100}};
    // The text must match exactly: "11" gives 11025, while "11025" or " 11" gives 0, which ForRate
    // turns into no converter.
    for (const auto& r : kRates)
        if (wavConversionRate == QLatin1String(r.text)) return r.hz;
    return 0;
}

std::optional<TonforgeConverter> TonforgeConverter::ForRate(const QString& wavConversionRate) {
    const int hz = TonforgeRateHz(wavConversionRate);
    if (hz == 0) return std::nullopt;
    return TonforgeConverter(hz);
}

int TonforgeConverter::WriteFile(const QString& source, const QString& target) const {
    // DS2 has no open decoder; the intake takes a rejected recording aside.
    if (FileOps::HasExtension(source, QStringLiteral("ds2"))) return kTonforgeUnsupportedFormat;
    if (!FileOps::IsFile(source)) return kTonforgeSourceUnreadable;
    // Checked early to spare a long decode. Commit can still report an existing target below, as
    // one may appear while the decoding runs.
    if (FileOps::ExistsAnyCase(target)) return kTonforgeTargetExists;

    WavWriter out;
    if (!out.Begin(target, WavWriter::Pcm16Mono(rateHz_))) return kTonforgeTargetUnwritable;
    Decoder decoder(rateHz_, out);
    const int result = decoder.Run(source);
    // A failed run may already have appended sound, so the partial output is dropped and the
    // decoder's own code is returned.
    if (result != kTonforgeOk) {
        out.Discard();
        return result;
    }
    switch (out.Commit()) {
    case MoveResult::Ok:
        return kTonforgeOk;
    case MoveResult::TargetExists:
        return kTonforgeTargetExists;
    default:
        return kTonforgeTargetUnwritable;
    }
}

} // namespace velmora
