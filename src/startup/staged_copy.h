#pragma once

#include "startup/delivery_fault.h"

#include <QString>

#include <sys/types.h>

namespace velmora {

// Copies a delivered file whole to `staged`, a name of our own beside the
// place it is for (a file there of that name is replaced), synced and read
// back against the delivered one, with the mode given (kDeliveredMode: the
// delivered file's own). No fault when the copy is whole; otherwise why not,
// as the end of a sentence ("it could not be read (Permission denied)", "the
// drive of "<folder>" is full", ...), and nothing is left under `staged`.
// The place itself is not touched: the caller renames the staged copy over
// it once this succeeded.
constexpr mode_t kDeliveredMode = mode_t(-1);
DeliveryFault StageCopy(const QString& delivered, const QString& staged,
                        mode_t mode = kDeliveredMode);

// The name a delivered file is staged under beside its place:
// ".<name>.upgrade" in the place's folder.
QString StagedNameFor(const QString& place);

// The mode a delivered program is installed with: that of the installed one
// it replaces where that one may be run, else 0755.
mode_t ProgramMode(const QString& installed);

} // namespace velmora
