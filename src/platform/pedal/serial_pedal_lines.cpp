/*
 * Maps a COM-style number to a serial port that is present now and reads the pedal's modem-status
 * lines from it. Open lists the ports afresh each time, so a number is a position and not a fixed
 * device: with ttyS0 and ttyUSB0 present 2 is ttyUSB0, but once ttyACM0 appears 2 is ttyS0. Lines
 * reads the port that Open left open.
 */
#include "platform/pedal/serial_pedal_lines.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// "ttyS10" gives ("ttyS", 10); a name without a number ends in -1.
std::pair<QString, qlonglong> NameAndNumber(const QString& name) {
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1].isDigit())
        --digits;
    if (digits == name.size()) return {name, -1};
    return {name.left(digits), name.mid(digits).toLongLong()};
}

} // namespace

QString SerialPortNameFor(int number, QStringList presentPorts) {
    std::sort(presentPorts.begin(), presentPorts.end(), [](const QString& a, const QString& b) {
        // Pairs compare by prefix first, then by number, so ttyS2 comes before ttyS10.
        return NameAndNumber(a) < NameAndNumber(b);
    });
    if (number < 1 || number > presentPorts.size()) return {};
    return presentPorts[number - 1];
}

QtSerialLineSource::QtSerialLineSource() : port_(std::make_unique<QSerialPort>()) {}

QtSerialLineSource::~QtSerialLineSource() = default;

bool QtSerialLineSource::Open(int number) {
    QStringList present;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        present << info.portName();
    const QString name = SerialPortNameFor(number, present);
    // Checked before closing, so a number without a port leaves an open port as it was.
    if (name.isEmpty()) return false;
    if (port_->isOpen()) port_->close();
    port_->setPortName(name);
    return port_->open(QIODevice::ReadOnly);
}

SerialPedalLines QtSerialLineSource::Lines() {
    if (!port_->isOpen()) return {};
    const QSerialPort::PinoutSignals pins = port_->pinoutSignals();
    SerialPedalLines lines;
    lines.cd = pins.testFlag(QSerialPort::DataCarrierDetectSignal);
    lines.dsr = pins.testFlag(QSerialPort::DataSetReadySignal);
    lines.cts = pins.testFlag(QSerialPort::ClearToSendSignal);
    return lines;
}

} // namespace velmora
