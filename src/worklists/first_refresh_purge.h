#pragma once

#include <QString>

#include <functional>

namespace velmora {

class GeneralSettings;
struct RunState;

// The days a stored DeleteCompletedFilesPool field keeps completed
// dictations: its leading number rounded to whole days; 0 (never purge) for
// an empty field, "0", a text without a number or a negative number.
int PurgeKeepDaysOf(const QString& stored);

// The first refresh's purge of old completed dictations: sources 1 to 4 in
// turn, each whose field gives days above 0, with PurgeKeepDays set to those
// days right before its purge.
void PurgeOldCompletedAtStart(RunState& state, const GeneralSettings& settings,
                              const std::function<void(const QString& folder)>& purgeFolder);

} // namespace velmora
