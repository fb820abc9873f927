#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSerialPort;

namespace velmora {

// The three modem-status lines of a serial foot pedal, true while active.
struct SerialPedalLines {
    bool cd = false;  // left
    bool dsr = false; // centre
    bool cts = false; // right
};

// The serial port a serial foot pedal hangs on. QSerialPort in the
// program; tests feed lines through fakes.
class SerialLineSource {
  public:
    virtual ~SerialLineSource() = default;
    // Opens COM <number> (see SerialPortNameFor); false when it cannot.
    virtual bool Open(int number) = 0;
    // The lines now; all inactive when the port is not open or is gone.
    virtual SerialPedalLines Lines() = 0;
};

// COM n is the n-th serial port present, counted from 1 in the order of the
// device names, the numbers in them compared as numbers (ttyACM0, ttyS0,
// ttyS2, ttyS10, ttyUSB0). Empty for 0 or a number past the last port.
QString SerialPortNameFor(int number, QStringList presentPorts);

class QtSerialLineSource : public SerialLineSource {
  public:
    QtSerialLineSource();
    ~QtSerialLineSource() override;
    bool Open(int number) override;
    SerialPedalLines Lines() override;

  private:
    std::unique_ptr<QSerialPort> port_;
};

} // namespace velmora
