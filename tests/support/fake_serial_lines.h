#pragma once

#include <QList>

#include "platform/pedal/serial_pedal_lines.h"

namespace velmora::test {

// A serial port whose opening and modem lines the test sets: no serial
// device can be seen on these machines.
class FakeSerialLineSource : public SerialLineSource {
  public:
    bool Open(int number) override {
        opened << number;
        return presentPorts.contains(number);
    }
    SerialPedalLines Lines() override { return lines; }

    QList<int> presentPorts;
    QList<int> opened;
    SerialPedalLines lines;
};

} // namespace velmora::test
