#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmora {

class HidDevice;
class HidDeviceSource;

// Treadwire's hidden reader window: finds the USB foot pedal, reads one
// report per poll and publishes its pedal bits in the state file, and ends
// on a shutdown request.
class PedalReader : public QObject {
    Q_OBJECT

  public:
    // startedAt: when the program started; a shutdown request older than
    // that is left from an earlier run. endProgram ends the program.
    PedalReader(const QString& programFolder, HidDeviceSource& source, const QDateTime& startedAt,
                std::function<void()> endProgram);
    ~PedalReader() override;

    // The window's load: "0" into the state file, then both timers on.
    void Load();
    void InitReader();
    // One tick of tmrContinuousDataCollect: off, one poll, on again, so the
    // 50 ms count from the end of each poll.
    void tmrContinuousDataCollect_Timer();
    void PollPedal();
    bool FindTheHid();
    void ReadPedalReport();
    // One tick of tmrCheckShutdown.
    void tmrCheckShutdown_Timer();
    // Closes the pedal.
    void Shutdown();
    // Ends the program on a termination signal; with publishRelease "0" is
    // written first, so that no pedal stays pressed.
    void EndOnSignal(bool publishRelease);

    bool DeviceKnown() const { return DeviceKnown_; }
    int InputReportByteLength() const { return InputReportByteLength_; }

    QTimer tmrContinuousDataCollect;
    QTimer tmrCheckShutdown;

    static constexpr int kReadTimeoutMs = 1000;

  private:
    void End();

    const QString programFolder_;
    HidDeviceSource& source_;
    const QDateTime startedAt_;
    std::function<void()> endProgram_;
    std::unique_ptr<HidDevice> device_;
    bool DeviceKnown_ = false;
    int InputReportByteLength_ = 0;
    bool ended_ = false;
};

} // namespace velmora
