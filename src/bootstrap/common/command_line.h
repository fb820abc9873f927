#pragma once

#include <QStringList>

namespace velmora {

// What a bootstrap was asked to do, read from its arguments without trimming
// or case folding.
enum class BootstrapArgument {
    None, // no argument (or one empty one)
    One,  // "1"
    Two,  // "2"
    Other // anything else, several arguments included
};

BootstrapArgument ReadBootstrapArgument(const QStringList& args);

} // namespace velmora
