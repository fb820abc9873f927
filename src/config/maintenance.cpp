/*
 * Works out the conversion rate's digits, the next wallpaper number and the wording of two
 * questions, from the arguments alone.
 */
#include "config/maintenance.h"

#include <QDir>

#include <algorithm>

#include "platform/core/number_text.h"

namespace velmora {

QString ConversionRateCopy(const QString& rate) {
    return QString::number(LeadingWholeNumber(rate));
}

std::optional<int> NextWallpaperIndex(int current, int pictures) {
    const int count = std::min(pictures, 255);
    if (count <= 0) return std::nullopt;
    // With 300 pictures the count is capped at 255, so 255 leads to 256 and back to 1. A current
    // of 0 gives 1 as well.
    const int next = current + 1;
    return next > count || next < 1 ? 1 : next;
}

QString ResetColumnsQuestion() {
    return QStringLiteral("Are you sure you want to set the Available Work and Completed Work "
                          "lists column widths to their default settings?");
}

QString ClearAuxDataQuestion(const QString& activeSourceFolder) {
    return QStringLiteral("Are you sure you want to clear the File Aux Data from the ") +
           QDir::toNativeSeparators(activeSourceFolder) + QStringLiteral("AuxFileData path?");
}

} // namespace velmora
