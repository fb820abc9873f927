/*
 * Carries the alert check boxes between the stored settings and the run-time flags, and builds the
 * address of the alert program's install page. Two member-pointer tables give each box its field
 * and its flag by index, so loading and applying are loops over the same positions. Applying
 * changes both objects in memory only.
 */
#include "config/alert_settings.h"

#include "settings/general_settings.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

std::array<bool GeneralSettings::*, 12> CriteriaFields() {
    return {&GeneralSettings::EmailCompleted,
            &GeneralSettings::EmailSave,
            &GeneralSettings::EmailSkip,
            &GeneralSettings::EmailDownload,
            &GeneralSettings::EmailImport,
            &GeneralSettings::EmailStream,
            &GeneralSettings::EmailCompletedPriOnly,
            &GeneralSettings::EmailSavePriOnly,
            &GeneralSettings::EmailSkipPriOnly,
            &GeneralSettings::EmailDownloadPriOnly,
            &GeneralSettings::EmailImportPriOnly,
            &GeneralSettings::EmailStreamPriOnly};
}

// Entry i must stand for the same box as entry i of CriteriaFields: index 7 is EmailSavePriOnly
// there and AlertOnSavePriorityOnly here. Reordering one table alone still compiles, but sets the
// wrong flag.
std::array<bool RunState::*, 12> CriteriaFlags() {
    return {&RunState::AlertOnCompleted,
            &RunState::AlertOnSave,
            &RunState::AlertOnSkip,
            &RunState::AlertOnDownload,
            &RunState::AlertOnImport,
            &RunState::AlertOnStream,
            &RunState::AlertOnCompletedPriorityOnly,
            &RunState::AlertOnSavePriorityOnly,
            &RunState::AlertOnSkipPriorityOnly,
            &RunState::AlertOnDownloadPriorityOnly,
            &RunState::AlertOnImportPriorityOnly,
            &RunState::AlertOnStreamPriorityOnly};
}

} // namespace

AlertCriteria StoredAlertCriteria(const GeneralSettings& settings) {
    AlertCriteria ticked{};
    const auto fields = CriteriaFields();
    for (std::size_t i = 0; i < ticked.size(); ++i)
        ticked[i] = settings.*fields[i];
    return ticked;
}

void ApplyAlertCriteria(GeneralSettings& settings, RunState& state, const AlertCriteria& ticked) {
    const auto fields = CriteriaFields();
    const auto flags = CriteriaFlags();
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        settings.*fields[i] = ticked[i];
        state.*flags[i] = ticked[i];
    }
}

QUrl AlertProgramInstallPage(const QString& makerWebSite) {
    QUrl base(makerWebSite.trimmed(), QUrl::StrictMode);
    // A site typed without its scheme has no host once parsed, so it ends here too.
    if (!base.isValid() || base.host().isEmpty() ||
        (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")))
        return QUrl();
    // resolved() replaces what follows the last slash: path /app would give /Clarivost.html, while
    // /app/ gives /app/Clarivost.html.
    if (!base.path().endsWith(u'/')) base.setPath(base.path() + u'/');
    return base.resolved(QUrl(QStringLiteral("Clarivost.html")));
}

} // namespace velmora
