/*
 * Runs the pedal watcher against a fake set of HID interfaces, which count opens and closes and
 * play back queued reads. StartWatch looks for the pedal and gives a handle, GetData drains the
 * reports waiting for that handle, and StopWatch closes the device.
 */
#include <gtest/gtest.h>

#include "platform/pedal/pedalsense.h"
#include "support/fake_hid_source.h"

namespace velmora {
namespace {

using test::FakeHidInterface;
using test::FakeHidSource;
using test::ReadError;
using test::Report;

struct WatcherTest : ::testing::Test {
    WatcherTest() {
        auto owned = std::make_unique<FakeHidSource>();
        // The raw pointer is taken before the move, which leaves owned null. The watcher is given
        // ownership, so source must not be used once the watcher is gone.
        source = owned.get();
        watcher = std::make_unique<HidPedalsense>(std::move(owned));
    }
    FakeHidSource* source = nullptr;
    std::unique_ptr<HidPedalsense> watcher;
};

TEST_F(WatcherTest, WatchesOnlyThePedal) {
    FakeHidInterface* other = source->Add(kPedalVendorId, 0x0001);
    qint32 monitor = 0;
    EXPECT_EQ(watcher->StartWatch(255, 12, 3, monitor), 0);
    EXPECT_EQ(monitor, 0);
    EXPECT_EQ(other->opens, 0);
    source->AddPedal();
    EXPECT_EQ(watcher->StartWatch(255, 12, 3, monitor), 1);
    EXPECT_EQ(monitor, 255);
    EXPECT_EQ(other->opens, 0);
    EXPECT_TRUE(watcher->GetData(monitor + 1).isEmpty()) << "another handle";
}

TEST_F(WatcherTest, HandsOnWholeReportsUpToOneHundredBytes) {
    FakeHidInterface* pedal = source->AddPedal(3);
    // 34 reports of 3 bytes make 102 bytes. Only 33 of them fit into 100, so the first call gives
    // 99 and the last report waits, whole, for the second.
    for (int i = 0; i < 34; ++i)
        pedal->reads.append(Report(QByteArray("\0\x02\0", 3)));
    qint32 monitor = 0;
    ASSERT_EQ(watcher->StartWatch(255, 12, 3, monitor), 1);
    const QByteArray first = watcher->GetData(monitor);
    EXPECT_EQ(first.size(), 99);
    EXPECT_EQ(first.left(3), QByteArray("\0\x02\0", 3));
    EXPECT_EQ(watcher->GetData(monitor).size(), 3);
    EXPECT_TRUE(watcher->GetData(monitor).isEmpty());
    for (int timeout : pedal->timeouts)
        EXPECT_EQ(timeout, 0) << "the watcher never waits";
}

TEST_F(WatcherTest, AFailedPedalIsOpenedAgainAtTheNextCall) {
    FakeHidInterface* pedal = source->AddPedal(3);
    // The report read before the error is still handed on, and the pedal is closed in that same
    // call.
    pedal->reads = {Report(QByteArray("\0\x01\0", 3)), ReadError()};
    qint32 monitor = 0;
    ASSERT_EQ(watcher->StartWatch(255, 12, 3, monitor), 1);
    EXPECT_EQ(watcher->GetData(monitor), QByteArray("\0\x01\0", 3));
    EXPECT_EQ(pedal->closes, 1);
    pedal->reads = {Report(QByteArray("\0\0\0", 3))};
    EXPECT_EQ(watcher->GetData(monitor), QByteArray("\0\0\0", 3));
    EXPECT_EQ(pedal->opens, 2);
    watcher->StopWatch(monitor);
    EXPECT_EQ(pedal->closes, 2);
    EXPECT_TRUE(watcher->GetData(monitor).isEmpty());
}

} // namespace
} // namespace velmora
