/*
 * Runs argument lists through ReadBootstrapArgument and compares each result with the value listed
 * beside it; a failure prints the arguments joined with '|'.
 */
#include "bootstrap/common/command_line.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ArgumentCase {
    QStringList args;
    BootstrapArgument expected;
};

TEST(BootstrapCommandLine, ComparesTheArgumentExactly) {
    // No trimming and no number parsing: "1 ", " 1" and "01" are Other, not One. A single null
    // string counts as no argument, while "1" followed by "2" is Other though each alone is valid.
    const ArgumentCase cases[] = {
        {{}, BootstrapArgument::None},
        {{QString()}, BootstrapArgument::None},
        {{QStringLiteral("1")}, BootstrapArgument::One},
        {{QStringLiteral("2")}, BootstrapArgument::Two},
        {{QStringLiteral("x")}, BootstrapArgument::Other},
        {{QStringLiteral("3")}, BootstrapArgument::Other},
        {{QStringLiteral("1 ")}, BootstrapArgument::Other},
        {{QStringLiteral(" 1")}, BootstrapArgument::Other},
        {{QStringLiteral("01")}, BootstrapArgument::Other},
        {{QStringLiteral("1"), QStringLiteral("2")}, BootstrapArgument::Other},
    };
    for (const ArgumentCase& c : cases)
        EXPECT_EQ(ReadBootstrapArgument(c.args), c.expected) << c.args.join('|').toStdString();
}

} // namespace
} // namespace velmora
