#include "intake/parsed_status_reader.h"

#include "intake/demographic_name.h"
#include "platform/core/clock.h"
#include "settings/run_state.h"

#include <memory>

namespace velmora {

SourceHousekeeping::StatusReader ParsedStatusReader(RunState& state, const Clock& clock) {
    // A sweep parses many names a second; the local time is looked up once
    // for each of them.
    auto seconds = std::make_shared<SecondClock>(clock);
    return [&state, seconds](const QString& folder, const QString& name,
                             const FolderWork& work) -> std::optional<QString> {
        if (ParseDemographicFileName(state, *seconds, folder, name, &work) ==
            DemographicParseStatus::Fault)
            return std::nullopt;
        return state.DemographicFields.Status;
    };
}

} // namespace velmora
