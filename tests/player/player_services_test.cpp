// The audio prompts through the program's two players: what a prompt does
// to the dictation, which prompts are cut to their stretch, and that the
// dictation's loudness is its own.
#include "player/player_services.h"

#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/media/media_fixture.h"
#include "platform/media/prompt_player.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

// Only the sound goes to the named file, where a test can count its frames or measure its
// loudness; the picture stays on the null output.
MediaOutputs PcmOutputs(const QString& file) {
    MediaOutputs o = NullOutputs();
    o.audio = QStringLiteral("pcm");
    o.audioFile = file;
    return o;
}

// The two players on outputs of their own, so that each can be captured.
class SeparateOutputsPlayer : public PlayerServices {
  public:
    // The base class takes the dictation's outputs. Those for the prompts are kept here until
    // OpenPlayerEngine builds the second player.
    SeparateOutputsPlayer(const QString& programFolder, const RunState& state,
                          const GeneralSettings& settings, MoviePlayer*& slot,
                          MediaOutputs dictation, MediaOutputs prompts)
        : PlayerServices(programFolder, state, settings, slot, std::move(dictation)),
          promptOutputs_(std::move(prompts)) {}
    // Builds each player on its own outputs, then publishes the dictation player through the slot.
    // The slot gets a plain pointer; ownership stays with player_, so the pointer is good only as
    // long as this object keeps that player.
    void OpenPlayerEngine() override {
        player_ = std::make_unique<MoviePlayer>(outputs_);
        prompts_ = std::make_unique<PromptPlayer>(promptOutputs_);
        playerSlot_ = player_.get();
    }

  private:
    MediaOutputs promptOutputs_;
};

// Holds the state and settings that the services take by reference. A test can therefore change
// the prompt switch or the volume after Started() and the next PlayPrompt works with the new
// value.
class PlayPromptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        programFolder = drive.ProgramFolder();
        state.AudioPromptsOn = true;
        settings.PromptVolume = QStringLiteral("100");
    }
    // A prompt file of the given length in the program's Prompts folder.
    void MakePrompt(const QString& name, int ms) {
        // Prompt files have 11025 frames per second, which is the factor the length test uses to
        // turn seconds into frames.
        WriteSineWav(programFolder + "/Prompts/" + name + ".wav", 11025, ms);
    }
    // Construction alone opens no player. OpenPlayerEngine has to run before a test uses Player()
    // or Prompts(), so the object is handed out only after that call.
    std::unique_ptr<PlayerServices> Started(MediaOutputs dictation, MediaOutputs prompts) {
        auto p = std::make_unique<SeparateOutputsPlayer>(programFolder, state, settings, slot,
                                                         std::move(dictation), std::move(prompts));
        p->OpenPlayerEngine();
        return p;
    }
    // How many frames of a prompt sounded, captured through the file output.
    size_t SoundedFrames(const QString& name) {
        // The counter gives each capture a file of its own, such as prompt1.wav and then
        // prompt2.wav, so a failed capture can't be hidden by the sound of an earlier one.
        const QString out = drive.Path(QStringLiteral("prompt%1.wav").arg(++captures));
        {
            // The inner block destroys the players before the file is read, so the output has been
            // closed and the frame count is final.
            auto player = Started(NullOutputs(), PcmOutputs(out));
            // The spy is connected before the prompt starts, so even a very short prompt can't
            // finish unseen.
            QSignalSpy finished(player->Prompts(), &PromptPlayer::Finished);
            player->PlayPrompt(name);
            EXPECT_TRUE(player->Prompts()->IsSounding()) << name.toStdString();
            EXPECT_TRUE(finished.wait(5000)) << name.toStdString();
        }
        // A capture that can't be read counts as zero frames, which fails the caller's length
        // check instead of ending the program.
        return ReadPcmWav(out).value_or(PcmSamples()).Frames();
    }

    TempDrive drive;
    QString programFolder;
    RunState state;
    GeneralSettings settings;
    MoviePlayer* slot = nullptr;
    int captures = 0;
};

TEST_F(PlayPromptTest, OffLeavesThePlayingDictationAlone) {
    MakePrompt("Save", 300);
    WriteSineWav(drive.Path("dictation.wav"), 8000, 5000);
    auto player = Started(NullOutputs(), NullOutputs());
    ASSERT_TRUE(player->Player()->SetMediaFile(drive.Path("dictation.wav")));
    player->Player()->PlayMedia();
    state.AudioPromptsOn = false;
    // The volume differs from the player's 100 on purpose. Since the last check still finds 100, a
    // prompt that is switched off must not even apply its loudness.
    settings.PromptVolume = QStringLiteral("20");
    player->PlayPrompt("Save");
    EXPECT_TRUE(player->Player()->IsPlaying());
    EXPECT_FALSE(player->Prompts()->IsSounding());
    EXPECT_EQ(player->Prompts()->Volume(), 100);
}

