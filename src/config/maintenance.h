#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The maintenance commands of the GENERAL SETTINGS page and the conversion
// rate, as far as they are worked out apart from the windows.

// WavConversionRate as the converters read it: the rate's number as digits.
QString ConversionRateCopy(const QString& rate);

// The 1-based wallpaper after "Change Wallpaper": the next one, wrapping to
// the first; none when there are no pictures (nothing changes then). The
// stored pointer is one byte, so the cycle serves the first 255 pictures.
std::optional<int> NextWallpaperIndex(int current, int pictures);

// The two questions; the answer Yes runs the command.
QString ResetColumnsQuestion();
QString ClearAuxDataQuestion(const QString& activeSourceFolder);

} // namespace velmora
