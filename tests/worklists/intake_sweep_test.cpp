// The sweep's fixed order, its halt tests, the settling pause and the end
// of the program, over fake steps (each step's own work is tested with it).
#include <QStringList>

#include <gtest/gtest.h>

#include "intake/intake_feedback.h"
#include "settings/run_state.h"
#include "worklists/intake_sweep.h"

namespace velmora::test {
namespace {

// Notes each light in the same list the fake steps write to, so one comparison checks the order of
// lamps, pauses and steps together. Labels and event processing leave no trace.
class RecordingFeedback : public IntakeFeedback {
  public:
    void SetLight(IntakeLight light, LightColor color) override {
        calls << IntakeLightName(light) + (color == LightColor::Yellow ? "=yellow" : "=other");
    }
    void SetLabel(IntakeLabel, const QString&) override {}
    void ProcessEvents() override {}
    QStringList& calls;
    explicit RecordingFeedback(QStringList& c) : calls(c) {}
};

class IntakeSweepTest : public ::testing::Test {
  protected:
    // Each step notes its name; `during` runs inside the named step.
    IntakeSweepSteps Steps(const QString& during = {}, std::function<void()> act = {}) {
        IntakeSweepSteps s;
        // The returned lambda outlives this call, so it keeps its own copies of the step to act in
        // and the action.
        auto step = [this, during, act](const char* name) {
            return [this, name, during, act] {
                // Noted before the action runs, so a step that cancels the sweep or ends the
                // program still appears in the list.
                calls << name;
                if (during == QLatin1String(name) && act) act();
            };
        };
        s.sortInQueueFiles = step("sort");
        s.routeFtpQueueFiles = step("ftp");
        s.autoImportDssQueue = step("dss");
        s.convertDs2QueueFiles = step("ds2");
        s.importEu2Files = step("eu2");
        s.importEw2Files = step("ew2");
        s.refreshAvailableWorkList = step("build");
        s.pause = [this](double seconds) { calls << QStringLiteral("pause %1").arg(seconds); };
        // Reads the member at each call, so a step that sets it during the run is seen by the next
        // test.
        s.programEnding = [this] { return ending; };
        return s;
    }
    // An empty source folder skips the intake steps, so every test starts with one set.
    void SetUp() override { state.ActiveSourceFolder = QStringLiteral("/sources/one/"); }
    void Run(IntakeSweepSteps steps, bool settle) {
        IntakeSweep(state, feedback, std::move(steps)).Run(settle);
    }
    RunState state;
    QStringList calls;
    // Declared after the list it refers to, which is therefore built first.
    RecordingFeedback feedback{calls};
    bool ending = false;
};

TEST_F(IntakeSweepTest, StepsRunInTheirFixedOrderAndSettleOnlyOnRequest) {
    const QStringList common = {"sort", "shapeFtp=yellow", "pause 0.1", "ftp", "dss", "ds2", "eu2",
                                "ew2"};
    const QStringList end = {"shapeUpdateFileList=yellow", "pause 0.1", "pause 0.1", "build"};
    Run(Steps(), false);
    EXPECT_EQ(calls, common + end);
    calls.clear();
    // Settling adds one entry, "pause 1", between the last intake step and the list light.
    Run(Steps(), true);
    EXPECT_EQ(calls, common + QStringList{"pause 1"} + end);
}

TEST_F(IntakeSweepTest, CancelSkipsTheStepsNotYetBegunButTheBuildRuns) {
    const struct {
        const char* cancelDuring;
        QStringList ran;
    } cases[] = {
        {"dss", {"sort", "ftp", "dss", "build"}},
        {"sort", {"sort", "build"}},
        {"ew2", {"sort", "ftp", "dss", "ds2", "eu2", "ew2", "build"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelDuring);
        // The cases share one state, so the flag left by the case before must be cleared. The last
        // case leaves it set, and the run after the loop depends on that.
        state.HaltAvailableRefresh = false;
        calls.clear();
        Run(Steps(c.cancelDuring, [this] { state.HaltAvailableRefresh = true; }), false);
        QStringList steps = calls;
        // Pauses contain a blank and lamp writes an equals sign; step names have neither, so only
        // the steps remain.
        steps.removeIf([](const QString& s) { return s.contains(' ') || s.contains('='); });
        EXPECT_EQ(steps, c.ran);
        // The lamp writes and pauses happen in any case.
        EXPECT_TRUE(calls.contains("shapeUpdateFileList=yellow"));
        EXPECT_TRUE(calls.contains("shapeFtp=yellow"));
    }
    // A flag set before the sweep skips the sort too.
    calls.clear();
    Run(Steps(), false);
    EXPECT_FALSE(calls.contains("sort"));
    EXPECT_TRUE(calls.contains("build"));
}

TEST_F(IntakeSweepTest, NoSourceFolderSkipsTheIntakeButTheBuildRuns) {
    // The intake would deliver into the working folder.
    state.ActiveSourceFolder.clear();
    Run(Steps(), false);
    EXPECT_EQ(calls, (QStringList{"shapeFtp=yellow", "pause 0.1", "shapeUpdateFileList=yellow",
                                  "pause 0.1", "pause 0.1", "build"}));
}

TEST_F(IntakeSweepTest, EditionMarkerLeavesTheFtpLightOff) {
    // The marker takes away the lamp write alone; the intake steps still run.
    state.FerrovantEdition = true;
    Run(Steps(), false);
    EXPECT_FALSE(calls.contains("shapeFtp=yellow"));
    EXPECT_TRUE(calls.contains("ew2"));
    EXPECT_TRUE(calls.contains("build"));
}

// A failed conversion that ends the program: no later step and no build.
TEST_F(IntakeSweepTest, NothingRunsOnceTheProgramIsEnding) {
    // Run with settling on, so "ds2" as the last entry rules out a later pause or lamp write as
    // well as a later step.
    Run(Steps("ds2", [this] { ending = true; }), true);
    EXPECT_EQ(calls.last(), "ds2");
    calls.clear();
    // The ending flag is still set from the first run, so this sweep leaves not even a lamp write.
    Run(Steps(), false);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(IntakeSweepTest, CallersSwitchAllSixLightsOff) {
    SwitchIntakeLightsOff(feedback);
    EXPECT_EQ(calls.size(), 6);
    // The size alone would also accept a yellow light; the filter shows that none of the six is.
    EXPECT_EQ(calls.filter("=other").size(), 6);
}

} // namespace
} // namespace velmora::test
