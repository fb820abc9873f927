#pragma once

#include <QString>

namespace velmora::test {

// The shipped settings database made by the build; test programs get
// VELMORA_BINARY_DIR from their build rules.
inline QString ShippedDatabaseFile() {
    return QStringLiteral(VELMORA_BINARY_DIR "/assets/Shipped/Velmora.mdb");
}

} // namespace velmora::test
