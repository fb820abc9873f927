/*
 * Pairs each keep-days setting with its source folder and goes through the pairs twice: first to
 * ask the folders due for purging together whether they answer, then to purge them in turn through
 * the caller's callback.
 */
#include "worklists/first_refresh_purge.h"

#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "worklists/old_completed_purge.h"

namespace velmora {

int PurgeKeepDaysOf(const QString& stored) {
    // The daily purge reads the stored count the same way.
    return OldCompletedPurge::KeepDaysOf(stored);
}

void PurgeOldCompletedAtStart(RunState& state, const GeneralSettings& settings,
                              const std::function<void(const QString& folder)>& purgeFolder) {
    // Pointers, not copies, so the second pass reads each setting and folder as it stands after
    // the purges before it.
    const std::pair<const QString*, const QString*> sources[] = {
        {&settings.DeleteCompletedFilesPool1, &state.SourceFolder1},
        {&settings.DeleteCompletedFilesPool2, &state.SourceFolder2},
        {&settings.DeleteCompletedFilesPool3, &state.SourceFolder3},
        {&settings.DeleteCompletedFilesPool4, &state.SourceFolder4},
    };
    QStringList purged;
    for (const auto& [field, folder] : sources)
        if (PurgeKeepDaysOf(*field) > 0) purged << *folder;
    AskCompletedFolders(purged);
    for (const auto& [field, folder] : sources) {
        const int days = PurgeKeepDaysOf(*field);
        if (days <= 0) continue;
        // The callback receives only the folder, so the days are left in the run state.
        state.PurgeKeepDays = days;
        purgeFolder(*folder);
    }
}

} // namespace velmora
