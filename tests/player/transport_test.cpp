// The pedal dispatcher on a stepped clock, and where Play starts and Stop
// leaves the dictation in the real player on null outputs.
#include "player/transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/clock.h"
#include "platform/media/movie_player.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// The monotonic clock moves only when told, so gaps are exact.
class SteppedClock : public Clock {
  public:
    // The wall clock stands still. Time passes in these tests only through Advance(), which moves
    // the monotonic value.
    QDateTime Now() const override { return QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59)); }
    qint64 MonotonicMs() const override { return ms_; }
    void Advance(qint64 ms) { ms_ += ms; }

  private:
    // The start is far from zero because a pedal time of 0 stands for no earlier press. Measured
    // from 0, the first press of a test is a million milliseconds late and can't look like a
    // double press.
    qint64 ms_ = 1'000'000;
};

// Runs the dispatcher without a player. Each action hook adds its name to calls, so a test
// compares the order of actions, and the skip and swap settings are given as the flag texts.
struct DispatchRig {
    RunState state;
    GeneralSettings settings;
    SteppedClock clock;
    std::vector<QString> calls;
    bool playEnabled = true;
    bool playFromPedalSeen = false;
    std::unique_ptr<PedalDispatcher> dispatcher;

    DispatchRig(const char* skip, const char* swap) {
        settings.SkipBegEndFlag = QLatin1String(skip);
        settings.SwapRewFwdPedalFlag = QLatin1String(swap);
        PedalDispatchHooks h;
        h.stopPlayback = [this] { calls.push_back("Stop"); };
        h.windForward = [this] { calls.push_back("WindForward"); };
        h.windRewind = [this] { calls.push_back("WindRewind"); };
        // The skip hooks clear both pedal times themselves. The test of a press after a skip
        // relies on this to get a plain wind again.
        h.skipToBeginning = [this] {
            calls.push_back("SkipToBeginning");
            state.LastPedalTime = state.LastRightPedalTime = 0;
        };
        h.skipToEnd = [this] {
            calls.push_back("SkipToEnd");
            state.LastPedalTime = state.LastRightPedalTime = 0;
        };
        h.pressPlay = [this] {
            calls.push_back("Play");
            // The flag has to be read while Play is being pressed, because it is off again by the
            // time the dispatcher returns.
            playFromPedalSeen = state.PlayFromPedal;
        };
        h.playEnabled = [this] { return playEnabled; };
        dispatcher = std::make_unique<PedalDispatcher>(state, settings, clock, std::move(h));
    }
    // The dispatcher reads the pedal from the state, so the state is set first. Pedal 0 is the
    // release.
    void Press(int pedal) {
        state.PedalState = pedal;
        dispatcher->HandleFootPedalState();
    }
};

struct DoublePressCase {
    const char* skip;
    const char* swap;
    int pedal;
    int gapMs;
    const char* first;
    const char* second;
};

// With swap on, pedal 1 winds forward and pedal 3 rewinds; with swap off they change places. A
// second press skips only if the gap is more than 100 and less than 500 ms, so 101 and 499 skip
// while 100 and 500 wind again. With skip off no gap does.
TEST(PedalDispatcherTest, SecondPressOfOneSidePedalByGap) {
    const DoublePressCase cases[] = {
        {"Y", "Y", 1, 300, "WindForward", "SkipToEnd"},
        {"Y", "Y", 3, 300, "WindRewind", "SkipToBeginning"},
        {"Y", "N", 1, 300, "WindRewind", "SkipToBeginning"},
        {"Y", "N", 3, 300, "WindForward", "SkipToEnd"},
        {"Y", "Y", 1, 100, "WindForward", "WindForward"},
        {"Y", "Y", 1, 500, "WindForward", "WindForward"},
        {"Y", "Y", 1, 600, "WindForward", "WindForward"},
        {"Y", "Y", 3, 100, "WindRewind", "WindRewind"},
        {"Y", "Y", 3, 500, "WindRewind", "WindRewind"},
        {"Y", "Y", 3, 600, "WindRewind", "WindRewind"},
        {"Y", "Y", 1, 101, "WindForward", "SkipToEnd"},
        {"Y", "Y", 1, 499, "WindForward", "SkipToEnd"},
        {"N", "Y", 1, 300, "WindForward", "WindForward"},
        {"N", "N", 3, 300, "WindForward", "WindForward"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.skip << c.swap << " pedal " << c.pedal << " gap " << c.gapMs);
        DispatchRig rig(c.skip, c.swap);
        rig.Press(c.pedal);
        // The release accounts for the Stop in the middle. The clock moves only after it, so the
        // time from the first press to the second is exactly the gap of the case.
        rig.Press(0);
        rig.clock.Advance(c.gapMs);
        rig.Press(c.pedal);
        // The exact count is asserted first because the next lines index the list.
        ASSERT_EQ(rig.calls.size(), 3u);
        EXPECT_EQ(rig.calls[0], c.first);
        EXPECT_EQ(rig.calls[1], "Stop");
        EXPECT_EQ(rig.calls[2], c.second);
    }
}