TEST_F(PlayPromptTest, OnStopsTheDictationWhereItStands) {
    MakePrompt("Save", 300);
    WriteSineWav(drive.Path("dictation.wav"), 8000, 5000);
    auto player = Started(NullOutputs(), NullOutputs());
    MoviePlayer* dictation = player->Player();
    ASSERT_TRUE(dictation->SetMediaFile(drive.Path("dictation.wav")));
    dictation->PlayMedia();
    // Waiting until playback is past 200 ms makes the later position check meaningful: a dictation
    // that went back to its start would stand at 0 and fail it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dictation->MediaPositionMs() > 200; }, 5000));
    player->PlayPrompt("Save");
    EXPECT_FALSE(dictation->IsPlaying());
    EXPECT_GT(dictation->MediaPositionMs(), 200);
    EXPECT_EQ(dictation->MediaFile(), drive.Path("dictation.wav"));
    EXPECT_TRUE(player->Prompts()->IsSounding());

    // A prompt without a file is silent and still stops the dictation.
    dictation->PlayMedia();
    player->PlayPrompt("NoSuchPrompt");
    EXPECT_FALSE(dictation->IsPlaying());
    EXPECT_FALSE(player->Prompts()->IsSounding());
}

// The cut goes by the exact name, case included, so forwardtone sounds in full although
// ForwardTone is cut. ForwardEnd shows that a shared beginning of the name is not enough.
TEST_F(PlayPromptTest, OnlyTheTwoTonePromptsAreCutToTheirStretch) {
    for (const char* name : {"ForwardTone", "RewindTone", "forwardtone", "ForwardEnd"})
        MakePrompt(QString::fromLatin1(name), 600);
    const struct {
        const char* name;
        double seconds;
    } cases[] = {
        {"ForwardTone", 0.1}, {"RewindTone", 0.1}, {"forwardtone", 0.6}, {"ForwardEnd", 0.6}};
    // The files last 600 ms. A cut tone gives about 1102 frames (11025 times 0.1) and a full one
    // 6615. The tolerance of 12 frames is about one millisecond.
    for (const auto& c : cases)
        EXPECT_NEAR(double(SoundedFrames(QString::fromLatin1(c.name))), 11025 * c.seconds, 12)
            << c.name;
}

TEST_F(PlayPromptTest, SecondPromptCutsTheFirst) {
    MakePrompt("Intro", 3000);
    MakePrompt("Save", 100);
    auto player = Started(NullOutputs(), NullOutputs());
    QSignalSpy finished(player->Prompts(), &PromptPlayer::Finished);
    player->PlayPrompt("Intro");
    player->PlayPrompt("Save");
    // The first prompt lasts 3000 ms and no event loop runs between the two calls, so this one
    // signal can only come from the second prompt cutting the first, and it must arrive within
    // that call.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(player->Prompts()->IsSounding());
}

TEST_F(PlayPromptTest, PromptVolumeIsThePromptPlayersOwn) {
    MakePrompt("Save", 100);
    const QString source = drive.Path("dictation.wav");
    // The amplitude of 0.5 is the starting point of the loudness expected at the end of the test.
    WriteSineWav(source, 8000, 400, 1, 440.0, 0.5);
    const QString out = drive.Path("dictation-out.wav");
    {
        auto player = Started(PcmOutputs(out), NullOutputs());
        MoviePlayer* dictation = player->Player();
        ASSERT_TRUE(dictation->SetMediaVolume(-1000));
        // Outside 0 to 100 the prompt player keeps its loudness; halves
        // round to the even number.
        const struct {
            const char* volume;
            int applied;
        } volumes[] = {{"0", 0},    {"33", 33}, {"100.5", 100}, {"101", 100},
                       {"-1", 100}, {"", 0},    {"2.5", 2}};
        // The order of the rows matters, because a rejected value shows what the row before it
        // left. 101 and -1 find 100 only since 100.5 was rounded to 100 just before. An empty text
        // counts as 0, and 2.5 goes to 2.
        for (const auto& v : volumes) {
            settings.PromptVolume = QString::fromLatin1(v.volume);
            player->PlayPrompt("Save");
            EXPECT_EQ(player->Prompts()->Volume(), v.applied) << v.volume;
        }
        // The prompt player is left silent before the dictation is recorded, so a volume shared by
        // the two players would make the captured dictation silent too.
        settings.PromptVolume = QStringLiteral("0");
        player->PlayPrompt("Save");
        EXPECT_EQ(dictation->MediaVolume(), -1000);
        // The file output writes the whole recording once it is open.
        ASSERT_TRUE(dictation->SetMediaFile(source));
        QSignalSpy completed(dictation, &MoviePlayer::OnCompleted);
        dictation->PlayMedia();
        ASSERT_TRUE(completed.wait(5000));
    }
    // The block above has ended and destroyed the players, so the captured file is complete when
    // it is read.
    const auto pcm = ReadPcmWav(out);
    ASSERT_TRUE(pcm.has_value());
    const double rms = Rms(pcm->channels.at(0), 400);
    // A sine of amplitude 0.5 has an RMS of 0.354. The volume is in hundredths of a decibel, so
    // -1000 is -10 dB, a factor of 0.316, and the expected value is about 0.112.
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0) * std::pow(10.0, -1000 / 2000.0), 0.02);
}

} // namespace
} // namespace velmora::test
