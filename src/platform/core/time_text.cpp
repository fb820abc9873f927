/*
 * Turns a length in milliseconds into clock-style text, rounding down to whole seconds first:
 * 83,999 ms gives "00:01:23".
 */
#include "platform/core/time_text.h"

#include <cmath>

namespace velmora {

namespace {
constexpr double kHoursLimit = 32768.0;

QString TwoDigits(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}
} // namespace

void FormatMsAsHms(double ms, QString& HmsText) {
    if (std::isnan(ms)) return;
    double totalSeconds = std::floor(ms / 1000.0);
    if (totalSeconds < 0) totalSeconds = 0;
    const double hours = std::floor(totalSeconds / 3600.0);
    // Checked before the conversions to int, which an infinite or huge value would overflow; the
    // hours can take more than two digits.
    if (hours >= kHoursLimit) return;
    const int left = int(totalSeconds - hours * 3600.0);
    const int minutes = left / 60;
    const int seconds = left - minutes * 60;
    HmsText = TwoDigits(int(hours)) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') +
              TwoDigits(seconds);
}

} // namespace velmora
