/*
 * Checks how a COM number picks one of the serial ports that are present, counting from 1.
 */
#include <gtest/gtest.h>

#include "platform/pedal/serial_pedal_lines.h"

namespace velmora {
namespace {

TEST(SerialPortNameTest, ComNumberCountsThePresentPortsInNameOrder) {
    // The list is unsorted, and ttyS2 has to come before ttyS10, which a plain string sort would
    // reverse.
    const QStringList present = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyS10"),
                                 QStringLiteral("ttyS2"), QStringLiteral("ttyACM0"),
                                 QStringLiteral("ttyS0")};
    const std::pair<int, const char*> cases[] = {
        {1, "ttyACM0"}, {2, "ttyS0"}, {3, "ttyS2"}, {4, "ttyS10"},
        {5, "ttyUSB0"}, {0, ""},      {6, ""},      {-1, ""},
    };
    for (const auto& [number, name] : cases)
        EXPECT_EQ(SerialPortNameFor(number, present), QString::fromLatin1(name)) << number;
    EXPECT_TRUE(SerialPortNameFor(1, {}).isEmpty());
}

} // namespace
} // namespace velmora
