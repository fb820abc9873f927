/*
 * Answers whether a settings page may be entered, giving the notice's title and text if not and
 * nothing if it is free.
 */
#include "config/toolbox_pages.h"

namespace velmora {

std::optional<PageRefusal> RefusalFor(ConfigPage page, bool jobStarted,
                                      const QString& productTitle) {
    if (!jobStarted) return std::nullopt;
    const char* menu = nullptr;
    switch (page) {
    case ConfigPage::WorkFilters:
        menu = "Work Filters";
        break;
    case ConfigPage::DictationSource:
        menu = "Dictation Source";
        break;
    // Leaves before the texts are built, so menu is set wherever it is read below. With the title
    // "Velmora", Work Filters gives "Velmora - Work Filters".
    default:
        return std::nullopt;
    }
    const QString name = QLatin1String(menu);
    return PageRefusal{productTitle + QStringLiteral(" - ") + name,
                       QStringLiteral("Please Save or Complete or Skip the current file before "
                                      "entering the ") +
                           name + QStringLiteral(" menu.")};
}

} // namespace velmora
