// Winding and skipping with a hand-driven timer and the real player on null
// outputs.
#include "player/winding.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/media/movie_player.h"
#include "settings/run_state.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// Winds and skips through a real recording while the test itself plays the timer. The hooks in
// WindRig turn what Winding asks of the timer, slider, label and prompts into plain fields, and
// Tick stands for one timeout. A test sets PlayPosition and the options first, then calls
// WindForward or WindRewind, which makes the first step itself, and Tick for the steps after it.
// PlayPosition counts seconds, the player's position and CurrentLengthMs milliseconds.
MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

// A 60 s dictation, increment 3 s, open in the real player.
struct WindRig {
    // Declared first and so destroyed last, after the player that has the file open.
    TempDrive drive;
    RunState state;
    std::unique_ptr<MoviePlayer> owned;
    MoviePlayer* player = nullptr;
    bool timerOn = false;
    int interval = 0;
    // Starts at a value no step gives, so a slider that was not set cannot pass for one set to 0.
    int slider = -1;
    QString label;
    std::vector<QString> prompts;
    // A count, so that enabling Complete twice would show.
    int completeEnabled = 0;
    double increment = 3;
    bool accelerate = false;
    bool beep = true;
    // Declared last and so destroyed first, while the state, the player and the fields its hooks
    // use still exist.
    std::unique_ptr<Winding> winding;

    explicit WindRig(int lengthMs = 60000) {
        const QString path = drive.Path("dictation.wav");
        WriteSineWav(path, 8000, lengthMs);
        owned = std::make_unique<MoviePlayer>(NullOutputs());
        player = owned.get();
        // The player gives seconds. Taking the length from it, not from lengthMs, lets the end of
        // the wind agree with the opened file; hence the small tolerances around 60 in the tests.
        if (player->SetMediaFile(path)) state.CurrentLengthMs = player->MediaDuration() * 1000.0;
        WindingHooks h;
        h.stopSnippetTimer = [] {};
        h.startTimer = [this](int ms) {
            interval = ms;
            timerOn = true;
        };
        h.stopTimer = [this] { timerOn = false; };
        h.timerInterval = [this] { return interval; };
        h.setSlider = [this](int v) { slider = v; };
        h.setPositionLabel = [this](const QString& t) { label = t; };
        h.lengthCaption = [] { return QStringLiteral("00:01:00"); };
        h.playPrompt = [this](const QString& name) { prompts.push_back(name); };
        h.enableComplete = [this] { ++completeEnabled; };
        h.restoreMinimised = [] {};
        // These three read the fields when they are called, so a test can change the increment,
        // acceleration or beep after the rig is built.
        h.windIncrement = [this] { return increment; };
        h.accelerate = [this] { return accelerate; };
        h.beepWhileWinding = [this] { return beep; };
        winding = std::make_unique<Winding>(state, player, std::move(h));
    }
    void Tick() {
        // A stopped timer does not fire, so a tick without one is an error in the test. The
        // assertion leaves just this method, and the wind is then not stepped.
        ASSERT_TRUE(timerOn);
        winding->tmrRewindForward_Timer();
    }
};

TEST(WindingTest, ForwardStepsByTheIncrement) {
    WindRig rig;
    ASSERT_NEAR(rig.state.CurrentLengthMs, 60000, 50);
    rig.state.PlayPosition = 10;
    // The first step comes at once, 10 to 13, and starts the timer; the two ticks then give 16 and
    // 19. That makes three steps and three tones.
    rig.winding->WindForward();
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 13);
    EXPECT_EQ(rig.interval, 1500);
    for (const double expected : {16.0, 19.0}) {
        rig.Tick();
        EXPECT_DOUBLE_EQ(rig.state.PlayPosition, expected);
        EXPECT_EQ(rig.slider, static_cast<int>(expected));
        EXPECT_EQ(rig.interval, 1500);
    }
    EXPECT_EQ(rig.label, QStringLiteral("00:00:19"));
    EXPECT_EQ(rig.prompts, (std::vector<QString>{"ForwardTone", "ForwardTone", "ForwardTone"}));
    EXPECT_EQ(rig.state.WindDirection, QStringLiteral("Forward"));
}

TEST(WindingTest, ForwardNearTheEndStopsThereAndMayComplete) {
    for (const bool reviewOnly : {false, true}) {
        WindRig rig;
        rig.state.ReviewOnlyPlayback = reviewOnly;
        // 58 + 3 would pass the end, so the first step stops at 60 with the end prompt, and the
        // timer is not left running. Reaching the end enables Complete unless the file is for
        // review only.
        rig.state.PlayPosition = 58;
        rig.winding->WindForward();
        EXPECT_NEAR(rig.state.PlayPosition, 60, 0.05);
        EXPECT_EQ(rig.prompts, (std::vector<QString>{"ForwardEnd"}));
        EXPECT_EQ(rig.label, QStringLiteral("00:01:00"));
        EXPECT_EQ(rig.slider, 60);
        EXPECT_FALSE(rig.timerOn);
        EXPECT_EQ(rig.completeEnabled, reviewOnly ? 0 : 1);
    }
}

