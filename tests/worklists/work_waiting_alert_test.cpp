// The file count behind the announcement on real folders, and the
// announcement's tick over a recorded window and scripted boxes.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/core/folder_answer.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "support/fault_injection.h"
#include "support/scripted_dialogs.h"
#include "support/silent_folder.h"
#include "support/temp_drive.h"
#include "worklists/work_waiting_alert.h"

namespace velmora::test {
namespace {

// The expected 4 are a.wav, B.WAV, notes.txt and noext: the extension does not matter, while the
// hidden file, the link and the file in the subfolder are left out.
TEST(CountAvailableFilesTest, CountsOrdinaryFilesOnly) {
    TempDrive drive;
    const QString folder = drive.Path("Source/");
    for (const char* name : {"a.wav", "B.WAV", "notes.txt", "noext", ".hidden"})
        WriteOldFile(folder + name);
    WriteOldFile(folder + "Completed/done.wav");
    ASSERT_TRUE(QFile::link(folder + "a.wav", folder + "link.wav"));
    RunState s;
    s.ActiveSourceFolder = folder;
    // Starts above zero so the test can see the count reset it.
    s.ExtraCount1 = 4;
    CountAvailableFiles(s);
    EXPECT_EQ(s.AvailableCount, 4);
    EXPECT_EQ(s.ExtraCount1, 0);
}

TEST(CountAvailableFilesTest, AFolderThatCannotBeListedReadsAsNoChange) {
    TempDrive drive;
    const QString unreadable = drive.Path("Unreadable/");
    const QString dropped = drive.Path("Dropped/");
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
        WriteOldFile(unreadable + name);
        WriteOldFile(dropped + name);
    }
    // The share drops part way through the second listing's reading.
    int reads = 0;
    // The function is asked at each step of a listing; an error number makes that step fail and 0
    // lets it go on. One folder fails from its first step with EACCES, the other opens and breaks
    // at its fourth read. Entries have been read by then, so a partial count must not get through.
    // cleanPath removes the trailing slash before paths are compared.
    ScopedListingFault fault([&](const QString& folder, ListingStep step) {
        if (QDir::cleanPath(folder) == QDir::cleanPath(unreadable)) return EACCES;
        // The counter stands last in the condition, so it moves only for reads of the dropped
        // folder.
        return step == ListingStep::Read && QDir::cleanPath(folder) == QDir::cleanPath(dropped) &&
                       ++reads == 4
                   ? EIO
                   : 0;
    });
    // Four ways to fail: a folder that does not exist, an empty path, no right to read, and a
    // break part way.
    for (const QString& folder : {drive.Path("Offline/"), QString(), unreadable, dropped}) {
        SCOPED_TRACE(folder.toStdString());
        RunState s;
        s.ActiveSourceFolder = folder;
        // Set apart from the last count, so the 5 expected below can only come from
        // LastAvailableCount. Taking over the last count makes the growth zero, and nothing is
        // announced.
        s.AvailableCount = 9;
        s.LastAvailableCount = 5;
        s.LastExtraCount2 = 2;
        CountAvailableFiles(s);
        EXPECT_EQ(s.AvailableCount, 5);
        EXPECT_EQ(s.ExtraCount2, 2);
    }
}

// Answers the tick's questions from plain flags and writes its commands into calls, so a test can
// compare a whole tick, order included, with one list of strings. The questions themselves are not
// recorded.
class RecordingWindow : public AnnouncementWindow {
  public:
    bool OtherViewShown() const override { return otherView; }
    bool SettingsDialogVisible() const override { return dialogVisible; }
    bool Minimised() const override { return minimised; }
    void RestoreNormal() override {
        calls << "restore";
        // Cleared as a real restore would do, so a later question sees the window open.
        minimised = false;
    }
    void SetTopmost(bool on) override { calls << (on ? "topmost on" : "topmost off"); }
    void ShowSourceBusy() override { calls << "source busy"; }
    void StopTimer() override { calls << "timer off"; }
    void StartTimer(int intervalMs) override {
        calls << QStringLiteral("timer on %1").arg(intervalMs);
    }
    bool otherView = false;
    bool dialogVisible = false;
    bool minimised = false;
    QStringList calls;
};

class WorkWaitingAlertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = drive.Path("Source/");
        QDir().mkpath(folder);
        state.ActiveSourceFolder = folder;
        settings.WorkWaitingAlertMode = "A";
        // In seconds; it comes back as "timer on 7000" when a tick is held off.
        settings.NewDictationAlertInterval = "7";
        settings.AlwaysOnTopFlag = "N";
        dialogs.SetNoticesNeedNoAnswer(false);
    }
    // Builds a new alert for each tick, so whatever must last from one tick to the next has to
    // live outside that object, as the baseline does in state.
    void Tick() {
        AnnouncementHooks hooks;
        // The hooks write to the same list as the window, which fixes their order against its
        // calls, and the pauses are noted without waiting.
        hooks.stopPlayback = [this] { window.calls << "stop playback"; };
        hooks.playPrompt = [this](const QString& p) { window.calls << "prompt " + p; };
        hooks.pause = [this](double s) { window.calls << QStringLiteral("pause %1").arg(s); };
        hooks.pressRefreshList = [this] { window.calls << "refresh"; };
        WorkWaitingAlert(state, settings, dialogs, window, hooks).tmrWorkWaitingAlert_Timer();
    }
    // Removes the folder first, so that exactly n files are there whatever an earlier case left.
    void Files(int n) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (int i = 0; i < n; ++i)
            WriteOldFile(folder + QStringLiteral("f%1.wav").arg(i));
    }
    TempDrive drive;
    QString folder;
    RunState state;
    GeneralSettings settings;
    ScriptedDialogs dialogs;
    RecordingWindow window;
};

