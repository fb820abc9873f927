/*
 * Follows TreadwireProgram from its start through the splash pause to the running reader. Start
 * takes a lock and shows the splash; the reader exists only once the pause timer has fired, and
 * until then the state file is left alone. The tests fire that timer by hand and count the splash
 * and end callbacks.
 */
#include <gtest/gtest.h>

#include "pedal_reader_fixture.h"
#include "pedalreader/pedal_reader.h"
#include "pedalreader/treadwire_program.h"
#include "support/fake_clock.h"

namespace velmora::test {
namespace {

class TreadwireProgramTest : public PedalReaderFixture {
  protected:
    // Programs made here share the folder and the counters, so two of them compete for one lock,
    // and shows counts the splashes of both.
    std::unique_ptr<TreadwireProgram> Make() {
        TreadwireSplashHooks hooks;
        hooks.show = [this] { ++shows; };
        hooks.hide = [this] { ++hides; };
        return std::make_unique<TreadwireProgram>(folder, source, clock, hooks, [this] { ++ends; });
    }
    FakeClock clock{QDateTime::currentDateTime()};
    int shows = 0;
    int hides = 0;
    int ends = 0;
};

TEST_F(TreadwireProgramTest, TheSplashPauseThenTheHiddenReader) {
    auto program = Make();
    ASSERT_TRUE(program->Start());
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(program->tmrSplashPause.isActive());
    EXPECT_EQ(program->tmrSplashPause.interval(), 3000);
    EXPECT_EQ(program->Reader(), nullptr);
    EXPECT_FALSE(Exists(StatePath())) << "nothing is written during the splash";
    program->tmrSplashPause_Timer();
    EXPECT_FALSE(program->tmrSplashPause.isActive());
    EXPECT_EQ(hides, 1);
    ASSERT_NE(program->Reader(), nullptr);
    EXPECT_TRUE(program->Reader()->tmrContinuousDataCollect.isActive());
    EXPECT_EQ(State(), QByteArray("\"0\"\r\n"));
}

TEST_F(TreadwireProgramTest, ASecondInstanceEndsWithoutTouchingAnyFile) {
    auto first = Make();
    ASSERT_TRUE(first->Start());
    auto second = Make();
    EXPECT_FALSE(second->Start());
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(second->tmrSplashPause.isActive());
    EXPECT_FALSE(Exists(StatePath()));
    // Destroying the first program releases the lock, so a third can start in the same folder.
    first.reset();
    EXPECT_TRUE(Make()->Start()) << "the lock goes with the first";
}

TEST_F(TreadwireProgramTest, AShutdownRequestFromBeforeTheStartIsIgnored) {
    WriteFile(ShutdownPath(), PedalShutdownRecord());
    // Dated 30 seconds before the clock's time, so the reader's first check deletes the file
    // without ending the program.
    DateFile(ShutdownPath(), clock.Now().addSecs(-30));
    auto program = Make();
    ASSERT_TRUE(program->Start());
    program->tmrSplashPause_Timer();
    program->Reader()->tmrCheckShutdown_Timer();
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(Exists(ShutdownPath()));
}

} // namespace
} // namespace velmora::test
