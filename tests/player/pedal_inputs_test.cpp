/*
 * Drives PedalInputs through its three sources: the lines of a serial port, the file of the pedal
 * reader, and the reports of the HID watcher. Each source ends in the shared RunState and, if the
 * rules allow it, in the handleFootPedalState hook, which the fixture records. Most tests call the
 * timer handlers directly, so that each tick happens at a known point; the last one lets real
 * timers run. The states are 0 for none, 1 left, 2 centre and 3 right.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include "pedalreader/pedal_exchange_files.h"
#include "platform/pedal/serial_pedal_lines.h"
#include "player/pedal_inputs.h"
#include "player/pedal_test_frame.h"
#include "settings/run_state.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// Notes every port number it is asked for, also when it refuses, so a test can tell a failed
// attempt from none at all.
class FakeSerialLines : public SerialLineSource {
  public:
    bool Open(int number) override {
        opened << number;
        return openResult;
    }
    SerialPedalLines Lines() override { return lines; }
    SerialPedalLines lines;
    bool openResult = true;
    QList<int> opened;
};

class RecordingTestFrame : public PedalTestFrame {
  public:
    void SetPedalLamp(Pedal pedal, bool held) override { lamps[int(pedal)] = held ? 1 : 0; }
    void ShowTreadwireData(const QString& value) override { shown << value; }
    std::array<int, 3> lamps{-1, -1, -1}; // -1: never set
    QStringList shown;
};

class PedalInputsTest : public ::testing::Test {
  protected:
    // Some tests call this again to get a new PedalInputs. It does not reset state, dispatched,
    // the lamps or the button flags, so those tests must clear what they rely on.
    void SetUp() override {
        folder = drive.ProgramFolder();
        auto lines = std::make_unique<FakeSerialLines>();
        // Taken before the move below, after which lines is null.
        serial = lines.get();
        PedalInputHooks hooks;
        // The state is noted before duringDispatch runs, so a nested dispatch would show up after
        // the outer one in the list.
        hooks.handleFootPedalState = [this] {
            dispatched << state.PedalState;
            if (duringDispatch) duringDispatch();
        };
        hooks.playEnabled = [this] { return playEnabled; };
        hooks.stopEnabled = [this] { return stopEnabled; };
        // Each call hands over one batch; with none left it gives an empty array, as when no
        // report is waiting.
        hooks.getWatcherData = [this] {
            return batches.isEmpty() ? QByteArray() : batches.takeFirst();
        };
        hooks.questionShown = [this] { return questionShown; };
        inputs = std::make_unique<PedalInputs>(state, folder, &hidTimer, &serialTimer, frame,
                                               std::move(lines), std::move(hooks));
    }
    void SerialTick(bool cd, bool dsr, bool cts) {
        serial->lines = {cd, dsr, cts};
        inputs->tmrSerialFootPedal_Timer();
    }
    // Writes the value in the file's form, quoted and ended by CR LF, then ticks: 1 becomes "1"
    // with its line end.
    void ReaderTick(const char* value) {
        QFile file(PedalStateFilePath(folder));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("\"") + value + "\"\r\n");
        // Closed before the tick, so that the buffered text is on disk when the handler reads it.
        file.close();
        inputs->TmrHIDRead_Timer();
    }

    TempDrive drive;
    QString folder;
    RunState state;
    QTimer hidTimer;
    QTimer serialTimer;
    RecordingTestFrame frame;
    FakeSerialLines* serial = nullptr;
    std::unique_ptr<PedalInputs> inputs;
    bool playEnabled = false;
    bool stopEnabled = false;
    bool questionShown = false;
    QList<int> dispatched;
    QList<QByteArray> batches;
    std::function<void()> duringDispatch;
};

// When several pedals are down, right wins over centre and centre over left, while the lamps show
// each line by itself: cd and cts together give state 3 with lamps 1, 0, 1.
TEST_F(PedalInputsTest, SerialLinesAndTheStateRule) {
    struct Case {
        bool cd, dsr, cts;
        int state;
        std::array<int, 3> lamps;
    };
    // Each row's state differs from the one before it, as a tick that changes nothing dispatches
    // nothing.
    const Case cases[] = {
        {true, true, false, 2, {1, 1, 0}},  {true, false, true, 3, {1, 0, 1}},
        {false, true, false, 2, {0, 1, 0}}, {true, true, true, 3, {1, 1, 1}},
        {true, false, false, 1, {1, 0, 0}}, {false, false, false, 0, {0, 0, 0}},
    };
    stopEnabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cd << c.dsr << c.cts);
        dispatched.clear();
        SerialTick(c.cd, c.dsr, c.cts);
        EXPECT_EQ(state.PedalState, c.state);
        EXPECT_EQ(frame.lamps, c.lamps);
        EXPECT_EQ(dispatched, QList<int>{c.state});
        EXPECT_EQ(state.LastPedalState, c.state);
        EXPECT_TRUE(serialTimer.isActive()) << "re-armed after the tick";
    }
    SerialTick(false, false, false);
    EXPECT_EQ(dispatched, QList<int>{0}) << "no change, no second dispatch";
}

// A state the buttons hold back is not written to LastPedalState, so it still counts as a change
// at the next tick. That is how a pedal held down takes effect as soon as its button is enabled.
TEST_F(PedalInputsTest, SerialWaitsForTheButtons) {
    SerialTick(true, false, false);
    SerialTick(false, false, false);
    EXPECT_TRUE(dispatched.isEmpty());
    EXPECT_EQ(state.LastPedalState, 0);
    SerialTick(false, true, false);
    SerialTick(false, true, false);
    EXPECT_TRUE(dispatched.isEmpty());
    playEnabled = true;
    SerialTick(false, true, false);
    // The second tick finds the state already dispatched and adds nothing.
    SerialTick(false, true, false);
    EXPECT_EQ(dispatched, QList<int>{2}) << "the held centre pedal plays once Play is enabled";
    EXPECT_EQ(state.LastPedalState, 2);
    playEnabled = false;
    SerialTick(true, false, false);
    EXPECT_EQ(dispatched, QList<int>{2}) << "left with Stop disabled";
}

TEST_F(PedalInputsTest, SerialTimerIsOffWhileItsDispatchRuns) {
    stopEnabled = true;
    serialTimer.start();
    // Starts as true, so the test also fails if the dispatch never runs.
    bool activeInside = true;
    duringDispatch = [&] { activeInside = serialTimer.isActive(); };
    SerialTick(true, false, false);
    EXPECT_FALSE(activeInside);
    EXPECT_TRUE(serialTimer.isActive());
}

TEST_F(PedalInputsTest, OpeningTheSerialPort) {
    EXPECT_TRUE(inputs->OpenSerialFootPedal(3));
    EXPECT_TRUE(serialTimer.isActive());
    serial->openResult = false;
    EXPECT_FALSE(inputs->OpenSerialFootPedal(4));
    EXPECT_FALSE(serialTimer.isActive());
    EXPECT_EQ(frame.lamps, (std::array<int, 3>{0, 0, 0}));
    EXPECT_FALSE(inputs->OpenSerialFootPedal(0));
    EXPECT_EQ(serial->opened, (QList<int>{3, 4})) << "port 0 is never tried";
}

// The file holds 1, 2 or 4 for left, centre or right, so 4 becomes state 3. A value such as 3
// dispatches nothing, and 0 releases all pedals. Both buttons stay disabled here, yet the single
// pedals and the release are dispatched.
TEST_F(PedalInputsTest, ReaderFileSequence) {
    state.UsePedalReader = true;
    for (const char* value : {"0", "1", "3", "0"})
        ReaderTick(value);
    EXPECT_EQ(dispatched, (QList<int>{1, 0})) << "3 is no single pedal";
    EXPECT_EQ(frame.shown, (QStringList{"0", "1", "3", "0"}));
    EXPECT_EQ(frame.lamps, (std::array<int, 3>{0, 0, 0}));
    ReaderTick("1");
    // Left is still marked as down from the 1 before; the state is 3 because right wins.
    ReaderTick("4");
    EXPECT_EQ(dispatched, (QList<int>{1, 0, 1, 3}));
    EXPECT_TRUE(state.LeftPedalDown) << "a single value never clears the others";
    ReaderTick("0");
    ReaderTick("2");
    EXPECT_EQ(dispatched.last(), 2) << "the centre pedal plays whatever the buttons";
    EXPECT_EQ(state.LastPedalState, 2);
    // Without the file the state stays as it was, so a file missing for a moment does not release
    // a held pedal.
    QFile::remove(PedalStateFilePath(folder));
    inputs->TmrHIDRead_Timer();
    EXPECT_EQ(frame.shown.last(), QString()) << "a missing file gives no value";
    EXPECT_EQ(state.PedalState, 2);
    EXPECT_EQ(dispatched.size(), 6);
}

// Reports are 2 or 3 bytes long, and the size of a batch has to tell which. 3 bytes mean one
// report of 3, and 4 mean two of 2, but 6 fit both lengths, so that batch is dropped and the next
// one decides.
TEST_F(PedalInputsTest, WatcherReportLengthFromTheFirstBatchThatTellsIt) {
    struct Case {
        QList<QByteArray> batches;
        int length;
        QList<int> dispatched;
    };
    const Case cases[] = {
        {{QByteArray("\0\x01\0", 3)}, 3, {1}},
        {{QByteArray("\0\x01\0\0", 4)}, 2, {1, 0}},
        {{QByteArray("\0\x01\0\0\x04\0", 6), QByteArray("\0\x02\0", 3)}, 3, {2}},
        {{QByteArray("\0\x01\0\0\x04\0", 6), QByteArray("\0\x02\0\0", 4)}, 2, {2, 0}},
    };
    stopEnabled = true;
    for (const Case& c : cases) {
        // The length is remembered once found, so each row needs a new PedalInputs.
        SetUp();
        dispatched.clear();
        batches = c.batches;
        for (int i = 0; i < c.batches.size(); ++i)
            inputs->TmrHIDRead_Timer();
        EXPECT_EQ(inputs->HidReportLength(), c.length);
        EXPECT_EQ(dispatched, c.dispatched);
    }
}

// The first byte is the report number and the second a mask with 1 for left, 2 for centre and 4
// for right. Mask 3 is left and centre, which gives state 2; mask 7 gives 3.
TEST_F(PedalInputsTest, WatcherReports) {
    stopEnabled = true;
    const std::pair<std::array<quint8, 2>, int> cases[] = {
        {{0, 4}, 3}, {{0, 3}, 2}, {{0, 0}, 0}, {{0, 7}, 3}, {{0, 1}, 1},
    };
    for (const auto& [report, expected] : cases) {
        dispatched.clear();
        inputs->ApplyHidPedalReport(report);
        EXPECT_EQ(state.PedalState, expected);
        EXPECT_EQ(dispatched, QList<int>{expected});
    }
    dispatched.clear();
    // The state checked below is still the 1 from the last row.
    inputs->ApplyHidPedalReport({1, 0});
    EXPECT_TRUE(dispatched.isEmpty()) << "report number 1 is ignored";
    EXPECT_EQ(state.PedalState, 1);
    EXPECT_EQ(state.LastPedalState, 0) << "the watcher never updates it";
    stopEnabled = false;
    inputs->ApplyHidPedalReport({0, 1});
    EXPECT_TRUE(dispatched.isEmpty());
    playEnabled = true;
    inputs->ApplyHidPedalReport({0, 2});
    EXPECT_EQ(dispatched, QList<int>{2});
}

TEST_F(PedalInputsTest, TwoReportsInOneBatchDispatchTwiceInOrder) {
    stopEnabled = true;
    // The right press in the first batch is lost with it. The 7 bytes settle the length as 3: a
    // left press, a release and one byte over, which dispatches nothing.
    batches = {QByteArray("\0\x04\0\0\0\0", 6), QByteArray("\0\x01\0\0\0\0\0", 7)};
    inputs->TmrHIDRead_Timer();
    EXPECT_TRUE(dispatched.isEmpty()) << "6 bytes cannot tell the length";
    inputs->TmrHIDRead_Timer();
    EXPECT_EQ(inputs->HidReportLength(), 3);
    EXPECT_EQ(dispatched, (QList<int>{1, 0}));
    // The second report lacks its last byte, but its number and mask are there, and that is enough
    // to dispatch 3.
    batches = {QByteArray("\0\x02\0\0\x04", 5)};
    dispatched.clear();
    inputs->TmrHIDRead_Timer();
    EXPECT_EQ(dispatched, (QList<int>{2, 3})) << "5 bytes make two reports of 3";
}

TEST_F(PedalInputsTest, ANestedDispatchIsRefused) {
    state.UsePedalReader = true;
    stopEnabled = true;
    int nested = 0;
    duringDispatch = [&] {
        // Only the first dispatch ticks again; otherwise dispatches that did nest would go on
        // without end.
        if (nested++ > 0) return;
        // Ticks that run while the Play action waits on a box.
        ReaderTick("0");
        SerialTick(true, false, false);
        EXPECT_TRUE(inputs->Dispatching());
    };
    ReaderTick("2");
    EXPECT_EQ(dispatched, QList<int>{2});
    // Still 2 although the file already said 0 during the dispatch. Had the refused tick stored
    // its 0, the release would look like no change and be lost.
    EXPECT_EQ(state.LastPedalState, 2);
    EXPECT_TRUE(serialTimer.isActive()) << "the skipped serial tick is re-armed";
    duringDispatch = nullptr;
    // The file still holds the 0 written during the dispatch, so it need not be written again.
    inputs->TmrHIDRead_Timer();
    EXPECT_EQ(dispatched, (QList<int>{2, 0})) << "the release is dispatched at the next tick";
    EXPECT_FALSE(inputs->Dispatching());
}

// Under a question a press of any pedal input is spent, as a key typed
// outside the box: nothing is dispatched then, nor once the question has
// gone while the pedal is still held. A release is dispatched (it only
// stops), and a press after the question goes through.
TEST_F(PedalInputsTest, UnderAQuestionAPressIsSpent) {
    // The centre pedal is 2 as a file value, as a mask and as a state, so one number serves all
    // three inputs.
    const struct {
        const char* input;
        std::function<void(int)> press; // 0 none, 2 centre
    } inputs_[] = {
        {"serial lines", [this](int pedal) { SerialTick(false, pedal == 2, false); }},
        {"pedal reader's file",
         [this](int pedal) {
             state.UsePedalReader = true;
             ReaderTick(pedal == 2 ? "2" : "0");
         }},
        {"watcher",
         [this](int pedal) {
             // The watcher reports changes only: a pedal still held sends
             // nothing.
             if (pedal == state.PedalState) return;
             inputs->ApplyHidPedalReport({0, quint8(pedal)});
         }},
    };
    for (const auto& in : inputs_) {
        SCOPED_TRACE(in.input);
        SetUp();
        dispatched.clear();
        // SetUp leaves the state alone, so what the previous input left behind is cleared here.
        state.PedalState = state.LastPedalState = 0;
        state.LeftPedalDown = state.CenterPedalDown = state.RightPedalDown = false;
        // With both buttons enabled, only the question can hold a press back.
        playEnabled = stopEnabled = true;
        questionShown = true;
        in.press(2);
        EXPECT_EQ(state.PedalState, 2) << "the pedal is still read";
        EXPECT_TRUE(dispatched.isEmpty());
        questionShown = false;
        // The pedal is still held, so this is a further tick and not a new press.
        in.press(2);
        EXPECT_TRUE(dispatched.isEmpty()) << "a press spent under the question stays spent";
        in.press(0);
        EXPECT_EQ(dispatched, QList<int>{0});
        questionShown = true;
        in.press(2);
        // The release is dispatched even though its press never was, so 0 appears twice in a row.
        in.press(0);
        EXPECT_EQ(dispatched, (QList<int>{0, 0})) << "a release goes through";
        questionShown = false;
        in.press(2);
        EXPECT_EQ(dispatched, (QList<int>{0, 0, 2}));
    }
}

// No handler is called directly here, so this shows that PedalInputs is connected to the two
// timers it was given.
TEST_F(PedalInputsTest, TheMainWindowTimersDriveTheInputs) {
    state.UsePedalReader = true;
    ASSERT_TRUE(WritePedalState(folder, 1));
    hidTimer.setInterval(1);
    hidTimer.start();
    serial->lines = {false, false, true};
    stopEnabled = true;
    serialTimer.setInterval(1);
    serialTimer.start();
    // Ends the loop after 10 seconds if a dispatch never comes, so the test fails instead of
    // hanging.
    QDeadlineTimer deadline(10000);
    while (dispatched.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Compared as sets, because either timer may fire first: the file gives 1, and the cts line
    // gives 3.
    EXPECT_EQ(QSet<int>(dispatched.begin(), dispatched.end()), (QSet<int>{1, 3}));
}

} // namespace
} // namespace velmora::test
