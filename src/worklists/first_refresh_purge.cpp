#include "worklists/first_refresh_purge.h"

#include <cmath>

#include "platform/core/number_text.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"

namespace velmora {

int PurgeKeepDaysOf(const QString& stored) {
    // The field holds at most three characters; halves go to the even day.
    const double days = std::nearbyint(LeadingNumber(stored));
    return days > 0 && days < 100000 ? int(days) : 0;
}

void PurgeOldCompletedAtStart(RunState& state, const GeneralSettings& settings,
                              const std::function<void(const QString& folder)>& purgeFolder) {
    const std::pair<const QString*, const QString*> sources[] = {
        {&settings.DeleteCompletedFilesPool1, &state.SourceFolder1},
        {&settings.DeleteCompletedFilesPool2, &state.SourceFolder2},
        {&settings.DeleteCompletedFilesPool3, &state.SourceFolder3},
        {&settings.DeleteCompletedFilesPool4, &state.SourceFolder4},
    };
    for (const auto& [field, folder] : sources) {
        const int days = PurgeKeepDaysOf(*field);
        if (days <= 0) continue;
        state.PurgeKeepDays = days;
        purgeFolder(*folder);
    }
}

} // namespace velmora