TEST(PedalDispatcherTest, LeftThenRightIsNoDoublePress) {
    DispatchRig rig("Y", "Y");
    rig.Press(1);
    // A gap of 300 ms would make a double press of one pedal, so only the change of pedal can
    // explain the plain rewind.
    rig.clock.Advance(300);
    rig.Press(3);
    EXPECT_EQ(rig.calls, (std::vector<QString>{"WindForward", "WindRewind"}));
}

// The third press also comes 300 ms after the second. As the skip has set the times to 0, the gap
// is measured as 1,000,600 ms, and the press winds instead of skipping again.
TEST(PedalDispatcherTest, PressAfterASkipIsNoDoublePress) {
    DispatchRig rig("Y", "Y");
    rig.Press(1);
    rig.clock.Advance(300);
    rig.Press(1);
    rig.clock.Advance(300);
    rig.Press(1);
    EXPECT_EQ(rig.calls, (std::vector<QString>{"WindForward", "SkipToEnd", "WindForward"}));
}

TEST(PedalDispatcherTest, WithoutSkipThePedalTimesStayUntouched) {
    DispatchRig rig("N", "Y");
    // The 7 is a mark that neither a clock reading nor a reset to 0 would leave in place.
    rig.state.LastPedalTime = 7;
    rig.Press(1);
    rig.Press(3);
    EXPECT_EQ(rig.state.LastPedalTime, 7);
    EXPECT_EQ(rig.state.LastRightPedalTime, 0);
}

// Busy, pausing and a disabled Play button each block the centre pedal by themselves, since every
// blocked case has just one of them. The pedal flag is on only during the press and off
// afterwards, whether Play ran or not.
TEST(PedalDispatcherTest, CentrePedalPlaysOnlyWhenFreeAndPlayEnabled) {
    struct Case {
        bool busy, pausing, enabled, plays;
    } cases[] = {
        {false, false, true, true},
        {true, false, true, false},
        {false, true, true, false},
        {false, false, false, false},
    };
    for (const auto& c : cases) {
        DispatchRig rig("Y", "Y");
        rig.state.JobActionBusy = c.busy;
        rig.state.Pausing = c.pausing;
        rig.playEnabled = c.enabled;
        rig.Press(2);
        EXPECT_EQ(rig.calls.size(), c.plays ? 1u : 0u);
        EXPECT_EQ(rig.playFromPedalSeen, c.plays);
        EXPECT_FALSE(rig.state.PlayFromPedal);
    }
}

// Release and wind go through while the program is busy and pausing. Pedal 7 belongs to no action
// and adds no call.
TEST(PedalDispatcherTest, SidePedalsAndReleaseIgnoreBusy) {
    DispatchRig rig("Y", "Y");
    rig.state.JobActionBusy = true;
    rig.state.Pausing = true;
    rig.Press(0);
    rig.Press(1);
    rig.Press(7);
    EXPECT_EQ(rig.calls, (std::vector<QString>{"Stop", "WindForward"}));
}

// An exact half goes to the even neighbour, so 6.5 becomes 6 but 7.5 becomes 8. The backspace test
// below meets the first of these on the slider.
TEST(SliderSecondsTest, HalvesGoToTheEvenSecond) {
    EXPECT_EQ(SliderSeconds(6.5), 6);
    EXPECT_EQ(SliderSeconds(7.5), 8);
    EXPECT_EQ(SliderSeconds(6.4), 6);
    EXPECT_EQ(SliderSeconds(6.6), 7);
    EXPECT_EQ(SliderSeconds(0), 0);
}

MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

// The transport on the real player with a 95 s dictation.
struct TransportRig {
    TempDrive drive;
    RunState state;
    std::unique_ptr<MoviePlayer> owned;
    MoviePlayer* player = nullptr;
    int slider = 0;
    int backspace = 0;
    bool halfStep = false;
    bool firstPlay = true;
    QString clipboard;
    QString length;
    int layouts = 0;
    std::unique_ptr<Transport> transport;

