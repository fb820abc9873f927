// The Current label's caption and Remaining texts, the position slider and
// the end of the media, with the real player on null outputs.
#include "player/play_position.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include "platform/media/movie_player.h"
#include "settings/run_state.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// Both kinds of output get the name null, so the tests drive the real player without choosing a
// sound device or a display.
MediaOutputs NullOutputs() {
    MediaOutputs o;
    o.audio = o.video = QStringLiteral("null");
    return o;
}

// Stands in for the window. The hooks read and write these fields, so a test sets the labels and
// the slider as the controls would show them and then reads back what PlayPosition wrote. The
// hooks hold this rig's address, so it must stay where it was built. The position member comes
// last and is therefore destroyed first, before the player and the state it was given.
struct PositionRig {
    TempDrive drive;
    RunState state;
    std::unique_ptr<MoviePlayer> owned;
    MoviePlayer* player = nullptr;
    QString current = QStringLiteral("00:00:00");
    QString total = QStringLiteral("00:01:00");
    // The word unset tells a text that was never written from one that was written empty.
    QString remaining = QStringLiteral("unset");
    QString caption = QStringLiteral("unset");
    // Every caption written, in order.
    QStringList captions;
    QString clipboard;
    int slider = 0;
    int focus = 0;
    int complete = 0;
    int keepDelay = 0;
    bool completedView = false;
    std::unique_ptr<PlayPosition> position;

    PositionRig() {
        const QString path = drive.Path("dictation.wav");
        // The recording lasts 60000 ms to agree with the total label of 00:01:00; the end of media
        // test expects 60 s from the file and the total text from the label.
        WriteSineWav(path, 8000, 60000);
        owned = std::make_unique<MoviePlayer>(NullOutputs());
        player = owned.get();
        player->SetMediaFile(path);
        // The duration comes in seconds and the state holds milliseconds, so this gives about
        // 60000.
        state.CurrentLengthMs = player->MediaDuration() * 1000.0;
        PlayPositionHooks h;
        // This hook and the next one share a field, so a written label is what the following read
        // returns, as with a real label.
        h.writeCurrentLabel = [this](const QString& t) { current = t; };
        h.currentText = [this] { return current; };
        h.totalText = [this] { return total; };
        h.setRemaining = [this](const QString& t) { remaining = t; };
        h.setWindowCaption = [this](const QString& t) {
            caption = t;
            captions << t;
        };
        h.setClipboard = [this](const QString& t) { clipboard = t; };
        h.sliderValue = [this] { return slider; };
        h.setSlider = [this](int v) { slider = v; };
        h.stopWindTimer = [] {};
        h.focusBox = [this] { ++focus; };
        h.enableComplete = [this] { ++complete; };
        h.completedViewShown = [this] { return completedView; };
        h.restoreMinimised = [] {};
        h.playPrompt = [](const QString&) {};
        h.startKeepFileInUseDelay = [this] { ++keepDelay; };
        position = std::make_unique<PlayPosition>(state, player, std::move(h));
    }
};

