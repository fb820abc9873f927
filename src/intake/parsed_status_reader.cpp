#include "intake/parsed_status_reader.h"

#include "intake/demographic_name.h"
#include "settings/run_state.h"

namespace velmora {

SourceHousekeeping::StatusReader ParsedStatusReader(RunState& state, const Clock& clock) {
    return [&state, &clock](const QString& folder, const QString& name) -> std::optional<QString> {
        if (ParseDemographicFileName(state, clock, folder, name) == DemographicParseStatus::Fault)
            return std::nullopt;
        return state.DemographicFields.Status;
    };
}

} // namespace velmora
