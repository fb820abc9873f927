#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace velmora {

class HidDevice;
class HidDeviceSource;

// The USB foot-pedal watcher: watching starts for a device number, and the
// pedal reports gathered since are fetched through the handle that
// StartWatch gave. The HID watcher implements it; tests use fakes.
class Pedalsense {
  public:
    virtual ~Pedalsense() = default;
    // Starts watching; 1 when watching has started, then monitor holds the
    // handle. Any other result: nothing is watched.
    virtual quint8 StartWatch(qint32 number, qint32 reportSize, qint32 buttons,
                              qint32& monitor) = 0;
    // The reports gathered since the last call, oldest first (empty: none).
    virtual QByteArray GetData(qint32 monitor) = 0;
    virtual void StopWatch(qint32 monitor) = 0;
};

// Watches the first Infinity pedal of a HID source. Every report is handed
// on whole, its report-ID byte first, at most 100 bytes a call; the kernel
// keeps what waits beyond that for the next call. An unplugged pedal is
// looked for again at the next call.
class HidPedalsense : public Pedalsense {
  public:
    explicit HidPedalsense(std::unique_ptr<HidDeviceSource> source);
    ~HidPedalsense() override;

    quint8 StartWatch(qint32 number, qint32 reportSize, qint32 buttons, qint32& monitor) override;
    QByteArray GetData(qint32 monitor) override;
    void StopWatch(qint32 monitor) override;

    // The most a call hands on.
    static constexpr int kMaxBatchBytes = 100;

  private:
    bool OpenPedal();

    std::unique_ptr<HidDeviceSource> source_;
    std::unique_ptr<HidDevice> device_;
    qint32 monitor_ = 0;
};

} // namespace velmora
