/*
 * Checks the measured length of sound and video files against lengths known from how the files
 * were made, or against FFmpeg's own figure. Each test writes its files to a temporary drive of
 * its own. For the comparison with FFmpeg, WAV files are put together byte by byte: Le writes the
 * numbers, Format and Sound supply the contents, Chunk wraps them and Riff puts the file header in
 * front. That way a header can also state something its data does not bear out.
 */
#include "platform/media/media_length.h"

#include <QDir>
#include <gtest/gtest.h>

#include "media_fixture.h"
#include "media_probe.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

using velmora::MeasureMediaDuration;
using namespace velmora::test;

TEST(MediaLength, WavLengthsComeFromTheirHeaders) {
    TempDrive drive;
    const struct {
        int rate, ms, channels;
    } cases[] = {{8000, 1000, 1}, {11025, 2500, 1}, {44100, 1234, 2}, {22050, 60, 1}};
    for (const auto& c : cases) {
        const QString f = drive.Path(QStringLiteral("%1_%2.wav").arg(c.rate).arg(c.ms));
        WriteSineWav(f, c.rate, c.ms, c.channels);
        const auto seconds = MeasureMediaDuration(f);
        ASSERT_TRUE(seconds.has_value()) << c.rate;
        // Half a millisecond leaves room for lengths that are no whole number of samples: 1234 ms
        // at 44100 Hz would be 54419.4.
        EXPECT_NEAR(*seconds, c.ms / 1000.0, 0.0005) << c.rate << " " << c.ms;
    }
}

TEST(MediaLength, VideoLengthIsMeasured) {
    TempDrive drive;
    const QString f = drive.Path("clip.avi");
    ASSERT_TRUE(WriteTestVideo(f, 64, 48, 10, 10, Qt::red));
    const auto seconds = MeasureMediaDuration(f);
    ASSERT_TRUE(seconds.has_value());
    // The tolerance is just over one frame of 0.1 s, so a length counted to the start of the last
    // frame, 0.9 s, passes too.
    EXPECT_NEAR(*seconds, 1.0, 0.11);
}

TEST(MediaLength, UnreadableFilesGiveNoLength) {
    TempDrive drive;
    WriteOldFile(drive.Path("text.wav"),
                 QByteArray("this is no recording at all\r\n").repeated(20));
    WriteOldFile(drive.Path("empty.wav"), QByteArray());
    // Twenty bytes cover the 12 of the RIFF header and the 8 that open the next chunk, so no
    // format field is left to read.
    WriteOldFile(drive.Path("cut.wav"), MakeSineWav(8000, 100).left(20));
    QDir().mkpath(drive.Path("folder.wav"));
    // The last name is never created, and "folder.wav" is a directory.
    const char* names[] = {"text.wav", "empty.wav", "cut.wav", "folder.wav", "missing.wav"};
    for (const char* name : names)
        EXPECT_FALSE(MeasureMediaDuration(drive.Path(name)).has_value()) << name;
}

TEST(MediaLength, NameThatLooksLikeAProtocolIsReadAsAFile) {
    TempDrive drive;
    // FFmpeg has a protocol called "concat:", so a bare name like this one could be taken for a
    // list of files to join.
    const QString f = drive.Path("concat:a.wav");
    WriteSineWav(f, 8000, 500);
    const auto seconds = MeasureMediaDuration(f);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 0.5, 0.0005);
}

namespace {

// Lowest byte first, as RIFF files store numbers: Le(505, 2) gives F9 01. At most 4 bytes make
// sense for a quint32.
QByteArray Le(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// The stated size may differ from the body's, which is how a cut or unfinished recording is
// imitated. The pad byte follows the real length and is not counted in the size.
QByteArray Chunk(const char* id, const QByteArray& body, quint32 statedSize) {
    QByteArray out = QByteArray(id, 4) + Le(statedSize, 4) + body;
    if (body.size() % 2) out.append('\0');
    return out;
}

QByteArray Chunk(const char* id, const QByteArray& body) {
    return Chunk(id, body, quint32(body.size()));
}

QByteArray Format(int tag, int channels, int rate, int bits, QByteArray extra = {}) {
    // Bytes per frame: 4 for 16-bit stereo. One channel of 4 bits would come to 0 and is raised to
    // 1.
    const int align = qMax(1, channels * bits / 8);
    QByteArray body = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) +
                      Le(align, 2) + Le(bits, 2);
    // A null extra leaves the plain 16-byte form; one that is given is preceded by its length, so
    // 2 extra bytes make a body of 20.
    if (!extra.isNull()) body += Le(extra.size(), 2) + extra;
    return Chunk("fmt ", body);
}

QByteArray Riff(const QByteArray& chunks) {
    // The size leaves out the first 8 bytes of the file but includes the 4 of "WAVE".
    return QByteArray("RIFF") + Le(4 + chunks.size(), 4) + QByteArray("WAVE") + chunks;
}

QByteArray Sound(int bytes) {
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char((i * 37) & 0x7f);
    return out;
}

} // namespace

