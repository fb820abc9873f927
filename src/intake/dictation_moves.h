#pragma once

#include <QString>

// IsHeldForMove lives with the in-use test.
#include "platform/core/file_in_use.h"

namespace velmora {

// Gives the file back its owner's write permission, the counterpart of
// clearing the read-only, hidden, system and archive attributes, so that a
// read-only dictation can be moved. False when the file cannot be changed.
bool SetAttributesNormal(const QString& path);

// The name of the n-th copy of a file kept beside another of the same name,
// for every move that keeps both. A name in the dictation layout carries the
// number in its second field, which no reader uses, so the copy parses to
// the same fields; when that name would be longer than 255 bytes there is no
// n-th name (an empty text). Any other name takes the number before its
// extension (FileOps::NumberedName).
QString KeptDictationName(const QString& name, int n);

} // namespace velmora
