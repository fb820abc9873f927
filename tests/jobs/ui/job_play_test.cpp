// Play: the first press of a job, later presses, the takeover question, the
// held file and the guards.
#include <QFrame>
#include <QLineEdit>

#include "job_lifecycle_fixture.h"

namespace velmora::test {
namespace {

class JobPlayTest : public JobWindowTest {};

// Plays a new dictation, stops it and presses Play again. The first press must write one PLAY
// record, and the second must resume without adding another.
TEST_F(JobPlayTest, FirstPressStartsThenRecordsAndLaterPressesOnlyResume) {
    const QString name = OpenJob();
    EXPECT_TRUE(state().JobStarted);
    ASSERT_TRUE(Media()->IsPlaying());
    // StartPlayback saw no job yet; the record came after it.
    EXPECT_TRUE(log.contains("start JobStarted=0"));
    const QStringList lines = StatusLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("\"" + name + "\""));
    EXPECT_TRUE(lines[0].contains("\"PLAY\",\"Secondary Status\""));
    EXPECT_TRUE(lines[0].contains("\"FilePosition\",\"FilePercentage\""));
    EXPECT_TRUE(window->cmdEditReference->isEnabled());

    transport->StopPlayback();
    log.clear();
    // click() does nothing on a disabled button, so Play is enabled by hand to make sure the
    // second press arrives.
    window->cmdPlay->setEnabled(true);
    window->cmdPlay->click();
    // Compares the whole log, so one extra logged step, such as getSelectedJob or a prompt, fails
    // the test.
    EXPECT_EQ(log, QStringList{"start JobStarted=1"}) << "no reload, no test, no question";
    EXPECT_TRUE(Media()->IsPlaying());
    EXPECT_EQ(StatusLines().size(), 1);
    EXPECT_TRUE(state().JobStarted);
}

// With startFails set the start hook answers false, and the press must leave no job, no record and
// no Reference edit. The second press then has to do all the work of a first one.
TEST_F(JobPlayTest, APlayerThatCannotStartOpensNoJob) {
    startFails = true;
    OpenJob();
    EXPECT_FALSE(state().JobStarted);
    EXPECT_TRUE(StatusLines().isEmpty());
    EXPECT_FALSE(window->cmdEditReference->isEnabled());
    // The next press is a first press again.
    startFails = false;
    log.clear();
    window->cmdPlay->click();
    EXPECT_TRUE(state().JobStarted);
    EXPECT_EQ(StatusLines().size(), 1);
}

// Saver x job state x answer x pedal poll: the question, its record, the job
// and the poll afterwards.
TEST_F(JobPlayTest, TakeoverQuestionMatrix) {
    const struct {
        const char* savedBy;
        bool jobStarted;
        // Used only in rows where asked is true.
        DialogAnswer answer;
        bool polling;
        bool asked;
        bool started;
    } cases[] = {
        {"", false, DialogAnswer::Yes, true, false, true},
        {"Tess", false, DialogAnswer::Yes, true, false, true},
        {"tess", false, DialogAnswer::Yes, true, true, true},
        {"Other", false, DialogAnswer::Yes, false, true, true},
        {"Other", false, DialogAnswer::No, true, true, false},
        {"Other", false, DialogAnswer::No, false, true, false},
        {"Other", true, DialogAnswer::No, true, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.savedBy << " started " << c.jobStarted << " poll " << c.polling);
        Dictation d;
        // Pads the case number to four digits, 0001 for the first row, so every case gets a
        // dictation of its own.
        d.fileNumber = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
        openedName = PutTone(d, 3000);
        window->listViewInQueue->clear();
        Click(openedName);
        // Counted before the priming press below. In the last row that press writes the one
        // expected record and the second press adds none, so the difference is 1 there as well.
        const qsizetype records = StatusLines().size();
        if (c.jobStarted) {
            window->cmdPlay->click();
            ASSERT_TRUE(state().JobStarted);
        }
        // Set after the priming press, so that press does not meet the saver under test and needs
        // no answer.
        state().SelectedSavedBy = c.savedBy;
        c.polling ? window->TmrHIDRead->start() : window->TmrHIDRead->stop();
        const qsizetype boxes = dialogs.shown().size();
        // Queued only when a question is due, so no answer is left over for a later case.
        if (c.asked) dialogs.Answer(c.answer);
        window->cmdPlay->setEnabled(true);
        window->cmdPlay->click();
        ASSERT_EQ(dialogs.shown().size() - boxes, c.asked ? 1 : 0);
        if (c.asked) {
            const auto& box = dialogs.shown().back();
            EXPECT_EQ(box.title, "Velmora - Transcribe Someone Else's Saved File");
            EXPECT_EQ(box.text, "The selected file was saved by someone else.\n\n\rDo you want "
                                "to transcribe it?");
            EXPECT_EQ(box.buttons, DialogButtons::YesNo);
        }
        EXPECT_EQ(state().JobStarted, c.started);
        EXPECT_EQ(StatusLines().size() - records, c.started ? 1 : 0);
        // The question switches the poll on after it, whatever it was.
        EXPECT_EQ(window->TmrHIDRead->isActive(), c.polling || c.asked);
        // Back to no job for the next case.
        state().JobStarted = false;
        player->StopMedia();
        player->ReleaseMediaFile();
        // The transport hook reads a disabled Skip button as a first play, so the next dictation
        // must not find it enabled by this one.
        window->cmdSkip->setEnabled(false);
    }
}

// Another process holds the file between its selection and the press. Play must notice this before
// it reaches the start hook, tell the user once, take the row off the list and clear the current
// file name.
TEST_F(JobPlayTest, AFileHeldElsewhereGivesOneMessageAndLeavesTheList) {
    openedName = PutTone(Dictation(), 3000);
    Click(openedName);
    ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
    // The selection left the file with the player, so the player lets go first and the other
    // process can take its hold.
    player->StopMedia();
    player->ReleaseMediaFile();
    // The hold lasts as long as this object, which covers the press and the checks after it.
    ChildHold hold(source + openedName);
    ASSERT_TRUE(hold.IsHeld());
    const qsizetype boxes = dialogs.shown().size();
    window->cmdPlay->click();
    ASSERT_EQ(dialogs.shown().size() - boxes, 1);
    EXPECT_EQ(dialogs.shown().back().title, "Velmora - File Unavailable");
    EXPECT_EQ(dialogs.shown().back().text, "The selected file is in use by another user.");
    EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 0);
    EXPECT_TRUE(state().CurrentFileName.isEmpty());
    EXPECT_FALSE(state().JobStarted);
    EXPECT_TRUE(StatusLines().isEmpty());
    EXPECT_FALSE(log.contains("start JobStarted=0"));
    EXPECT_FALSE(window->cmdEditReference->isEnabled());
}

