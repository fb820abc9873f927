#pragma once

#include <QString>

namespace velmora {

// The codes of the foot-pedal settings.

// USBorSerialFootPedal as the pedal type options leave it: "U" stays the USB
// pedal, any other text, the empty one included, becomes the serial "S".
QString PedalTypeCode(const QString& stored);

// SerialFootPedalComPort as the port box keeps it: the number it begins
// with, none giving "0".
QString SerialPortText(const QString& stored);

// The warning when the serial pedal's port cannot be opened.
QString SerialPortUnavailableText(const QString& port);

} // namespace velmora
