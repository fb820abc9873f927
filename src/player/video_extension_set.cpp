/*
 * Tells video from other files by the last letters of the path and gives the window width that
 * goes with each kind.
 */
#include "player/video_extension_set.h"

namespace velmora {

bool IsVideoPath(const QString& path) {
    static const char* const kLastFour[] = {".AVI", ".MOV", ".MPG", ".PEG", "MPEG", ".WMV",
                                            ".VOB", ".SWF", ".OGM", ".OMF", ".MPV", ".MP4",
                                            ".M2V", ".M2P", ".M1V", "MOOV", "DIVX"};
    // These have no dot: for "clip.rm" the last four are "P.RM", which the longer list lacks.
    static const char* const kLastTwo[] = {"RM", "QT", "DV"};
    const QString upper = path.toUpper();
    for (const char* text : kLastFour)
        if (upper.right(4) == QLatin1String(text)) return true;
    for (const char* text : kLastTwo)
        if (upper.right(2) == QLatin1String(text)) return true;
    return false;
}

int MainWindowWidthTwips(bool video, bool videoEnlarged) {
    if (!video) return 9330;
    return videoEnlarged ? 14750 : 12000;
}

// The dot is not always among the four: "a.mpeg" gives "MPEG".
QString MediaExtOf(const QString& path) {
    return path.right(4).toUpper();
}

} // namespace velmora
