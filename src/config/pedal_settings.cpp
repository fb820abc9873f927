/*
 * Brings the stored foot-pedal codes into the form the program works with and words the warning
 * for an unavailable port.
 */
#include "config/pedal_settings.h"

#include "platform/core/number_text.h"

namespace velmora {

QString PedalTypeCode(const QString& stored) {
    // The match is exact, so a lower-case "u" counts as serial.
    return stored == QLatin1String("U") ? QStringLiteral("U") : QStringLiteral("S");
}

QString SerialPortText(const QString& stored) {
    return QString::number(LeadingWholeNumber(stored));
}

QString SerialPortUnavailableText(const QString& port) {
    return QStringLiteral("Serial port ") + port +
           QStringLiteral(" is unavailable for the serial foot pedal.");
}

} // namespace velmora