// The header alone answers for a WAV of plain samples, with FFmpeg's own
// figure; any other file is left to FFmpeg, which MeasureMediaDuration then
// asks: both agree with FFmpeg reading the file by its content.
TEST(MediaLength, HeaderAnswersAsFfmpegDoesAndLeavesTheRestToIt) {
    TempDrive drive;
    const QByteArray ima = Le(505, 2);
    const struct {
        const char* name;
        QByteArray bytes;
        // Whether PlainWavSeconds must answer by itself. It must for 16000 bytes of 16-bit mono at
        // 8000 Hz, which last 1 s, but not when the header claims 16000 bytes and only 8000
        // follow.
        bool byHeader;
    } cases[] = {
        {"pcm16_mono", Riff(Format(1, 1, 8000, 16) + Chunk("data", Sound(16000))), true},
        {"pcm8_stereo_odd", Riff(Format(1, 2, 11025, 8) + Chunk("data", Sound(2 * 11025 + 7))),
         true},
        {"pcm24", Riff(Format(1, 1, 44100, 24) + Chunk("data", Sound(3 * 4410 * 3))), true},
        {"float32_stereo", Riff(Format(3, 2, 22050, 32) + Chunk("data", Sound(8 * 2205))), true},
        {"odd_list_first",
         Riff(Format(1, 1, 8000, 16) + Chunk("LIST", QByteArray("INFOx")) +
              Chunk("data", Sound(12000))),
         true},
        {"fact_and_extra_after",
         Riff(Format(1, 1, 16000, 16) + Chunk("data", Sound(9000)) + Chunk("fact", Le(99, 4))),
         true},
        {"cut_short", Riff(Format(1, 1, 8000, 16) + Chunk("data", Sound(8000), 16000)), false},
        {"size_not_yet_written", Riff(Format(1, 1, 8000, 16) + Chunk("data", Sound(8000), 0)),
         false},
        {"twelve_bits", Riff(Format(1, 1, 8000, 12) + Chunk("data", Sound(8000))), false},
        {"mu_law", Riff(Format(7, 1, 8000, 8) + Chunk("data", Sound(8000))), false},
        {"ima_adpcm",
         Riff(Format(0x11, 1, 8000, 4, ima) + Chunk("fact", Le(5050, 4)) +
              Chunk("data", Sound(10 * 256))),
         false},
        {"data_before_fmt", Riff(Chunk("data", Sound(8000)) + Format(1, 1, 8000, 16)), false},
    };
    for (const auto& c : cases) {
        const QString f = drive.Path(QStringLiteral("%1.wav").arg(QLatin1String(c.name)));
        WriteOldFile(f, c.bytes);
        const std::optional<double> ffmpeg = FfmpegStatedSeconds(f);
        const std::optional<double> header = velmora::PlainWavSeconds(f);
        EXPECT_EQ(header.has_value(), c.byHeader) << c.name;
        // Compared as doubles with almost no tolerance, so an answer that is merely close to
        // FFmpeg's fails.
        if (header && ffmpeg) EXPECT_DOUBLE_EQ(*header, *ffmpeg) << c.name;
        const std::optional<double> measured = MeasureMediaDuration(f);
        // Has to be an assertion: the next line reads both values, and one of them could be
        // missing.
        ASSERT_EQ(measured.has_value(), ffmpeg.has_value()) << c.name;
        if (measured) EXPECT_DOUBLE_EQ(*measured, *ffmpeg) << c.name;
    }
}

// A file named ".wav" that holds another format is read as that format.
TEST(MediaLength, OtherFormatsUnderAWavNameAreReadAsThemselves) {
    TempDrive drive;
    const QString mp3 = drive.Path("tone.wav");
    // The FFmpeg libraries the program is built on carry the encoder
    // (install-deps): without it this half would test nothing.
    ASSERT_TRUE(WriteSineMp3(mp3, 16000, 32000)) << "libavcodec has no LAME encoder";
    EXPECT_FALSE(velmora::PlainWavSeconds(mp3).has_value());
    const auto mp3Seconds = MeasureMediaDuration(mp3);
    ASSERT_TRUE(mp3Seconds.has_value());
    // MP3 is stored in whole frames with some padding from the encoder, so the length is not exact
    // to the sample.
    EXPECT_NEAR(*mp3Seconds, 2.0, 0.1);
    // The ending in capitals must not lead to a different choice of reader either.
    const QString video = drive.Path("clip.WAV");
    ASSERT_TRUE(WriteTestVideo(video, 64, 48, 10, 10, Qt::red));
    const auto seconds = MeasureMediaDuration(video);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 1.0, 0.11);
}
