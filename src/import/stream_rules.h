#pragma once

#include <QString>

namespace velmora {

// The streaming video set: a path whose last four characters, upper-cased,
// name a video kind, or whose last two are "RM", "QT" or "DV". Wider than
// the set the dictations are opened by.
bool IsStreamVideoPath(const QString& path);

// Why a kind is not streamed: the message for ".VOX" and ".M4A" (the last
// four characters of the path, upper-cased); empty for every other kind.
QString StreamRefusalText(const QString& mediaExt);

// The position slider's maximum for a stream of the given length in
// seconds: its whole seconds, at least 1; a length of 0 or less keeps the
// current maximum.
int StreamSliderMaximum(double seconds, int currentMaximum);

} // namespace velmora
