/*
 * Makes small test videos with FFmpeg and turns recorded WAV files back into numbers that tests
 * can compare. For a video, flat frames go through the encoder, Drain passes the finished packets
 * to the AVI muxer, and the trailer is written only after the encoder has been emptied. For sound,
 * the reader walks the chunks of the file and splits the interleaved samples by channel, and the
 * root mean square is then taken over one such channel. The functions share no state.
 */
#include "media_fixture.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include "support/temp_drive.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace velmora::test {

namespace {

// Moves the packets the encoder has ready into the file. True means it has nothing more for now,
// either because it wants another frame (EAGAIN) or because it has been flushed (EOF); false is a
// real encoding or writing error.
bool Drain(AVCodecContext* enc, AVFormatContext* fmt, AVStream* st, AVPacket* pkt) {
    for (;;) {
        const int rc = avcodec_receive_packet(enc, pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        // The encoder counts in frames, but writing the header may give the stream another time
        // base. Without the conversion the frames would be timed wrongly.
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        // This call takes over the packet's data and leaves pkt blank, so it can be reused without
        // an unref.
        if (av_interleaved_write_frame(fmt, pkt) < 0) return false;
    }
}

} // namespace

// Once a step fails, ok stays false and the later steps are skipped, while the cleanup at the end
// still runs. The duration is frames / fps: 10 frames at 10 fps last one second. Width and height
// should be even, because the colour planes are filled at half size.
bool WriteTestVideo(const QString& path, int width, int height, int frames, int fps,
                    const QColor& colour) {
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", file.constData()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool ok = st && enc && frame && pkt;
    if (ok) {
        enc->width = width;
        enc->height = height;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = AVRational{1, fps};
        enc->framerate = AVRational{fps, 1};
        // Makes every frame a key frame, so each can be decoded without its neighbours.
        enc->gop_size = 1;
        enc->bit_rate = 400000;
        st->time_base = enc->time_base;
        // The order matters: the stream's parameters are complete only after the encoder is open,
        // and the header needs both them and an open file.
        ok = avcodec_open2(enc, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(st->codecpar, enc) >= 0 &&
             avio_open(&fmt->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(fmt, nullptr) >= 0;
    }
    if (ok) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    // BT.601 limited range, as the decoder will read it back.
    const double r = colour.redF(), g = colour.greenF(), b = colour.blueF();
    // Adding 0.5 makes the truncating int() round. Pure red gives y 81, u 90 and v 240.
    const int y = int(16 + 65.481 * r + 128.553 * g + 24.966 * b + 0.5);
    const int u = int(128 - 37.797 * r - 74.203 * g + 112.0 * b + 0.5);
    const int v = int(128 + 112.0 * r - 93.786 * g - 18.214 * b + 0.5);
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold the previous frame's buffer; this gives the frame a buffer of
        // its own before it is overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        // Filled row by row because linesize may be larger than the width.
        for (int row = 0; ok && row < height; ++row)
            memset(frame->data[0] + row * frame->linesize[0], y, width);
        for (int row = 0; ok && row < height / 2; ++row) {
            memset(frame->data[1] + row * frame->linesize[1], u, width / 2);
            memset(frame->data[2] + row * frame->linesize[2], v, width / 2);
        }
        frame->pts = i;
        ok = ok && avcodec_send_frame(enc, frame) >= 0 && Drain(enc, fmt, st, pkt);
    }
    // A null frame tells the encoder that no more will come, so that it hands out what it has held
    // back.
    if (ok)
        ok = avcodec_send_frame(enc, nullptr) >= 0 && Drain(enc, fmt, st, pkt) &&
             av_write_trailer(fmt) >= 0;
    // Freeing the format context does not close the file, so it is closed first.
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    // Comes after the file is closed, since writing to it would renew its date.
    if (ok) MakeOld(path);
    return ok;
}

// Stops at the first "data" chunk, which needs a "fmt " chunk before it. Gives no value for a file
// that is not RIFF/WAVE, has no data chunk, or holds samples other than 16-bit integers or 32-bit
// floats.
std::optional<PcmSamples> ReadPcmWav(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return std::nullopt;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    int format = 0, channels = 0, bits = 0;
    PcmSamples out;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            format = u16(body);
            channels = u16(body + 2);
            out.sampleRate = int(u32(body + 4));
            bits = u16(body + 14);
            if (format == 0xFFFE && size >= 40) format = u16(body + 24); // the sub-format's tag
        } else if (id == "data") {
            if (channels <= 0 || bits <= 0) return std::nullopt;
            // A stated size that runs past the end of the file is cut to the bytes present.
            size = std::min<qsizetype>(size, b.size() - body);
            const int width = bits / 8;
            // An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2 frames of 4
            // bytes.
            const qsizetype frames = size / (width * channels);
            out.channels.assign(size_t(channels), std::vector<double>(size_t(frames)));
            for (qsizetype i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c) {
                    const char* p = b.constData() + body + (i * channels + c) * width;
                    double v = 0;
                    if (format == 1 && bits == 16)
                        v = qFromLittleEndian<qint16>(p) / 32768.0;
                    else if (format == 3 && bits == 32) {
                        const quint32 raw = qFromLittleEndian<quint32>(p);
                        float fv;
                        std::memcpy(&fv, &raw, 4);
                        v = fv;
                    } else
                        return std::nullopt;
                    out.channels[size_t(c)][size_t(i)] = v;
                }
            return out;
        }
        // Chunks start at even offsets, and the pad byte is not part of the stated size: after a
        // body of 5 bytes the next chunk begins 6 bytes on.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

double Rms(const std::vector<double>& samples, size_t skip) {
    // Also keeps the unsigned subtraction below from wrapping. With 1000 samples and a skip of
    // 400, the middle 200 are averaged; with 800 or fewer the result is 0.
    if (samples.size() <= 2 * skip) return 0;
    double sum = 0;
    for (size_t i = skip; i < samples.size() - skip; ++i)
        sum += samples[i] * samples[i];
    return std::sqrt(sum / double(samples.size() - 2 * skip));
}

} // namespace velmora::test
