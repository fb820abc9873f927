#pragma once

#include <QString>

namespace velmora {

// Milliseconds as hours, minutes and seconds ("00:01:23") into HmsText, the
// caller's run-time text of the last call. Fractions of a second are cut,
// a negative duration reads 0, and hours never wrap. Hours are kept in 16
// bits: from 32,768 hours on (and for no number at all) HmsText keeps its
// previous text.
void FormatMsAsHms(double ms, QString& HmsText);

} // namespace velmora
