#pragma once

#include "settings/settings_view.h"

namespace velmora {

// The order columns (ForcedSort) of FilterDefinitions and FtpSettings hold
// each value at most once at every moment, also between the steps of a
// reorder. The reorders themselves are FilterDefinitions::Move and
// MoveFtpFolder / DefaultSortFtpFolders, each one transaction. The start-up
// steps below mend what an older, interrupted reorder left: each row write
// is its own transaction; a step that fails leaves its row as it was. Both
// re-read the view at their end, so the view then shows the new order.

// Start-up: gives the filters the positions "1001", "1002", ... in their
// order, closing gaps and taking back a "9999" left by an interrupted swap.
// Failed steps are skipped; returns how many failed.
int RenumberFilterPositions(SettingsView& filters);

// Start-up: a profile at "99" (left by an interrupted reorder) goes to its
// default position NumericSort + 9; when another profile holds that, to the
// lowest free position from "10" to "34". Failed steps are skipped; returns
// how many failed.
int PlaceUnpositionedFtpProfiles(SettingsView& profiles);

} // namespace velmora
