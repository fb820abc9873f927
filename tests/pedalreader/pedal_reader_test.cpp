/*
 * Drives PedalReader through its polls and shutdown checks without an event loop, by calling its
 * methods and timer handlers directly. Fake pedals supply scripted reports, and the tests look at
 * the state file, the timers and the fakes' counters of opens, closes and reads. A poll finds and
 * opens a pedal if none is known, reads a report and publishes it. A shutdown check ends the
 * reader through the callback that counts in ends.
 */
#include <QDateTime>

#include <gtest/gtest.h>

#include "pedal_reader_fixture.h"
#include "pedalreader/pedal_reader.h"

namespace velmora::test {
namespace {

class PedalReaderTest : public PedalReaderFixture {
  protected:
    // The reader's start time is set 60 seconds back, so a shutdown file written during a test is
    // newer than the reader and counts as a request.
    void SetUp() override {
        PedalReaderFixture::SetUp();
        reader = std::make_unique<PedalReader>(
            folder, source, QDateTime::currentDateTime().addSecs(-60), [this] { ++ends; });
    }
    std::unique_ptr<PedalReader> reader;
    int ends = 0;
};

TEST_F(PedalReaderTest, LoadPublishesReleaseAndArmsBothTimers) {
    // A leftover pressed state, so that the "0" read below can only come from Load.
    WriteFile(StatePath(), "\"4\"\r\n");
    reader->Load();
    EXPECT_EQ(State(), QByteArray("\"0\"\r\n"));
    EXPECT_TRUE(reader->tmrContinuousDataCollect.isActive());
    EXPECT_EQ(reader->tmrContinuousDataCollect.interval(), 50);
    EXPECT_TRUE(reader->tmrCheckShutdown.isActive());
    EXPECT_EQ(reader->tmrCheckShutdown.interval(), 5000);
    reader->tmrContinuousDataCollect_Timer();
    EXPECT_TRUE(reader->tmrContinuousDataCollect.isActive()) << "re-armed after its poll";
}

TEST_F(PedalReaderTest, OtherProductIgnoredAndTheFirstPedalUsed) {
    FakeHidInterface* other = source.Add(kPedalVendorId, 0x0001);
    FakeHidInterface* stranger = source.Add(0x046D, kPedalProductId);
    FakeHidInterface* first = source.AddPedal();
    FakeHidInterface* second = source.AddPedal();
    // Byte 0 is the report id and byte 1 holds the pedal bits. The length is passed because the
    // text starts with a zero byte, which would otherwise end it at once.
    first->reads = {Report(QByteArray("\0\x02\0", 3))};
    second->reads = {Report(QByteArray("\0\x04\0", 3))};
    reader->PollPedal();
    EXPECT_TRUE(reader->DeviceKnown());
    // The sum is zero only if none of the three was opened, so a match on vendor or product alone
    // is not enough.
    EXPECT_EQ(other->opens + stranger->opens + second->opens, 0);
    EXPECT_EQ(first->opens, 1);
    EXPECT_EQ(State(), QByteArray("\"2\"\r\n")) << "found and read in the same poll";
}

// Two kinds of unusable pedal come before the good one: the first refuses to open, the second
// opens but has an input report length of 0. The search must go on past both within a single poll.
TEST_F(PedalReaderTest, APedalThatCannotBeOpenedIsPassedOver) {
    FakeHidInterface* locked = source.AddPedal();
    locked->openable = false;
    FakeHidInterface* empty = source.AddPedal(0);
    FakeHidInterface* usable = source.AddPedal();
    reader->PollPedal();
    EXPECT_TRUE(reader->DeviceKnown());
    EXPECT_EQ(empty->closes, 1) << "no input report: closed again";
    EXPECT_EQ(usable->opens, 1);
}

TEST_F(PedalReaderTest, PublishesTheLowNibbleOfTheFirstDataByte) {
    const std::pair<char, const char*> cases[] = {
        {0x03, "\"3\"\r\n"}, {0x1F, "\"F\"\r\n"}, {0x10, "\"0\"\r\n"},
        {0x05, "\"5\"\r\n"}, {0x00, "\"0\"\r\n"},
    };
    FakeHidInterface* pedal = source.AddPedal();
    for (const auto& [bits, record] : cases) {
        // One new report for each poll; the pedal stays open between them, which the counts after
        // the loop confirm.
        pedal->reads = {Report(QByteArray(1, '\0') + bits + '\0')};
        reader->PollPedal();
        EXPECT_EQ(State(), QByteArray(record)) << int(bits);
    }
    EXPECT_EQ(pedal->opens, 1);
    EXPECT_EQ(source.enumerations, 1) << "the pedal stays known";
}

// A report that holds only its id has no data byte. It is read but not taken for a release, so no
// state file appears.
TEST_F(PedalReaderTest, AnIdOnlyReportWritesNothing) {
    FakeHidInterface* pedal = source.AddPedal(1);
    pedal->reads = {Report(QByteArray(1, '\0'))};
    reader->PollPedal();
    EXPECT_TRUE(reader->DeviceKnown());
    EXPECT_EQ(pedal->readsMade, 1);
    EXPECT_FALSE(Exists(StatePath()));
}

// With no report scripted a read times out, which is not an error: the pedal stays known and is
// not opened again.
TEST_F(PedalReaderTest, ATimeoutKeepsTheDeviceOpen) {
    FakeHidInterface* pedal = source.AddPedal();
    WriteFile(StatePath(), "\"2\"\r\n");
    reader->PollPedal();
    reader->PollPedal();
    pedal->reads = {Report(QByteArray("\0\0\0", 3))};
    reader->PollPedal();
    EXPECT_TRUE(reader->DeviceKnown());
    EXPECT_EQ(pedal->opens, 1);
    EXPECT_EQ(pedal->closes, 0);
    EXPECT_EQ(pedal->timeouts, (QList<int>{1000, 1000, 1000}));
    EXPECT_EQ(State(), QByteArray("\"0\"\r\n")) << "the release after the quiet polls arrives";
}

// The pedal is held at "1" when the read fails. Publishing "0" keeps the file from showing it as
// pressed while no pedal is known; the next poll then searches, opens the same pedal a second time
// and reads from it.
TEST_F(PedalReaderTest, AReadErrorPublishesReleaseThenSearchesAgain) {
    FakeHidInterface* pedal = source.AddPedal();
    pedal->reads = {Report(QByteArray("\0\x01\0", 3)), ReadError()};
    reader->PollPedal();
    EXPECT_EQ(State(), QByteArray("\"1\"\r\n"));
    reader->PollPedal();
    EXPECT_EQ(State(), QByteArray("\"0\"\r\n"));
    EXPECT_FALSE(reader->DeviceKnown());
    EXPECT_EQ(pedal->closes, 1);
    pedal->reads = {Report(QByteArray("\0\x04\0", 3))};
    reader->PollPedal();
    EXPECT_TRUE(reader->DeviceKnown());
    EXPECT_EQ(pedal->opens, 2);
    EXPECT_EQ(State(), QByteArray("\"4\"\r\n"));
}

// While no pedal is known each poll enumerates again, so one plugged in later can be found.
TEST_F(PedalReaderTest, NoPedalWritesNothing) {
    source.Add(0x046D, 0xC52B);
    reader->PollPedal();
    reader->PollPedal();
    EXPECT_FALSE(reader->DeviceKnown());
    EXPECT_EQ(source.enumerations, 2);
    EXPECT_FALSE(Exists(StatePath()));
}

TEST_F(PedalReaderTest, ShutdownRequestsByContent) {
    const std::pair<const char*, bool> cases[] = {
        {"\"Shutdown\"\r\n", true},  {"Shutdown\n", true}, {"Shutdown,x\r\n", true},
        {"\"shutdown\"\r\n", false}, {"", false},          {nullptr, false},
    };
    for (const auto& [content, ends_] : cases) {
        SCOPED_TRACE(content ? content : "no file");
        QFile::remove(ShutdownPath());
        if (content) WriteFile(ShutdownPath(), content);
        // Every row gets a reader of its own, because a request that is accepted stops both
        // timers.
        PedalReader one(folder, source, QDateTime::currentDateTime().addSecs(-60),
                        [this] { ++ends; });
        FakeHidInterface* pedal = source.AddPedal();
        one.Load();
        one.PollPedal();
        // Written after Load has published "0", so a "0" found later shows that the shutdown
        // released the pedal, and a "2" that nothing was written.
        WriteFile(StatePath(), "\"2\"\r\n");
        ends = 0;
        one.tmrCheckShutdown_Timer();
        EXPECT_EQ(ends, ends_ ? 1 : 0);
        if (ends_) {
            EXPECT_FALSE(Exists(ShutdownPath()));
            EXPECT_EQ(State(), QByteArray("\"0\"\r\n"));
            EXPECT_EQ(pedal->closes, 1);
            EXPECT_FALSE(one.tmrContinuousDataCollect.isActive());
            EXPECT_FALSE(one.tmrCheckShutdown.isActive());
        } else {
            EXPECT_EQ(Exists(ShutdownPath()), content != nullptr) << "no request is left alone";
            EXPECT_EQ(State(), QByteArray("\"2\"\r\n"));
            EXPECT_EQ(pedal->closes, 0);
        }
        // Removes this row's pedal, so that the next reader opens the one added for its own row.
        source.interfaces.clear();
    }
}

TEST_F(PedalReaderTest, ARequestOlderThanTheReaderIsDeletedAndIgnored) {
    WriteFile(ShutdownPath(), PedalShutdownRecord());
    // Two minutes back is 60 seconds before the start time given to the reader in SetUp.
    DateFile(ShutdownPath(), QDateTime::currentDateTime().addSecs(-120));
    reader->Load();
    WriteFile(StatePath(), "\"2\"\r\n");
    reader->tmrCheckShutdown_Timer();
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(Exists(ShutdownPath()));
    EXPECT_EQ(State(), QByteArray("\"2\"\r\n"));
    EXPECT_TRUE(reader->tmrCheckShutdown.isActive());
    // The exit of the Velmora it serves ends it.
    WriteFile(ShutdownPath(), PedalShutdownRecord());
    // The same content with a current file time is accepted, so the file's age alone made the
    // difference.
    reader->tmrCheckShutdown_Timer();
    EXPECT_EQ(ends, 1);
}

} // namespace
} // namespace velmora::test