// Remaining is the total less the current text, so 00:01:00 less 00:00:20 gives 00:00:40, with or
// without a job. At 00:00:00 the caption is the bare program name in both cases. At other
// positions only a job writes position and total, and without one the caption keeps its unset
// mark.
TEST(PlayPositionTest, CaptionAndRemainingByCurrentText) {
    struct Case {
        bool job;
        const char* current;
        const char* caption;
        const char* remaining;
    } cases[] = {
        {true, "00:00:00", "Velmora", "00:01:00"},
        {false, "00:00:00", "Velmora", "00:01:00"},
        {true, "00:01:00", "00:01:00/00:01:00", "00:00:00"},
        {false, "00:01:00", "unset", "00:00:00"},
        {true, "00:00:20", "00:00:20/00:01:00", "00:00:40"},
        {false, "00:00:20", "unset", "00:00:40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        PositionRig rig;
        rig.state.JobStarted = c.job;
        // The wind position stands for the player's while winding.
        rig.state.WindDirection = QStringLiteral("Forward");
        // The position stays at 20 s in each case while the label text varies. The row with
        // 00:01:00 still expects 00:00:00 remaining, so the result has to follow the text.
        rig.state.PlayPosition = 20;
        rig.position->SetCurrent(QLatin1String(c.current));
        EXPECT_EQ(rig.caption, QLatin1String(c.caption));
        EXPECT_EQ(rig.remaining, QLatin1String(c.remaining));
        // One write with the caption it ends with, none where it stays: a
        // caption written twice flickers at every position event.
        EXPECT_LE(rig.captions.size(), 1) << rig.captions.join(u'|').toStdString();
    }
}

// The label text is copied in square brackets. Without a job the clipboard field keeps its initial
// null string, which Qt compares equal to an empty one.
TEST(PlayPositionTest, LabelClickCopiesOnlyInAJob) {
    for (const bool job : {false, true}) {
        PositionRig rig;
        rig.state.JobStarted = job;
        rig.current = QStringLiteral("00:01:23");
        rig.position->lblFilePositionHMS_Click();
        EXPECT_EQ(rig.clipboard, job ? QStringLiteral("[00:01:23]") : QString());
    }
}

TEST(PlayPositionTest, ReleaseWhileBusyNeitherSeeksNorKeepsDragging) {
    PositionRig rig;
    rig.state.PlayPosition = 5;
    rig.position->slPosition_MouseDown();
    EXPECT_TRUE(rig.state.PositionDragging);
    // The job action begins between press and release, so the drag has already started when the
    // release finds the program busy.
    rig.state.JobActionBusy = true;
    rig.slider = 40;
    rig.position->slPosition_MouseUp();
    EXPECT_FALSE(rig.state.PositionDragging);
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 5);
    EXPECT_FALSE(rig.player->IsPlaying());
    EXPECT_EQ(rig.focus, 1);
    rig.state.JobActionBusy = false;
    // The slider still stands at 40 and the busy flag is off again, so a drag left running would
    // show here as a position other than 5.
    rig.position->slPosition_MouseMove();
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 5);
}

// Here the busy flag is set before the press, so the drag flag must not come on at all.
TEST(PlayPositionTest, PressWhileBusyDoesNotStartDragging) {
    PositionRig rig;
    rig.state.JobActionBusy = true;
    rig.position->slPosition_MouseDown();
    EXPECT_FALSE(rig.state.PositionDragging);
}

TEST(PlayPositionTest, ReleasePlaysFromTheSlider) {
    PositionRig rig;
    rig.position->slPosition_MouseDown();
    rig.slider = 40;
    rig.position->slPosition_MouseUp();
    EXPECT_FALSE(rig.state.PositionDragging);
    EXPECT_DOUBLE_EQ(rig.state.PlayPosition, 40);
    EXPECT_TRUE(rig.player->IsPlaying());
    // The player is already running when it is asked, so the 300 ms leave room for playback past
    // 40 s.
    EXPECT_NEAR(rig.player->MediaPositionMs(), 40000, 300);
}

// The end is reported by calling OnCompleted directly, so nothing has to play for a minute.
// Complete is enabled unless playback is review only or the completed view is shown, and the delay
// for a file in use starts only without a job. The position, slider and labels go to the end in
// each case.
TEST(PlayPositionTest, EndOfMediaWithAndWithoutAJob) {
    struct Case {
        bool job, reviewOnly, completedView;
        int complete, keepDelay;
    } cases[] = {
        {true, false, false, 1, 0},
        {false, false, false, 1, 1},
        {true, true, false, 0, 0},
        {true, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        PositionRig rig;
        rig.state.JobStarted = c.job;
        rig.state.ReviewOnlyPlayback = c.reviewOnly;
        rig.completedView = c.completedView;
        rig.position->OnCompleted();
        EXPECT_EQ(rig.complete, c.complete);
        EXPECT_EQ(rig.keepDelay, c.keepDelay);
        // The position comes from the measured duration and needs a tolerance, while the slider
        // holds whole seconds and must be exactly 60.
        EXPECT_NEAR(rig.state.PlayPosition, 60, 0.05);
        EXPECT_EQ(rig.slider, 60);
        EXPECT_EQ(rig.current, rig.total);
        EXPECT_EQ(rig.remaining, QStringLiteral("00:00:00"));
    }
}

} // namespace
} // namespace velmora::test
