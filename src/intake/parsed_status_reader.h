#pragma once

#include "intake/source_housekeeping.h"

namespace velmora {

class Clock;
struct RunState;

// The relocation's status reader over the dictation-name parse: a name that
// parses (or that the fallback mends) gives its status field; a name the
// fallback could not mend ends the sweep. The parse fills
// state.DemographicFields and may rename the file, as it does everywhere.
SourceHousekeeping::StatusReader ParsedStatusReader(RunState& state, const Clock& clock);

} // namespace velmora