    // Writes the file and names it in the state but doesn't open it, so a test chooses between
    // Load() and letting StartPlayback open it. The status 0 means no saved position to resume
    // from.
    TransportRig() {
        const QString path = drive.Path("dictation.wav");
        WriteSineWav(path, 8000, 95000);
        state.CurrentFilePath = path;
        state.DemographicFields.Status = QStringLiteral("0");
        owned = std::make_unique<MoviePlayer>(NullOutputs());
        player = owned.get();
        TransportHooks h;
        h.stopTimers = [] {};
        h.sliderValue = [this] { return slider; };
        h.setSlider = [this](int v) { slider = v; };
        h.autoBackspaceSeconds = [this] { return backspace; };
        h.autoBackspaceHalfStep = [this] { return halfStep; };
        h.firstPlayOfDictation = [this] { return firstPlay; };
        h.showLength = [this](const QString& t) { length = t; };
        h.stopPrompt = [] {};
        h.applyLevels = [] {};
        // The caption is a fixed text unrelated to the real position, so the clipboard check shows
        // that the copied time is taken from this hook.
        h.positionCaption = [] { return QStringLiteral("00:01:05"); };
        h.setClipboard = [this](const QString& t) { clipboard = t; };
        h.showPlayerLayout = [this] { ++layouts; };
        transport = std::make_unique<Transport>(state, player, std::move(h));
    }
    // Puts the rig in the condition of an opened dictation: file in the player, length in
    // milliseconds and the backspace armed. If the file can't be opened it returns false and
    // leaves the state as it was.
    bool Load() {
        if (!player->SetMediaFile(state.CurrentFilePath)) return false;
        state.CurrentLengthMs = player->MediaDuration() * 1000.0;
        state.AutoBackspaceArmed = true;
        return true;
    }
};

// The start is the slider less the backspace and the half step: 10 - 3 - 0.5 = 6.5 s, shown as 6.
// From 2 the result would be -1.5, which is held at 0.
TEST(TransportTest, AutoBackspaceFromTheSlider) {
    struct Case {
        int slider;
        double position;
        int shown;
    } cases[] = {{10, 6.5, 6}, {2, 0, 0}};
    for (const auto& c : cases) {
        TransportRig rig;
        ASSERT_TRUE(rig.Load());
        rig.slider = c.slider;
        rig.backspace = 3;
        rig.halfStep = true;
        ASSERT_TRUE(rig.transport->StartPlayback());
        EXPECT_DOUBLE_EQ(rig.state.PlayPosition, c.position);
        EXPECT_EQ(rig.slider, c.shown);
        EXPECT_TRUE(rig.player->IsPlaying());
    }
}

// The status holds the saved position in milliseconds, so 30000 resumes at 30 s. 120000 lies
// beyond the 95 s recording and is held at its end. The tolerance covers the length as the player
// measures it.
TEST(TransportTest, FirstPlayOfASavedDictationResumesWithinItsLength) {
    struct Case {
        const char* status;
        double position;
    } cases[] = {{"30000", 30}, {"120000", 95}};
    for (const auto& c : cases) {
        TransportRig rig;
        ASSERT_TRUE(rig.Load());
        rig.state.DemographicFields.Status = QLatin1String(c.status);
        ASSERT_TRUE(rig.transport->StartPlayback());
        EXPECT_NEAR(rig.state.PlayPosition, c.position, 0.5);
        EXPECT_EQ(rig.slider, static_cast<int>(c.position));
    }
}

// Load() is left out on purpose, so StartPlayback has to open the file, arm the backspace and show
// the length, 95 s as 00:01:35. The start of 30 s comes from the status, not from the slider's 12,
// and the slider ends at 0.
TEST(TransportTest, PlayWithoutALoadedDictationOpensItFirst) {
    TransportRig rig;
    rig.state.DemographicFields.Status = QStringLiteral("30000");
    rig.slider = 12;
    ASSERT_TRUE(rig.transport->StartPlayback());
    EXPECT_TRUE(rig.state.AutoBackspaceArmed);
    EXPECT_EQ(rig.length, QStringLiteral("00:01:35"));
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 30);
    EXPECT_EQ(rig.slider, 0);
    EXPECT_EQ(rig.layouts, 1);
}

// A failing start leaves the window as it was: no player layout.
TEST(TransportTest, PlayOfAMissingFileFails) {
    TransportRig rig;
    // Nothing was written under this name, so opening it must fail; the backspace then stays
    // unarmed.
    rig.state.CurrentFilePath = rig.drive.Path("gone.wav");
    EXPECT_FALSE(rig.transport->StartPlayback());
    EXPECT_FALSE(rig.state.AutoBackspaceArmed);
    EXPECT_EQ(rig.layouts, 0);
}

// The player has only just started while the state says 42.5 s, so a position near 42500 ms after
// Stop shows that the player was moved to the state's position.
TEST(TransportTest, StopStandsAtThePlayPositionAndCopiesOnlyInAJob) {
    for (const bool job : {false, true}) {
        TransportRig rig;
        ASSERT_TRUE(rig.Load());
        // Copying on stop is switched on in both runs, which leaves the job as the only difference
        // between them.
        rig.state.ClipTimeOnStop = true;
        rig.state.JobStarted = job;
        rig.player->PlayMedia();
        rig.state.PlayPosition = 42.5;
        rig.transport->StopPlayback();
        EXPECT_FALSE(rig.player->IsPlaying());
        EXPECT_NEAR(rig.player->MediaPositionMs(), 42500, 50);
        EXPECT_EQ(rig.clipboard, job ? QStringLiteral("[00:01:05]") : QString());
    }
}

} // namespace
} // namespace velmora::test
