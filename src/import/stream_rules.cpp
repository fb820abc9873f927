/*
 * Small rules for streaming media: which paths count as video, which extensions are refused and
 * with what text, and how far the slider reaches. Each result depends on the arguments alone.
 */
#include "import/stream_rules.h"

#include <cmath>

namespace velmora {

bool IsStreamVideoPath(const QString& path) {
    static const char* const kLastFour[] = {".SWF", ".VOB", ".WMV", "MPEG", ".PEG", ".MPG", ".MOV",
                                            ".AVI", ".OGM", ".OMF", ".MPV", ".MP4", ".M2V", ".M2P",
                                            ".M1V", "MOOV", "DIVX", ".AMR", ".3GP", ".3G2", ".M4V",
                                            ".MP1", ".MP2", ".FLV", ".ASF"};
    static const char* const kLastTwo[] = {"RM", "QT", "DV"};
    // Only the end of the path is compared, in upper case, so "clip.mpeg" matches "MPEG" and
    // "clip.rm" matches "RM".
    const QString upper = path.toUpper();
    for (const char* text : kLastFour)
        if (upper.right(4) == QLatin1String(text)) return true;
    for (const char* text : kLastTwo)
        if (upper.right(2) == QLatin1String(text)) return true;
    return false;
}

// Expects the extension in upper case with its dot; an empty result means there is no refusal.
QString StreamRefusalText(const QString& mediaExt) {
    if (mediaExt == QLatin1String(".VOX"))
        return QStringLiteral("The selected file is not a supported file type.");
    if (mediaExt == QLatin1String(".M4A"))
        return QStringLiteral("To STREAM files with the .m4a file extenstion, rename them to .m4v "
                              "first.  Or if you IMPORT .m4a files that will be done "
                              "automatically.");
    return QString();
}

int StreamSliderMaximum(double seconds, int currentMaximum) {
    // The negated test also catches NaN, which keeps the current maximum. Otherwise 0.4 gives 1
    // and 61.9 gives 61.
    if (!(seconds > 0)) return currentMaximum;
    const double whole = std::floor(seconds);
    if (whole <= 1) return 1;
    // A length beyond the slider's range stops at its end.
    return whole >= 2147483647.0 ? 2147483647 : static_cast<int>(whole);
}

} // namespace velmora
