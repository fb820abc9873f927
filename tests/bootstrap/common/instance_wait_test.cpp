/*
 * Checks that WaitForInstanceLock returns a held lock when it is free, and an empty result when
 * another SingleInstance holds it or it cannot be made.
 */
#include "bootstrap/common/instance_wait.h"

#include "support/fake_clock.h"
#include "support/temp_drive.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(InstanceWait, TakesAFreeLock) {
    test::TempDrive drive;
    FakeClock clock;
    // With a wait of 0 a free lock must still be tried once and taken.
    auto lock = WaitForInstanceLock(drive.ProgramFolder(), clock, 0);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->IsHeld());
    // Released, the program can take it.
    lock.reset();
    SingleInstance program(drive.ProgramFolder());
    EXPECT_TRUE(program.TryTake());
}

TEST(InstanceWait, GivesUpWhileTheProgramHoldsTheLock) {
    test::TempDrive drive;
    FakeClock clock;
    // Must stay in scope until the wait has returned, since it stands for the running program.
    SingleInstance program(drive.ProgramFolder());
    ASSERT_TRUE(program.TryTake());
    EXPECT_FALSE(WaitForInstanceLock(drive.ProgramFolder(), clock, 200));
}

TEST(InstanceWait, GivesUpWhenTheLockCannotBeMade) {
    test::TempDrive drive;
    FakeClock clock;
    EXPECT_FALSE(WaitForInstanceLock(drive.Path(QStringLiteral("missing/folder")), clock, 0));
}

} // namespace
} // namespace velmora