// The rows differ in how far a refused press gets. With the Completed view shown nothing is
// touched; a busy job action still stops the keep-file timer and moves the focus; pausing also
// enables the Reference edit. A pedal press while pausing does the same but leaves the focus
// alone.
TEST_F(JobPlayTest, GuardsKeepAPressFromOpeningOrResuming) {
    openedName = PutTone(Dictation(), 3000);
    Click(openedName);
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool keepTimerStops;
        bool focusMoves;
        bool referenceEnabled;
    } cases[] = {
        {"Completed view shown", [&] { window->frameCompleted->show(); }, false, false, false},
        {"job action busy", [&] { state().JobActionBusy = true; }, true, true, false},
        {"pausing", [&] { state().Pausing = true; }, true, true, true},
        {"pedal while pausing",
         [&] {
             state().Pausing = true;
             state().PlayFromPedal = true;
         },
         true, false, true},
    };
    // A child widget does not count as visible while its window is hidden, so showing
    // frameCompleted in the first case would otherwise have no effect on isVisible().
    window->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->frameCompleted->hide();
        window->cmdSave->setEnabled(true);
        window->cmdComplete->setEnabled(true);
        // Reference edit off, timer running and focus on Play are the opposite of what a press
        // brings about, so each change can be seen.
        window->cmdEditReference->setEnabled(false);
        window->tmrKeepFileInUseDelay->start();
        window->cmdPlay->setEnabled(true);
        window->cmdPlay->setFocus();
        c.arrange();
        log.clear();
        // Calls the handler directly, so the guards inside it are tested and not the state of the
        // button.
        jobs->cmdPlay_Click();
        EXPECT_FALSE(log.contains("start JobStarted=0"));
        EXPECT_FALSE(log.contains("start JobStarted=1"));
        EXPECT_FALSE(state().JobStarted);
        EXPECT_EQ(!window->tmrKeepFileInUseDelay->isActive(), c.keepTimerStops);
        EXPECT_EQ(window->focusWidget() == window->txtFocus, c.focusMoves);
        EXPECT_EQ(window->cmdEditReference->isEnabled(), c.referenceEnabled);
        // Each flag is cleared here because the next row sets only its own.
        state().JobActionBusy = state().Pausing = state().PlayFromPedal = false;
    }
    EXPECT_TRUE(StatusLines().isEmpty());
}

TEST_F(JobPlayTest, ReviewOnlyPlaybackLeavesTheReferenceEditOff) {
    state().ReviewOnlyPlayback = state().ReviewOnlySetting = true;
    OpenJob();
    EXPECT_TRUE(state().JobStarted);
    EXPECT_TRUE(window->cmdSkip->isEnabled());
    EXPECT_FALSE(window->cmdEditReference->isEnabled());
}

} // namespace
} // namespace velmora::test
