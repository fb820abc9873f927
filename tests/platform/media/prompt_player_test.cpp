/*
 * Plays short generated tones through PromptPlayer and checks how long, how loud and how often
 * they sound. Where the sound itself matters, mpv's pcm output writes it to a WAV that is read
 * back and measured; elsewhere the null outputs do. IsSounding tells the state right after a call,
 * while the Finished signal marks the end of a prompt, whether it ran out, was stopped or was cut
 * off by the next one.
 */
#include "platform/media/prompt_player.h"

#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "media_fixture.h"
#include "platform/media/movie_player.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

using velmora::MediaOutputs;
using velmora::MoviePlayer;
using velmora::PromptPlayer;
using namespace velmora::test;

namespace {

MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

class PromptPlayerTest : public ::testing::Test {
  protected:
    // Plays through a prompt player writing to a WAV and returns the output.
    PcmSamples Capture(const std::function<void(PromptPlayer&)>& play) {
        // Numbered per capture (out1.wav, out2.wav), so a test can take several without
        // overwriting one.
        const QString out = drive_.Path(QStringLiteral("out%1.wav").arg(++captures_));
        {
            MediaOutputs o = NullOutputs();
            o.audio = QStringLiteral("pcm");
            o.audioFile = out;
            // Lives in this inner block so that the player is gone, and its output file closed,
            // before the WAV is read.
            PromptPlayer prompts(o);
            EXPECT_TRUE(prompts.IsReady());
            QSignalSpy finished(&prompts, &PromptPlayer::Finished);
            play(prompts);
            EXPECT_TRUE(prompts.IsSounding());
            // The spy's wait runs the event loop that brings the end of the prompt.
            EXPECT_TRUE(finished.wait(5000));
            EXPECT_FALSE(prompts.IsSounding());
        }
        return ReadPcmWav(out).value_or(PcmSamples());
    }
    TempDrive drive_;
    int captures_ = 0;
};

TEST_F(PromptPlayerTest, PlaysAWholeFileOnceOrOnlyTheAskedStretch) {
    const QString tone = drive_.Path("Prompts/ForwardTone.wav");
    WriteSineWav(tone, 11025, 600);
    const PcmSamples whole = Capture([&](PromptPlayer& p) { p.Play(tone); });
    ASSERT_EQ(whole.sampleRate, 11025);
    EXPECT_NEAR(double(whole.Frames()), 11025 * 0.6, 2);
    // The two numbers are start and end in milliseconds: 100 to 200 is 0.1 s, about 1102 frames at
    // 11025 Hz. Were 200 a length, there would be about 2205. The margin of 12 frames is roughly
    // one millisecond.
    const PcmSamples stretch = Capture([&](PromptPlayer& p) { p.Play(tone, 100, 200); });
    EXPECT_NEAR(double(stretch.Frames()), 11025 * 0.1, 12);
}

TEST_F(PromptPlayerTest, HasAVolumeOfItsOwn) {
    const QString tone = drive_.Path("tone.wav");
    WriteSineWav(tone, 8000, 300);
    const double full = Rms(Capture([&](PromptPlayer& p) { p.Play(tone); }).channels.at(0));
    // Makes sure there was sound at all before it serves as the divisor below.
    ASSERT_GT(full, 0.3);
    MoviePlayer dictation(NullOutputs());
    // Turned down before the second capture: a volume shared between the two players would show in
    // the ratio or in the last check on dictation.
    ASSERT_TRUE(dictation.SetMediaVolume(-2000));
    const double half = Rms(Capture([&](PromptPlayer& p) {
                                ASSERT_TRUE(p.SetVolume(50));
                                p.Play(tone);
                            }).channels.at(0));
    // A percentage on a loudness scale: half way is an eighth of the gain.
    EXPECT_NEAR(half / full, 0.125, 0.01);
    EXPECT_EQ(dictation.MediaVolume(), -2000);

    PromptPlayer prompts(NullOutputs());
    ASSERT_TRUE(prompts.SetVolume(30));
    // Outside 0 to 100 the call is refused and the earlier 30 stays; 0 itself is accepted.
    EXPECT_FALSE(prompts.SetVolume(101));
    EXPECT_FALSE(prompts.SetVolume(-1));
    EXPECT_EQ(prompts.Volume(), 30);
    ASSERT_TRUE(prompts.SetVolume(0));
}

TEST_F(PromptPlayerTest, NextPromptCutsOffTheOneSounding) {
    const QString longer = drive_.Path("long.wav");
    WriteSineWav(longer, 8000, 3000);
    const QString shorter = drive_.Path("short.wav");
    WriteSineWav(shorter, 8000, 100);
    PromptPlayer prompts(NullOutputs());
    QSignalSpy finished(&prompts, &PromptPlayer::Finished);
    prompts.Play(longer);
    EXPECT_TRUE(prompts.IsSounding());
    prompts.Play(shorter);
    // No event loop has run since the first Play, so Finished for the cut-off prompt came from
    // within the second Play.
    EXPECT_EQ(finished.count(), 1); // the first, cut off
    EXPECT_TRUE(prompts.IsSounding());
    // Two seconds are less than the 3000 ms of the first file, so this end can only be that of the
    // 100 ms one.
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(prompts.IsSounding());

    prompts.Play(longer);
    // Stop also raises Finished before it returns, which makes the third.
    prompts.Stop();
    EXPECT_FALSE(prompts.IsSounding());
    EXPECT_EQ(finished.count(), 3);
}

TEST_F(PromptPlayerTest, DestroyedWhileSoundingLeavesNothingBehind) {
    const QString longer = drive_.Path("long.wav");
    WriteSineWav(longer, 8000, 3000);
    int finished = 0;
    auto prompts = std::make_unique<PromptPlayer>(NullOutputs());
    // Destruction is not an end of the prompt: the count must stay 0, both during reset() and in
    // the wait after it.
    QObject::connect(prompts.get(), &PromptPlayer::Finished, [&] { ++finished; });
    prompts->Play(longer);
    ASSERT_TRUE(prompts->IsSounding());
    prompts.reset();
    QTest::qWait(150); // anything still queued for the player would run here
    EXPECT_EQ(finished, 0);
}

TEST_F(PromptPlayerTest, MissingPromptIsSilent) {
    PromptPlayer prompts(NullOutputs());
    QSignalSpy finished(&prompts, &PromptPlayer::Finished);
    // A file that is not there is known at once, without the event loop; the broken one below may
    // count as sounding until mpv gives up on it.
    prompts.Play(drive_.Path("Prompts/NoSuchPrompt.wav"));
    EXPECT_FALSE(prompts.IsSounding());
    const QString text = drive_.Path("Prompts/Broken.wav");
    WriteOldFile(text, "not a recording");
    prompts.Play(text);
    // A loaded machine can take seconds to give up on the file.
    ASSERT_TRUE(prompts.IsSounding() == false || finished.wait(30000));
    EXPECT_FALSE(prompts.IsSounding());
}

} // namespace
