#include <gtest/gtest.h>

#include "platform/pedal/hid_devices.h"

namespace velmora {
namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

TEST(InputReportLayoutTest, LengthAndNumberingFromTheDescriptor) {
    struct Case {
        const char* what;
        QByteArray descriptor;
        int byteLength;
        bool numbered;
    };
    const Case cases[] = {
        // A vendor page with one unnumbered report of two bytes, as the
        // Infinity pedals describe theirs.
        {"pedal",
         Bytes({0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                0x95, 0x02, 0x81, 0x02, 0xC0}),
         3, false},
        {"bits packed into a byte",
         Bytes({0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x03}), 2, false},
        {"two numbered reports: the longer counts",
         Bytes(
             {0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x02, 0x95, 0x04, 0x81, 0x02}),
         5, true},
        {"push and pop keep the globals",
         Bytes({0x75, 0x08, 0x95, 0x02, 0xA4, 0x95, 0x08, 0x91, 0x02, 0xB4, 0x81, 0x02}), 3, false},
        {"output only", Bytes({0x75, 0x08, 0x95, 0x02, 0x91, 0x02}), 0, false},
        {"cut short", Bytes({0x75, 0x08, 0x95, 0x02, 0x81}), 0, false},
        {"empty", QByteArray(), 0, false},
    };
    for (const Case& c : cases) {
        const InputReportLayout layout = ParseInputReportLayout(c.descriptor);
        EXPECT_EQ(layout.byteLength, c.byteLength) << c.what;
        EXPECT_EQ(layout.numbered, c.numbered) << c.what;
    }
}

} // namespace
} // namespace velmora