// Modes 0 and 1 leave even the timer alone. In the other rows the tick stops it first and starts
// it again last: with 0 once the files were counted, with 7000 when the Completed view, the
// settings dialog or a refresh held it off.
TEST_F(WorkWaitingAlertTest, Table) {
    // The sequence for a Yes/No box when the topmost flag is "N". With "Y" the closing "topmost
    // off" is missing, as the window stays on top.
    const QStringList yesNoAnnouncement = {"timer off",  "stop playback",    "topmost on",
                                           "pause 1",    "prompt NewDocInQ", "pause 2",
                                           "topmost off"};
    const struct {
        const char* what;
        const char* mode;
        // The tick announces only when files is above baseline: 2 and 3 do, 3 and 3 or 6 and 2 do
        // not.
        int baseline, files;
        bool jobStarted, otherView, dialogVisible, refreshing, minimised;
        const char* topmost;
        // Empty means that no box may appear, and the loop checks that too.
        std::optional<DialogAnswer> answer;
        QStringList calls;
        // A held-off tick leaves the baseline as it was, 2 with 5 files there, so the growth can
        // still be announced later.
        int baselineAfter;
    } cases[] = {
        {"mode 1 counts nothing", "1", 2, 5, false, false, false, false, false, "N", {}, {}, 2},
        {"mode 0 counts nothing", "0", 2, 5, false, false, false, false, false, "N", {}, {}, 2},
        {"mode P announces any growth", "P", 2, 3, false, false, false, false, false, "N",
         DialogAnswer::No, yesNoAnnouncement + QStringList{"timer on 0"}, 3},
        {"Yes refreshes", "A", 2, 3, false, false, false, false, false, "N", DialogAnswer::Yes,
         yesNoAnnouncement + QStringList{"refresh", "timer on 0"}, 3},
        {"Yes while minimised restores first", "A", 2, 3, false, false, false, false, true, "N",
         DialogAnswer::Yes, yesNoAnnouncement + QStringList{"restore", "refresh", "timer on 0"}, 3},
        {"topmost kept with Y", "A", 2, 3, false, false, false, false, false, "Y", DialogAnswer::No,
         QStringList{"timer off", "stop playback", "topmost on", "pause 1", "prompt NewDocInQ",
                     "pause 2", "timer on 0"},
         3},
        {"job open gives OK only", "A", 2, 4, true, false, false, false, true, "N",
         DialogAnswer::Ok,
         QStringList{"timer off", "stop playback", "topmost on", "pause 1", "prompt NewDocInQ",
                     "pause 2", "restore", "topmost off", "timer on 0"},
         4},
        {"Completed view blocks",
         "A",
         2,
         5,
         false,
         true,
         false,
         false,
         false,
         "N",
         {},
         {"timer off", "timer on 7000"},
         2},
        {"settings dialog blocks",
         "A",
         2,
         5,
         false,
         false,
         true,
         false,
         false,
         "N",
         {},
         {"timer off", "timer on 7000"},
         2},
        {"a refresh blocks",
         "A",
         2,
         5,
         false,
         false,
         false,
         true,
         false,
         "N",
         {},
         {"timer off", "timer on 7000"},
         2},
        {"one out and one in is silent",
         "A",
         3,
         3,
         false,
         false,
         false,
         false,
         false,
         "N",
         {},
         {"timer off", "timer on 0"},
         3},
        {"the baseline never falls",
         "A",
         6,
         2,
         false,
         false,
         false,
         false,
         false,
         "N",
         {},
         {"timer off", "timer on 0"},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files(c.files);
        // Clears the flags and the recorded calls of the case before.
        window = RecordingWindow();
        window.otherView = c.otherView;
        window.dialogVisible = c.dialogVisible;
        window.minimised = c.minimised;
        settings.WorkWaitingAlertMode = c.mode;
        settings.AlwaysOnTopFlag = c.topmost;
        state.JobStarted = c.jobStarted;
        state.ListRefreshInProgress = c.refreshing;
        state.LastAvailableCount = c.baseline;
        // The dialogs last for the whole table, so new boxes are counted from here.
        const qsizetype shown = dialogs.shown().size();
        // Queued before the tick, because the box opens and is answered inside it.
        if (c.answer) dialogs.Answer(*c.answer);
        Tick();
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(state.LastAvailableCount, c.baselineAfter);
        // An assert, because last() below needs a box to be there.
        ASSERT_EQ(dialogs.shown().size(), shown + (c.answer ? 1 : 0));
        if (!c.answer) continue;
        const ScriptedDialogs::Shown& box = dialogs.shown().last();
        EXPECT_EQ(box.title, "Velmora - New Dictation");
        EXPECT_EQ(box.icon, DialogIcon::Information);
        // With a job open the box only informs: the answer leads to no refresh, even though the
        // window is restored.
        if (c.jobStarted) {
            EXPECT_EQ(box.buttons, DialogButtons::Ok);
            EXPECT_EQ(box.text, "New dictation has arrived.");
        } else {
            EXPECT_EQ(box.buttons, DialogButtons::YesNo);
            EXPECT_EQ(box.text, "New dictation has arrived.\n\n\rDo you want to see it now?");
        }
        EXPECT_EQ(state.MsgAnswer, *c.answer);
    }
}

TEST_F(WorkWaitingAlertTest, OfflineFolderAnnouncesNothing) {
    state.ActiveSourceFolder = drive.Path("Unplugged/");
    state.LastAvailableCount = 0;
    state.AvailableCount = 3;
    Tick();
    EXPECT_EQ(window.calls, (QStringList{"timer off", "timer on 0"}));
    // The count falls from 3 to the baseline 0, since an unlisted folder reads as no growth.
    EXPECT_EQ(state.AvailableCount, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A source on a share that stopped answering: the tick asks it within the
// bound while the interface keeps running, shows it busy on the list's
// light and keeps the count; the next ticks, while that question is held,
// neither ask nor wait; once the share is back, the next tick counts and
// announces as ever.
TEST_F(WorkWaitingAlertTest, ASourceThatDoesNotAnswerIsBusyWithinTheBoundAndNotAskedAgain) {
    // Three files against a baseline of 1 would be announced if the share answered, so silence
    // here comes from the share alone.
    Files(3);
    state.LastAvailableCount = 1;
    state.AvailableCount = 1;
    SilentFolder share(folder);
    // Should a tick wait beyond its bound, the share comes back first.
    // The timer ends with the test: it must not reach the share once gone.
    QObject scope;
    // Set well after the limit checked below, so a tick that waits too long fails on its time
    // instead of hanging the test.
    QTimer::singleShot(FolderAnswer::kBoundMs + 5000, &scope, [&] { share.Answer(); });
    const InterfaceTicks heartbeat;
    // A busy tick announces nothing but still starts the timer again, so the source gets another
    // chance.
    const QStringList busyTick = {"timer off", "source busy", "timer on 0"};

    QElapsedTimer took;
    took.start();
    Tick();
    EXPECT_LT(took.elapsed(), FolderAnswer::kBoundMs + 1500);
    // The heartbeat can only advance while events are handled, which shows that the tick did not
    // block the interface.
    EXPECT_GT(heartbeat.ticks, 10);
    EXPECT_EQ(window.calls, busyTick);
    EXPECT_EQ(state.AvailableCount, 1);
    EXPECT_EQ(state.LastAvailableCount, 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    for (int i = 0; i < 3; ++i) {
        window = RecordingWindow();
        took.restart();
        Tick();
        // A repeated tick has to return at once and not wait out the bound again.
        EXPECT_LT(took.elapsed(), 500);
        EXPECT_EQ(window.calls, busyTick);
    }
    // Four ticks have run, yet only one question is held, and none was put from the interface
    // thread.
    EXPECT_EQ(share.Held(), 1);
    EXPECT_EQ(share.OnInterfaceThread(), 0);

    share.Answer();
    // The held question has to come back first; until then a tick would still find the source
    // busy.
    ASSERT_TRUE(QTest::qWaitFor([] { return FolderAnswer::Unreturned() == 0; }, 5000));
    window = RecordingWindow();
    dialogs.Answer(DialogAnswer::No);
    Tick();
    // The baseline stayed at 1 through the busy ticks, so the growth to 3 is announced now.
    EXPECT_EQ(window.calls,
              (QStringList{"timer off", "stop playback", "topmost on", "pause 1",
                           "prompt NewDocInQ", "pause 2", "topmost off", "timer on 0"}));
    EXPECT_EQ(state.LastAvailableCount, 3);
}

// On a share the count waits while the interface runs: a refresh that runs
// meanwhile (and moves a dictation away) leaves a newer count than the
// tick's, and nothing is announced from the older one.
TEST_F(WorkWaitingAlertTest, ARefreshWhileTheShareIsCountedKeepsItsNewerCount) {
    // Five files against a baseline of 2: a tick that trusted its own count would announce them.
    Files(5);
    state.LastAvailableCount = 2;
    state.AvailableCount = 2;
    // Atomic, because it is set on the interface thread and read where the folder is being listed.
    std::atomic<bool> refreshed{false};
    // The timer ends with the test.
    QObject scope;
    // With a delay of 0 this runs as soon as events are handled, which happens while Tick waits
    // for the share.
    QTimer::singleShot(0, &scope, [&] {
        // What a refresh's re-arm leaves: the count it listed.
        state.LastAvailableCount = state.AvailableCount = 4;
        refreshed = true;
    });
    // The share answers only once the refresh has run.
    ScopedListingFault slow([&](const QString& f, ListingStep step) {
        // Holds the listing at its opening until the refresh has run, so the tick's count is sure
        // to finish later. The limit of 20 seconds keeps the loop from running on if the refresh
        // never comes.
        if (step == ListingStep::Open && QDir::cleanPath(f) == QDir::cleanPath(folder)) {
            QElapsedTimer bound;
            bound.start();
            while (!refreshed && bound.elapsed() < 20000)
                QThread::msleep(5);
        }
        // No fault: the listing goes on and finds the five files.
        return 0;
    });
    Tick();
    EXPECT_TRUE(refreshed);
    // The tick gives up its result and starts the timer with the 7 second interval, just as when a
    // refresh holds it off.
    EXPECT_EQ(window.calls, (QStringList{"timer off", "timer on 7000"}));
    // The refresh's 4 stays, not the 5 the tick found on disk.
    EXPECT_EQ(state.AvailableCount, 4);
    EXPECT_EQ(state.LastAvailableCount, 4);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
} // namespace velmora::test
