/*
 * Converts generated recordings in a temporary drive and compares the results byte by byte or
 * sample by sample. TonforgeConverter turns a recording into a 16-bit mono WAV at a chosen rate,
 * and Sonahead::AddHdr puts a mu-law header in front of raw sound without converting it. The
 * outputs are checked against computed lengths and headers, and many also through an independent
 * probe. The failure tests look at the result code and then at the folders, since a refused call
 * must neither leave a file nor change one that was there.
 */
#include "platform/media/sonahead.h"
#include "platform/media/tonforge_converter.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include "media_probe.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

using namespace velmora;
using velmora::test::ProbeAudio;
using velmora::test::ReadAll;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;
using velmora::test::WriteSineWav;

namespace {

struct RateCase {
    const char* text;
    int hz;
};
// The text is a short form, not thousands of hertz: "11" is 11025, "22" is 22050 and "44" is
// 44100.
const RateCase kRates[] = {{"8", 8000},   {"11", 11025}, {"12", 12000},
                           {"16", 16000}, {"22", 22050}, {"44", 44100}};

qint64 AtRate(qint64 samples, int from, int to) {
    // Rounds to the nearest sample, halves up: 72000 samples from 48000 to 11025 Hz are 16537.5,
    // which gives 16538. The product needs 64 bits, as 72000 * 44100 is already past the int
    // range.
    return (samples * to + from / 2) / from;
}

// The fields of a 16-bit PCM WAV header as the converter writes it.
void ExpectPcmMonoHeader(const QByteArray& wav, int rate, qint64 samples) {
    // The fields below are read at fixed offsets, so a shorter file must end the check here.
    ASSERT_GE(wav.size(), 44);
    const auto* d = reinterpret_cast<const uchar*>(wav.constData());
    EXPECT_EQ(wav.left(4), "RIFF");
    // RIFF counts what follows its first 8 bytes: 36 bytes of header and the sound.
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 20), 1u); // PCM
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 22), 1u); // mono
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 24), quint32(rate));
    // Bytes per second: one channel of two bytes, so 22050 at 11025 Hz. The next field is the size
    // of one such frame.
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 28), quint32(rate * 2));
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 32), 2u);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 40), quint32(samples * 2));
    // Nothing follows the sound; two bytes per sample are always even, so no pad byte is needed.
    EXPECT_EQ(wav.size(), 44 + samples * 2);
}

// Nothing but the named files: no dot-temp file left behind.
QStringList AllEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

class TonforgeTest : public ::testing::Test {
  protected:
    QString In(const QString& name) const { return drive.Path("in/" + name); }
    QString Out(const QString& name) const { return drive.Path("out/" + name); }
    // The converter does not create the target's folder; it reports one that is missing as
    // unwritable.
    void SetUp() override { QDir().mkpath(drive.Path("out")); }
    TempDrive drive;
};

} // namespace

TEST(TonforgeRate, SettingTextPicksTheConverter) {
    for (const auto& r : kRates) {
        EXPECT_EQ(TonforgeRateHz(r.text), r.hz) << r.text;
        ASSERT_TRUE(TonforgeConverter::ForRate(r.text).has_value());
        EXPECT_EQ(TonforgeConverter::ForRate(r.text)->RateHz(), r.hz);
    }
    // The text has to match exactly: no spaces, no unit, no rate in hertz. 0 is the answer for no
    // such rate.
    for (const char* bad : {"", "0", "9", " 8", "8 ", "44k", "8000", "48"}) {
        EXPECT_EQ(TonforgeRateHz(bad), 0) << bad;
        EXPECT_FALSE(TonforgeConverter::ForRate(bad).has_value()) << bad;
    }
}

// A stereo 48 kHz WAV becomes mono at each rate with exactly the input's
// length at that rate.
TEST_F(TonforgeTest, WavAtAllSixRatesHasExactSampleCounts) {
    // Counted per channel, so the stereo input does not double it. The six outputs run from 12000
    // samples at 8 kHz to 66150 at 44.1 kHz.
    const qint64 inSamples = 72000; // 1.5 s at 48 kHz
    WriteSineWav(In("tone.wav"), 48000, 1500, 2);
    for (const auto& r : kRates) {
        SCOPED_TRACE(r.text);
        const QString target = Out(QStringLiteral("tone%1.wav").arg(r.text));
        ASSERT_EQ(TonforgeConverter(r.hz).WriteFile(In("tone.wav"), target), kTonforgeOk);
        const qint64 expected = AtRate(inSamples, 48000, r.hz);
        ExpectPcmMonoHeader(ReadAll(target), r.hz, expected);
        const auto probed = ProbeAudio(target);
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(probed.codec, "pcm_s16le");
        EXPECT_EQ(probed.sampleRate, r.hz);
        EXPECT_EQ(probed.channels, 1);
        EXPECT_EQ(probed.samples, expected);
        // A 0.5 sine keeps its level through the down-mix and resampling.
        EXPECT_NEAR(probed.rms, 0.5 / std::sqrt(2.0), 0.02);
    }
    // One file per rate, and no temporary one beside them.
    EXPECT_EQ(AllEntries(drive.Path("out")).size(), 6);
}

