#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QTimer;

namespace velmora {

class PedalTestFrame;
class SerialLineSource;
struct RunState;
enum class Pedal;

// What the pedal inputs reach outside the player.
struct PedalInputHooks {
    // The pedal dispatcher (HandleFootPedalState): reads PedalState.
    std::function<void()> handleFootPedalState;
    // Whether cmdPlay and cmdStop are enabled now.
    std::function<bool()> playEnabled;
    std::function<bool()> stopEnabled;
    // The watcher's reports since the last call (GetData with MyMonitor).
    std::function<QByteArray()> getWatcherData;
    // Whether a question or box of the program is shown (the exit
    // question, a message box): a press is then spent on nothing.
    std::function<bool()> questionShown;
};

// The state rule every input applies after updating the three held flags:
// one flag alone gives its pedal; several keep the last of left, centre,
// right already set while the flags were updated; none gives 0.
void ApplyPedalStateRule(RunState& state);

// The three foot-pedal inputs: the serial pedal's modem lines on
// tmrSerialFootPedal, and on TmrHIDRead either Treadwire's state file
// (UsePedalReader) or the USB watcher. Each sets the shared pedal state,
// lights the lamps and hands a change to the dispatcher; a dispatch never
// starts while another runs.
class PedalInputs {
  public:
    // The timers are the main window's; what is handed in must outlive it.
    PedalInputs(RunState& state, const QString& programFolder, QTimer* hidTimer,
                QTimer* serialTimer, PedalTestFrame& testFrame,
                std::unique_ptr<SerialLineSource> serialPort, PedalInputHooks hooks);
    ~PedalInputs();
    PedalInputs(const PedalInputs&) = delete;
    PedalInputs& operator=(const PedalInputs&) = delete;

    // Opens the serial pedal's port COM <number> and starts its timer; on
    // failure stops the timer, greys the lamps and returns false.
    bool OpenSerialFootPedal(int number);

    void tmrSerialFootPedal_Timer();
    void TmrHIDRead_Timer();
    void ApplyReaderPedalValue(const QString& value);
    // One batch of the watcher: reports one after another, their length
    // found from the first batch that tells it.
    void ApplyHidBatch(const QByteArray& batch);
    void ApplyHidPedalReport(const std::array<quint8, 2>& report);

    // Length of one watcher report (2 or 3), 0 until a batch told it.
    int HidReportLength() const { return HidReportLength_; }
    bool Dispatching() const { return dispatching_; }

  private:
    void SetPedal(Pedal pedal, bool held);
    void ReleaseAll();
    bool ButtonsAllowDispatch() const;
    // Runs the dispatcher; false when one already runs (the change waits
    // for a later tick). A press under a question counts as handled.
    bool Dispatch();

    RunState& state_;
    const QString programFolder_;
    QTimer* hidTimer_;
    QTimer* serialTimer_;
    PedalTestFrame& testFrame_;
    std::unique_ptr<SerialLineSource> serialPort_;
    PedalInputHooks hooks_;
    int HidReportLength_ = 0;
    bool dispatching_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
