#pragma once

#include <QString>

// IsHeldForMove lives with the in-use test.
#include "platform/core/file_in_use.h"

namespace velmora {

// Gives the file back its owner's write permission, the counterpart of
// clearing the read-only, hidden, system and archive attributes, so that a
// read-only dictation can be moved. False when the file cannot be changed.
bool SetAttributesNormal(const QString& path);

} // namespace velmora