TEST_F(TonforgeTest, Mp3AtAllSixRatesHasExactSampleCounts) {
    // 44877 samples: 38 MP3 frames of 1152 and 1101 samples over, so a converter that kept whole
    // frames would miss the length.
    const qint64 encoded = 44100 + 777; // not a whole number of MP3 frames
    QDir().mkpath(drive.Path("in"));
    ASSERT_TRUE(velmora::test::WriteSineMp3(In("memo.mp3"), 44100, encoded))
        << "libavcodec has no LAME encoder";
    velmora::test::MakeOld(In("memo.mp3"));
    const auto source = ProbeAudio(In("memo.mp3"));
    ASSERT_TRUE(source.ok);
    ASSERT_EQ(source.codec, "mp3float");
    // The decoder drops the encoder's delay and padding (gapless header).
    EXPECT_NEAR(double(source.samples), double(encoded), 1152.0);
    for (const auto& r : kRates) {
        SCOPED_TRACE(r.text);
        const QString target = Out(QStringLiteral("memo%1.wav").arg(r.text));
        ASSERT_EQ(TonforgeConverter(r.hz).WriteFile(In("memo.mp3"), target), kTonforgeOk);
        // Worked out from what the decoder really gives, not from the encoded count, because the
        // two may differ by up to a frame.
        const qint64 expected = AtRate(source.samples, 44100, r.hz);
        ExpectPcmMonoHeader(ReadAll(target), r.hz, expected);
        const auto probed = ProbeAudio(target);
        EXPECT_EQ(probed.samples, expected);
        EXPECT_NEAR(probed.rms, 0.5 / std::sqrt(2.0), 0.03);
    }
}

TEST_F(TonforgeTest, RejectedRecordingsLeaveNoOutput) {
    // Garbage under the DSS extension; a DS2 file in any letter case, even one
    // that holds sound FFmpeg could read.
    QByteArray garbage;
    // A fixed seed gives the same noise in each run. The unsigned product wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat quickly.
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage.append(char(x >> 24));
    }
    WriteOldFile(In("Noise.dss"), garbage);
    WriteOldFile(In("Text.DSS"), QByteArray("not a recording\r\n").repeated(200));
    WriteOldFile(In("Empty.dss"), QByteArray());
    // Proper WAV sound under a DS2 name: the refusal goes by the extension, in whatever case,
    // before the content counts.
    WriteSineWav(In("Memo.dS2"), 8000, 200);
    WriteSineWav(In("Memo2.DS2"), 8000, 200);

    const TonforgeConverter c(16000);
    const struct {
        const char* name;
        int result;
    } cases[] = {{"Noise.dss", -1},
                 {"Text.DSS", -1},
                 {"Empty.dss", -1},
                 {"Memo.dS2", kTonforgeUnsupportedFormat},
                 {"Memo2.DS2", kTonforgeUnsupportedFormat},
                 {"missing.dss", kTonforgeSourceUnreadable}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const int r = c.WriteFile(In(k.name), Out("x.wav"));
        // A negative entry asks for some failure without saying which; the others must match
        // exactly.
        if (k.result < 0)
            EXPECT_NE(r, kTonforgeOk);
        else
            EXPECT_EQ(r, k.result);
    }
    EXPECT_TRUE(AllEntries(drive.Path("out")).isEmpty());
    // The five files written above; missing.dss must not have come into being.
    EXPECT_EQ(AllEntries(drive.Path("in")).size(), 5); // sources untouched
}

