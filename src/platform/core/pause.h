#pragma once

#include "platform/core/clock.h"

#include <functional>

namespace velmora {

// Waits the given seconds on the monotonic clock while the event loop keeps
// running: timers, clicks and repaints are handled inside the wait. A length
// of 0 (or less) returns at once without handling any event. Each call keeps
// its own start, so a pause started by a handler inside another pause ends
// by its own length and the outer one by its own.
void PauseSeconds(const Clock& clock, double seconds);
// The same, ended early once `stop` holds (asked after each turn of the
// events): a Cancel pressed during the wait takes effect as it returns.
void PauseSeconds(const Clock& clock, double seconds, const std::function<bool()>& stop);

// The pause of a tenth of a second used between steps.
void PauseTenthSecond(const Clock& clock);

} // namespace velmora
