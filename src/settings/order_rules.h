#pragma once

#include "settings/settings_view.h"

namespace velmora {

// The order columns (ForcedSort) of FilterDefinitions and FtpSettings hold
// each value at most once at every moment, also between the steps of a
// reorder. Each row write below is its own transaction; a step that fails
// leaves its row as it was. Every function re-reads the view at its end, so
// the view then shows the new order.

// Start-up: gives the filters the positions "1001", "1002", ... in their
// order, closing gaps and taking back a "9999" left by an interrupted swap.
// Failed steps are skipped; returns how many failed.
int RenumberFilterPositions(SettingsView& filters);

// Start-up: a profile at "99" (left by an interrupted reorder) goes to its
// default position NumericSort + 9; when another profile holds that, to the
// lowest free position from "10" to "34". Failed steps are skipped; returns
// how many failed.
int PlaceUnpositionedFtpProfiles(SettingsView& profiles);

// Exchanges the positions of the rows at positions a and b in three steps:
// a goes to the free value ("9999" filters, "99" FTP profiles), b takes a's
// old position, a takes b's. Stops at the first failed step; false then.
bool ExchangeOrderPositions(SettingsView& view, const QString& a, const QString& b);

// The default FTP order: every profile first to 39 + n, then to 9 + n
// (n its profile number), so no two rows meet on a value. False when a step
// failed (the rest are still tried).
bool RestoreDefaultFtpOrder(SettingsView& profiles);

} // namespace velmora