TEST_F(TonforgeTest, NeverReplacesAnExistingFile) {
    WriteSineWav(In("a.wav"), 8000, 100);
    // Differs from the target below only in letter case. Even where the file system would take
    // both names, the converter must treat this as the same file and refuse.
    WriteOldFile(Out("A.WAV"), "dictation");
    EXPECT_EQ(TonforgeConverter(8000).WriteFile(In("a.wav"), Out("a.wav")), kTonforgeTargetExists);
    EXPECT_EQ(ReadAll(Out("A.WAV")), "dictation");
    // The refused conversion left no second spelling and no temporary file.
    EXPECT_EQ(AllEntries(drive.Path("out")), QStringList{"A.WAV"});
    // A folder that does not exist cannot take the output.
    EXPECT_EQ(TonforgeConverter(8000).WriteFile(In("a.wav"), drive.Path("nowhere/a.wav")),
              kTonforgeTargetUnwritable);
}

// ---------------------------------------------------------------------------

TEST_F(TonforgeTest, AddHdrWritesAMuLawHeaderInFrontOfTheSound) {
    // 8001 bytes: an odd body, which RIFF pads to an even size.
    QByteArray body;
    // The bytes wrap at 256, and as 7 is odd, all 256 values turn up: a body changed on the way
    // for certain values would be noticed.
    for (int i = 0; i < 8001; ++i)
        body.append(char(i * 7));
    WriteOldFile(In("memo.eu2"), body);
    ASSERT_EQ(Sonahead::AddHdr(In("memo.eu2"), Out("memo.wav")), kSonaheadOk);

    const QByteArray wav = ReadAll(Out("memo.wav"));
    // Numbers are little-endian: 741f0000 is 0x1f74, or 8052. That is the whole file of 8060 bytes
    // (58 of header, 8001 of sound, 1 of padding) less the first 8. The pad byte counts in the
    // RIFF size but not in the data size, which stays 411f0000, or 8001.
    const QByteArray header = QByteArray::fromHex("52494646"
                                                  "741f0000"
                                                  "57415645" // RIFF, 8052, WAVE
                                                  "666d7420"
                                                  "12000000" // "fmt ", 18
                                                  "0700"
                                                  "0100"
                                                  "401f0000"
                                                  "401f0000"
                                                  "0100"
                                                  "0800"
                                                  "0000" // mu-law, mono, 8000, 8000, 1, 8, 0
                                                  "66616374"
                                                  "04000000"
                                                  "411f0000" // fact: 8001 samples
                                                  "64617461"
                                                  "411f0000"); // data: 8001 bytes
    ASSERT_EQ(header.size(), 58);
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(wav.left(58).toHex(), header.toHex());
    EXPECT_EQ(wav.mid(58, 8001), body);
    EXPECT_EQ(wav.size(), 58 + 8001 + 1);
    EXPECT_EQ(wav.back(), '\0');

    const auto probed = ProbeAudio(Out("memo.wav"));
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.codec, "pcm_mulaw");
    EXPECT_EQ(probed.sampleRate, 8000);
    EXPECT_EQ(probed.channels, 1);
    // One byte is one sample in mu-law; 8002 here would mean that the pad byte was taken for
    // sound.
    EXPECT_EQ(probed.samples, 8001);          // 1.000125 s of sound
    EXPECT_EQ(ReadAll(In("memo.eu2")), body); // the caller deletes the source
}

TEST_F(TonforgeTest, AddHdrResults) {
    WriteOldFile(In("empty.eu2"), QByteArray());
    WriteOldFile(In("a.eu2"), QByteArray(100, char(0xFF)));
    WriteOldFile(Out("Taken.WAV"), "dictation");

    // An empty source has a result of its own, yet the output is written: the 58 header bytes and
    // nothing more.
    EXPECT_EQ(Sonahead::AddHdr(In("empty.eu2"), Out("empty.wav")), kSonaheadEmptyBody);
    EXPECT_EQ(ReadAll(Out("empty.wav")).size(), 58);
    EXPECT_EQ(Sonahead::AddHdr(In("missing.eu2"), Out("m.wav")), kSonaheadSourceUnreadable);
    // Here too a name that differs only in case counts as taken, and the file keeps its content.
    EXPECT_EQ(Sonahead::AddHdr(In("a.eu2"), Out("taken.wav")), kSonaheadTargetExists);
    EXPECT_EQ(ReadAll(Out("Taken.WAV")), "dictation");
    EXPECT_EQ(Sonahead::AddHdr(In("a.eu2"), drive.Path("nowhere/a.wav")),
              kSonaheadTargetUnwritable);
    // Of the five calls, just the one with the empty source left a file. The list is sorted by
    // character code, so the capital T comes before the small e.
    EXPECT_EQ(AllEntries(drive.Path("out")), (QStringList{"Taken.WAV", "empty.wav"}));
}
