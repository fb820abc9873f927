#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/pause.h"
#include "platform/ui/window_topmost.h"
#include "support/fake_clock.h"

namespace velmora {
namespace {

TEST(PauseSeconds, ZeroReturnsAtOnceAndRunsNoHandler) {
    FakeClock clock;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    PauseSeconds(clock, 0);
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(PauseSeconds, QueuedEventRunsInsideAOneSecondPause) {
    FakeClock clock;
    int ran = 0;
    // The handler moves the clock on by the pause's length, as if the second
    // had passed, so the test does not wait for it.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            ++ran;
            clock.Advance(1000);
        },
        Qt::QueuedConnection);
    QElapsedTimer elapsed;
    elapsed.start();
    PauseSeconds(clock, 1);
    EXPECT_EQ(ran, 1);
    EXPECT_LT(elapsed.elapsed(), 900);
}

// A Cancel pressed while a step waits (a handler run inside the pause sets
// its flag) ends the wait at the next turn of the events, not at its end;
// one never asked lets it run its length.
TEST(PauseSeconds, AStopAskedDuringThePauseEndsItAtTheNextTurn) {
    FakeClock clock;
    bool cancelled = false;
    int turnsAfter = 0;
    QMetaObject::invokeMethod(
        qApp, [&] { cancelled = true; }, Qt::QueuedConnection);
    const qint64 start = clock.MonotonicMs();
    PauseSeconds(clock, 30, [&] {
        if (cancelled) ++turnsAfter;
        return cancelled;
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(turnsAfter, 1);
    EXPECT_LT(clock.MonotonicMs() - start, 30000);
    const qint64 again = clock.MonotonicMs();
    PauseSeconds(clock, 0.1, [] { return false; });
    EXPECT_GE(clock.MonotonicMs() - again, 100);
}

TEST(PauseSeconds, LastsItsLengthOnTheMonotonicClock) {
    // Just before midnight on the wall clock: the pause does not care.
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 950)));
    const qint64 start = clock.MonotonicMs();
    QElapsedTimer elapsed;
    elapsed.start();
    PauseSeconds(clock, 0.1);
    EXPECT_GE(clock.MonotonicMs() - start, 100);
    EXPECT_GE(elapsed.elapsed(), 95);
    EXPECT_LT(elapsed.elapsed(), 1000);
    PauseTenthSecond(clock);
    EXPECT_GE(clock.MonotonicMs() - start, 200);
}

TEST(PauseSeconds, TimersTickDuringThePause) {
    FakeClock clock;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    PauseSeconds(clock, 0.1);
    EXPECT_GE(ticks, 3);
}

TEST(PauseSeconds, NestedPausesEachKeepTheirOwnStart) {
    FakeClock clock;
    qint64 innerEnd = 0;
    const qint64 start = clock.MonotonicMs();
    // 20 ms into the outer pause of 0.1 s, a handler pauses 0.2 s itself.
    QTimer::singleShot(20, [&] {
        PauseSeconds(clock, 0.2);
        innerEnd = clock.MonotonicMs();
    });
    PauseSeconds(clock, 0.1);
    const qint64 outerEnd = clock.MonotonicMs();
    ASSERT_GT(innerEnd, 0);
    EXPECT_GE(innerEnd - start, 220);
    // The inner pause finished first; the outer one was already past its
    // own length then and returned at once.
    EXPECT_GE(outerEnd, innerEnd);
    EXPECT_LT(outerEnd - innerEnd, 80);

    // Inner pause shorter than what is left of the outer one: the outer one
    // still lasts its own length.
    const qint64 start2 = clock.MonotonicMs();
    QTimer::singleShot(10, [&] { PauseSeconds(clock, 0.02); });
    PauseSeconds(clock, 0.15);
    EXPECT_GE(clock.MonotonicMs() - start2, 150);
}

TEST(SetWindowTopmost, ChangesOnlyTheStacking) {
    QMainWindow window;
    window.setGeometry(100, 80, 300, 200);
    window.show();
    const QRect before = window.geometry();
    SetWindowTopmost(&window, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry().size(), before.size());
    SetWindowTopmost(&window, true); // no change, nothing happens
    EXPECT_TRUE(window.isVisible());
    SetWindowTopmost(&window, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    SetWindowTopmost(&window, true);
    EXPECT_TRUE(window.isMinimized());

    QMainWindow hidden;
    SetWindowTopmost(&hidden, true);
    EXPECT_FALSE(hidden.isVisible());
    SetWindowTopmost(nullptr, true); // ignored
}

} // namespace
} // namespace velmora