TEST(WindingTest, ATickPastTheEndEnablesCompleteOnlyWhenNotReviewOnly) {
    for (const bool reviewOnly : {false, true}) {
        WindRig rig;
        rig.state.ReviewOnlyPlayback = reviewOnly;
        // The first step goes to 58 and stays inside; the tick would reach 61, so here the timer's
        // path has to handle the end.
        rig.state.PlayPosition = 55;
        rig.winding->WindForward();
        rig.Tick();
        EXPECT_NEAR(rig.state.PlayPosition, 60, 0.05);
        EXPECT_FALSE(rig.timerOn);
        EXPECT_TRUE(rig.state.WindDirection.isEmpty());
        EXPECT_EQ(rig.completeEnabled, reviewOnly ? 0 : 1);
    }
}

TEST(WindingTest, RewindNearTheBeginningStopsAtZero) {
    WindRig rig;
    // 2 - 3 would be negative, so the position stops at 0.
    rig.state.PlayPosition = 2;
    rig.winding->WindRewind();
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 0);
    EXPECT_EQ(rig.prompts, (std::vector<QString>{"RewindEnd"}));
    EXPECT_EQ(rig.label, QStringLiteral("00:00:00"));
    EXPECT_EQ(rig.slider, 0);
    EXPECT_FALSE(rig.timerOn);
}

TEST(WindingTest, RewindLandingOnHundredSecondsEnablesNothing) {
    // With 150 seconds, the rewind from 103 lands on 100, well short of the end, so the number 100
    // itself must not count as finished.
    WindRig rig(150000);
    rig.state.PlayPosition = 103;
    rig.winding->WindRewind();
    EXPECT_EQ(rig.slider, 100);
    EXPECT_EQ(rig.completeEnabled, 0);
}

TEST(WindingTest, AccelerationScheduleAndSilentSteps) {
    WindRig rig;
    // With no increment the position stays at 30, so the wind cannot reach the end during the 22
    // ticks.
    rig.increment = 0;
    rig.accelerate = true;
    rig.state.PlayPosition = 30;
    rig.winding->WindForward();
    std::vector<int> intervals;
    for (int tick = 1; tick <= 22; ++tick) {
        rig.prompts.clear();
        // Read before the tick, because a tick sounds according to the pace it was waited for and
        // then sets the next one. Tick 18 sets 100 but followed 300, so it still has a tone.
        const int pace = rig.interval;
        rig.Tick();
        intervals.push_back(rig.interval);
        // The 19th tick and later follow a 100 ms pace: silent.
        EXPECT_EQ(rig.prompts.empty(), pace == 100) << "tick " << tick;
        EXPECT_EQ(rig.prompts.empty(), tick >= 19) << "tick " << tick;
    }
    // By tick: 1500 for 1 and 2, 750 for 3 to 6, 600 for 7 to 11, 300 for 12 to 17 and 100 from 18
    // on.
    const std::vector<int> expected = {1500, 1500, 750, 750, 750, 750, 600, 600, 600, 600, 600,
                                       300,  300,  300, 300, 300, 300, 100, 100, 100, 100, 100};
    EXPECT_EQ(intervals, expected);
}

TEST(WindingTest, WithoutAccelerationThePaceStays) {
    // The step count has no effect without acceleration, even well past the step where the pace
    // would have reached 100.
    for (int step = 0; step < 40; ++step)
        EXPECT_EQ(Winding::NextInterval(step, false), 1500);
}

TEST(WindingTest, SkipsGoToTheEndsAndForgetThePedalTimes) {
    WindRig rig;
    rig.state.PlayPosition = 20;
    // Set to something other than 0, so that the zeros below are the work of the skip.
    rig.state.LastPedalTime = rig.state.LastRightPedalTime = 99;
    // A wind is running when the skip comes, so the skip has to stop its timer as well as move.
    rig.winding->WindForward();
    rig.winding->SkipToEnd();
    EXPECT_NEAR(rig.state.PlayPosition, 60, 0.05);
    EXPECT_FALSE(rig.timerOn);
    EXPECT_EQ(rig.completeEnabled, 1);
    EXPECT_EQ(rig.state.LastPedalTime, 0);
    EXPECT_EQ(rig.state.LastRightPedalTime, 0);
    EXPECT_EQ(rig.prompts.back(), QStringLiteral("ForwardEnd"));
    rig.winding->SkipToBeginning();
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 0);
    EXPECT_EQ(rig.prompts.back(), QStringLiteral("RewindEnd"));
}

TEST(WindingTest, APlayerWithNothingOpenStopsTheWind) {
    WindRig rig;
    rig.state.PlayPosition = 10;
    rig.winding->WindForward();
    // An empty name closes the recording while the timer is still on, so the next tick finds
    // nothing to wind.
    rig.player->SetMediaFile(QString());
    rig.Tick();
    EXPECT_FALSE(rig.timerOn);
    EXPECT_TRUE(rig.state.WindDirection.isEmpty());
    // 13 comes from the first step; the tick stopped the wind without moving the position.
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 13);
}

TEST(WindingTest, SnippetsPlayFromTheNewPosition) {
    WindRig rig;
    // Without the tones, each step lets the recording itself be heard from its new place, and no
    // prompt is played.
    rig.beep = false;
    rig.state.PlayPosition = 10;
    rig.winding->WindForward();
    EXPECT_TRUE(rig.player->IsPlaying());
    EXPECT_TRUE(rig.prompts.empty());
    // Playback runs on between the step and this reading, so the position may be a little past 13
    // seconds.
    EXPECT_NEAR(rig.player->MediaPositionMs(), 13000, 300);
}

} // namespace
} // namespace velmora::test
