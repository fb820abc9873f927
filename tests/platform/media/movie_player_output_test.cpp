// What the player actually sends to the speakers, captured through mpv's
// file output: volume, balance, pitch at other rates, and exact seeks.
#include "platform/media/movie_player.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "media_fixture.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

using velmora::MediaOutputs;
using velmora::MoviePlayer;
using namespace velmora::test;

namespace {

class PlayerOutputTest : public ::testing::Test {
  protected:
    // Lets `setup` adjust a player writing to a fresh WAV, opens `source`
    // in it, plays to the end and returns what was written.
    PcmSamples Capture(const QString& source, const std::function<void(MoviePlayer&)>& setup) {
        const QString out = drive_.Path(QStringLiteral("out%1.wav").arg(++captures_));
        {
            MediaOutputs o;
            o.audio = QStringLiteral("pcm");
            o.video = QStringLiteral("null");
            o.audioFile = out;
            MoviePlayer player(o);
            // The file output is untimed and takes no pause: it writes the
            // whole file as soon as it opens, so adjust the player first.
            setup(player);
            EXPECT_TRUE(player.SetMediaFile(source));
            QSignalSpy completed(&player, &MoviePlayer::OnCompleted);
            player.PlayMedia();
            EXPECT_TRUE(completed.wait(5000));
        } // the file output is finished when the player shuts down
        const auto pcm = ReadPcmWav(out);
        EXPECT_TRUE(pcm.has_value());
        return pcm.value_or(PcmSamples());
    }
    static double Left(const PcmSamples& p) { return Rms(p.channels.at(0), 400); }
    static double Right(const PcmSamples& p) { return Rms(p.channels.back(), 400); }

    TempDrive drive_;
    int captures_ = 0;
};

TEST_F(PlayerOutputTest, VolumeIsAttenuationInHundredthsOfADecibel) {
    const QString f = drive_.Path("tone.wav");
    WriteSineWav(f, 8000, 400, 1, 440.0, 0.5);
    const double full = Left(Capture(f, [](MoviePlayer& p) { ASSERT_TRUE(p.SetMediaVolume(0)); }));
    ASSERT_NEAR(full, 0.5 / std::sqrt(2.0), 0.02);
    const int levels[] = {-250, -1000, -2000};
    for (int level : levels) {
        const double rms =
            Left(Capture(f, [&](MoviePlayer& p) { ASSERT_TRUE(p.SetMediaVolume(level)); }));
        EXPECT_NEAR(rms / full, std::pow(10.0, level / 2000.0), 0.01) << level;
    }
}

TEST_F(PlayerOutputTest, VolumeOutsideItsRangeChangesNothing) {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    MoviePlayer player(o);
    ASSERT_TRUE(player.SetMediaVolume(-750));
    EXPECT_FALSE(player.SetMediaVolume(1));
    EXPECT_FALSE(player.SetMediaVolume(-10001));
    EXPECT_EQ(player.MediaVolume(), -750);
    EXPECT_FALSE(player.SetMediaBalance(10001));
    EXPECT_FALSE(player.SetMediaBalance(-10001));
    EXPECT_EQ(player.MediaBalance(), 0);
}

TEST_F(PlayerOutputTest, BalanceQuietensTheOtherSide) {
    const QString mono = drive_.Path("mono.wav");
    WriteSineWav(mono, 8000, 400, 1);
    const QString stereo = drive_.Path("stereo.wav");
    WriteSineWav(stereo, 8000, 400, 2);
    const struct {
        int balance;
        double left, right; // gains relative to the centre
    } cases[] = {
        {0, 1, 1}, {2000, 0.1, 1}, {-2000, 1, 0.1}, {-600, 1, 0.5012}, {10000, 0, 1},
    };
    for (const QString& source : {mono, stereo}) {
        const PcmSamples centre = Capture(source, [](MoviePlayer&) {});
        const double ref = Left(centre);
        ASSERT_GT(ref, 0.1);
        for (const auto& c : cases) {
            const PcmSamples out =
                Capture(source, [&](MoviePlayer& p) { ASSERT_TRUE(p.SetMediaBalance(c.balance)); });
            EXPECT_NEAR(Left(out) / ref, c.left, 0.01) << c.balance << " " << source.toStdString();
            EXPECT_NEAR(Right(out) / ref, c.right, 0.01)
                << c.balance << " " << source.toStdString();
        }
    }
}

// Frequency of the loudest stretch by counting rising zero crossings.
double Frequency(const std::vector<double>& s, int rate) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = 401; i + 400 < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    return crossings > 1 ? (crossings - 1) * double(rate) / double(last - first) : 0;
}

TEST_F(PlayerOutputTest, RateChangesSpeedButNotPitch) {
    const QString f = drive_.Path("tone.wav");
    WriteSineWav(f, 8000, 1500, 1, 440.0, 0.5);
    const double rates[] = {0.5, 1.5};
    for (double rate : rates) {
        const PcmSamples out =
            Capture(f, [&](MoviePlayer& p) { ASSERT_TRUE(p.SetMediaRate(rate)); });
        ASSERT_GT(out.sampleRate, 0);
        const double seconds = double(out.Frames()) / out.sampleRate;
        EXPECT_NEAR(seconds, 1.5 / rate, 0.06) << rate;
        EXPECT_NEAR(Frequency(out.channels[0], out.sampleRate), 440.0, 440.0 * 0.02) << rate;
    }
}

} // namespace
