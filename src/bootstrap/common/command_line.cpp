/*
 * Checks the argument count before the text, so front() is reached with exactly one argument; "01"
 * or "1 " matches neither literal and gives Other.
 */
#include "bootstrap/common/command_line.h"

namespace velmora {

BootstrapArgument ReadBootstrapArgument(const QStringList& args) {
    if (args.isEmpty()) return BootstrapArgument::None;
    if (args.size() > 1) return BootstrapArgument::Other;
    const QString& arg = args.front();
    if (arg.isEmpty()) return BootstrapArgument::None;
    if (arg == QLatin1String("1")) return BootstrapArgument::One;
    if (arg == QLatin1String("2")) return BootstrapArgument::Two;
    return BootstrapArgument::Other;
}

} // namespace velmora
