#include "player/pedal_inputs.h"

#include <QTimer>

#include "pedalreader/pedal_exchange_files.h"
#include "platform/pedal/serial_pedal_lines.h"
#include "player/pedal_test_frame.h"
#include "settings/run_state.h"

namespace velmora {

void ApplyPedalStateRule(RunState& s) {
    const int held = int(s.LeftPedalDown) + int(s.CenterPedalDown) + int(s.RightPedalDown);
    if (held == 0)
        s.PedalState = 0;
    else if (held == 1)
        s.PedalState = s.LeftPedalDown ? 1 : s.CenterPedalDown ? 2 : 3;
}

PedalInputs::PedalInputs(RunState& state, const QString& programFolder, QTimer* hidTimer,
                         QTimer* serialTimer, PedalTestFrame& testFrame,
                         std::unique_ptr<SerialLineSource> serialPort, PedalInputHooks hooks)
    : state_(state), programFolder_(programFolder), hidTimer_(hidTimer), serialTimer_(serialTimer),
      testFrame_(testFrame), serialPort_(std::move(serialPort)), hooks_(std::move(hooks)) {
    connections_ << QObject::connect(hidTimer_, &QTimer::timeout, hidTimer_,
                                     [this] { TmrHIDRead_Timer(); });
    connections_ << QObject::connect(serialTimer_, &QTimer::timeout, serialTimer_,
                                     [this] { tmrSerialFootPedal_Timer(); });
}

PedalInputs::~PedalInputs() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

bool PedalInputs::OpenSerialFootPedal(int number) {
    if (number >= 1 && serialPort_->Open(number)) {
        serialTimer_->start();
        return true;
    }
    serialTimer_->stop();
    for (Pedal p : {Pedal::Centre, Pedal::Left, Pedal::Right})
        testFrame_.SetPedalLamp(p, false);
    return false;
}

void PedalInputs::SetPedal(Pedal pedal, bool held) {
    bool& flag = pedal == Pedal::Left     ? state_.LeftPedalDown
                 : pedal == Pedal::Centre ? state_.CenterPedalDown
                                          : state_.RightPedalDown;
    flag = held;
    if (held) state_.PedalState = pedal == Pedal::Left ? 1 : pedal == Pedal::Centre ? 2 : 3;
    testFrame_.SetPedalLamp(pedal, held);
}

void PedalInputs::ReleaseAll() {
    for (Pedal p : {Pedal::Left, Pedal::Centre, Pedal::Right})
        SetPedal(p, false);
}

bool PedalInputs::ButtonsAllowDispatch() const {
    return (state_.PedalState == 2 && hooks_.playEnabled()) || hooks_.stopEnabled();
}

bool PedalInputs::Dispatch() {
    // The centre pedal runs the whole Play action, whose boxes and pauses
    // let ticks run meanwhile: none of them may start a second dispatch.
    if (dispatching_) return false;
    // Under a question a press does what a key typed outside it does:
    // nothing, and it is spent, so that nothing opens or plays behind the
    // question nor once it is answered. A release still stops what ran
    // before the question showed.
    if (state_.PedalState != 0 && hooks_.questionShown && hooks_.questionShown()) return true;
    dispatching_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{dispatching_};
    hooks_.handleFootPedalState();
    return true;
}

void PedalInputs::tmrSerialFootPedal_Timer() {
    serialTimer_->stop();
    if (!dispatching_) {
        const SerialPedalLines lines = serialPort_->Lines();
        SetPedal(Pedal::Left, lines.cd);
        SetPedal(Pedal::Centre, lines.dsr);
        SetPedal(Pedal::Right, lines.cts);
        ApplyPedalStateRule(state_);
        // A change the buttons hold back is dispatched at a later tick.
        if (state_.PedalState != state_.LastPedalState && ButtonsAllowDispatch() && Dispatch())
            state_.LastPedalState = state_.PedalState;
    }
    serialTimer_->start();
}

void PedalInputs::TmrHIDRead_Timer() {
    // A tick inside a dispatch leaves the pedal for the next one: the state
    // file keeps its content and the watcher its reports.
    if (dispatching_) return;
    if (state_.UsePedalReader)
        ApplyReaderPedalValue(ReadPedalStateValue(programFolder_));
    else
        ApplyHidBatch(hooks_.getWatcherData());
}

void PedalInputs::ApplyReaderPedalValue(const QString& value) {
    testFrame_.ShowTreadwireData(value);
    if (value == QLatin1String("0"))
        ReleaseAll();
    else if (value == QLatin1String("1"))
        SetPedal(Pedal::Left, true);
    else if (value == QLatin1String("2"))
        SetPedal(Pedal::Centre, true);
    else if (value == QLatin1String("4"))
        SetPedal(Pedal::Right, true);
    ApplyPedalStateRule(state_);
    if (state_.PedalState != state_.LastPedalState && !Dispatch()) return;
    state_.LastPedalState = state_.PedalState;
}

void PedalInputs::ApplyHidBatch(const QByteArray& batch) {
    const int count = int(batch.size());
    if (count == 0) return;
    if (HidReportLength_ < 2) {
        if (count % 2 == 1)
            HidReportLength_ = 3;
        else if (count % 3 != 0)
            HidReportLength_ = 2;
        else
            return; // 6, 12, ...: either length fits
    }
    const int length = HidReportLength_;
    // The count over the length, halves to the even number.
    int reports = count / length;
    const int rest = count % length;
    if (2 * rest > length || (2 * rest == length && reports % 2 == 1)) ++reports;
    // A rounded-up last report reads zeros past the count.
    const QByteArray bytes = batch.leftJustified(reports * length + 2, '\0');
    for (int i = 0; i < reports; ++i)
        ApplyHidPedalReport({quint8(bytes[i * length]), quint8(bytes[i * length + 1])});
}

void PedalInputs::ApplyHidPedalReport(const std::array<quint8, 2>& report) {
    if (report[0] != 0) return;
    const quint8 bits = report[1];
    if (bits == 0) {
        ReleaseAll();
    } else {
        SetPedal(Pedal::Left, bits & 1);
        SetPedal(Pedal::Centre, bits & 2);
        SetPedal(Pedal::Right, bits & 4);
    }
    ApplyPedalStateRule(state_);
    if (ButtonsAllowDispatch()) Dispatch();
}

} // namespace velmora
