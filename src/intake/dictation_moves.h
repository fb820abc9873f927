#pragma once

#include <QString>

namespace velmora {

// Gives the file back its owner's write permission, the counterpart of
// clearing the read-only, hidden, system and archive attributes, so that a
// read-only dictation can be moved. False when the file cannot be changed.
bool SetAttributesNormal(const QString& path);

// True when the dictation must not be renamed, moved or deleted now: another
// workstation or this program's player holds it, or it is still being
// written. A rename here would succeed where the shared folders refuse it.
bool IsHeldForMove(const QString& path);

} // namespace velmora
