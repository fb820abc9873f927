#pragma once

#include <QString>

namespace velmora {

// VideoExtensionSet: a file is video when the end of its path, upper-cased,
// is one of the set's four- or two-character texts; every other file, a
// ".WAV" included, is audio.
bool IsVideoPath(const QString& path);

// The main window's outer width in twips for a file of that kind.
int MainWindowWidthTwips(bool video, bool videoEnlarged);

// The last four characters of a path, upper-cased.
QString MediaExtOf(const QString& path);

} // namespace velmora
