#pragma once

#include "startup/startup_steps.h"

#include <QString>

#include <memory>

namespace velmora {

class Clock;

// Waits until the main program's instance lock is free and takes it, so the
// program cannot start while its files are replaced. Gives up after
// maxWaitMs; no value then (the program still runs, or the lock cannot be
// made), and the caller must touch nothing. Releasing is dropping the object.
std::unique_ptr<SingleInstance> WaitForInstanceLock(const QString& installFolder,
                                                    const Clock& clock, qint64 maxWaitMs);

} // namespace velmora
