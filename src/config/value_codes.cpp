/*
 * Turns the codes kept in the general settings into what the settings dialog shows.
 * ShowStoredSettings gathers the whole picture by passing the stored texts through the small
 * converters above it, while TransposeFlagFor goes the other way, from a box to its stored code.
 */
#include "config/value_codes.h"

#include <algorithm>
#include <cmath>

#include "platform/core/number_text.h"
#include "settings/general_settings.h"

namespace velmora {

int SliderPosition(const QString& text, int low, int high) {
    const double value = std::round(LeadingNumber(text));
    // Written as a negation so that NaN, which fails every such comparison, also ends at low and
    // never reaches the cast. With a range of 0 to 9, "7.6" gives 8 and "12" gives 9.
    if (!(value >= low)) return low; // also a number too large to be one
    if (value > high) return high;
    return static_cast<int>(value);
}

bool MirrorTicked(const QString& flag) {
    return flag == QLatin1String("Y");
}

// The values stand in the order ticked, optionsEnabled, anySelected.
AnnouncementShown ShowAnnouncementMode(const QString& mode) {
    if (mode == QLatin1String("A")) return {true, true, true};
    if (mode == QLatin1String("0")) return {false, false, false};
    if (mode == QLatin1String("1")) return {false, false, true};
    return {true, true, false};
}

TransposeShown ShowTransposeFlag(const QString& flag) {
    if (flag == QLatin1String("Y")) return {false, u'F', u'R'};
    return {true, u'R', u'F'};
}

QString TransposeFlagFor(bool ticked) {
    // ShowTransposeFlag ticks the box for "N" and clears it for "Y", so the code written here
    // reads back as the same state.
    return ticked ? QStringLiteral("N") : QStringLiteral("Y");
}

QString CopyReferenceCaption(const QString& subjectHeading) {
    return QStringLiteral("Copy ") + subjectHeading +
           QStringLiteral(" to Clipboard Upon Initial Play");
}

ShownSettings ShowStoredSettings(const GeneralSettings& g, bool omitFileLengths) {
    ShownSettings s;
    s.alwaysOnTop = MirrorTicked(g.AlwaysOnTopFlag);
    s.minimizeOnPlay = MirrorTicked(g.MinimizeMiniPlayerFlag);
    s.autoQueue = MirrorTicked(g.AutoQueueDocumentFlag);
    // Comes from the caller, not from the general settings.
    s.omitFileLengths = omitFileLengths;
    s.autoImport = MirrorTicked(g.AutoImportMode);
    s.monthFirst = g.DateFormatFlag;
    s.announcement = ShowAnnouncementMode(g.WorkWaitingAlertMode);
    s.autoRefresh = g.AutoRefreshMode;
    s.skipBegEnd = MirrorTicked(g.SkipBegEndFlag);
    s.transpose = ShowTransposeFlag(g.SwapRewFwdPedalFlag);
    s.audioPrompts = MirrorTicked(g.AudioPromptsFlag);
    s.accelerateWind = MirrorTicked(g.AccelerateWindIncrementFlag);
    s.autoPreview = SliderPosition(g.AutoPreview, 0, 15);
    s.autoBackspace = SliderPosition(g.AutoBackspace, 0, 9);
    s.windIncrement = SliderPosition(g.WindIncrement, 0, 60);
    s.promptVolume = SliderPosition(g.PromptVolume, 0, 100);
    s.copyReferenceCaption = CopyReferenceCaption(g.SubjectHeading);
    return s;
}

} // namespace velmora
