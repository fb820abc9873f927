/*
 * Checks the two steps that turn raw HID input into reports of one fixed shape.
 * ParseInputReportLayout reads a descriptor and gives the report length and whether reports are
 * numbered; ReadReportInLayout takes that layout and a read callback and fills a byte array. The
 * callback takes the place of the device, so no hardware is needed. The second test feeds the
 * parser's result straight into the reader, so a parser that goes wrong fails there too.
 */
#include <gtest/gtest.h>

#include "platform/pedal/hid_devices.h"

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

// Taking int lets the lists hold values such as 0xFF, which a list of signed char would refuse as
// narrowing.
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
    // The expected length counts the ID byte even when the reports carry none: the pedal's two
    // data bytes give 3. Where no input report is found (output only, cut short, empty) the length
    // is 0, not 1.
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

// Reports as hidraw hands them, recorded from a pedal without report IDs and
// from a device that numbers its reports: each comes out with its ID byte
// first, so the pedal mask is always the byte after it.
TEST(ReadReportInLayoutTest, RecordedReportsOfBothKindsKeepTheirBytesInPlace) {
    const QByteArray pedal = Bytes({0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26,
                                    0xFF, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0});
    const QByteArray numbered = Bytes({0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02});
    struct Case {
        const char* what;
        QByteArray descriptor;
        QByteArray read; // what hidraw gives
        QByteArray report;
    };
    const Case cases[] = {
        {"pedal, centre down", pedal, Bytes({0x02, 0x00}), Bytes({0x00, 0x02, 0x00})},
        {"pedal, left and right", pedal, Bytes({0x05, 0x00}), Bytes({0x00, 0x05, 0x00})},
        {"pedal, released", pedal, Bytes({0x00, 0x00}), Bytes({0x00, 0x00, 0x00})},
        {"numbered, right down", numbered, Bytes({0x01, 0x04, 0x00}), Bytes({0x01, 0x04, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const InputReportLayout layout = ParseInputReportLayout(c.descriptor);
        QByteArray report;
        // The callback follows the manner of read(): it returns the number of bytes, 0 when
        // nothing came, and a negative number on failure.
        const HidReadResult result =
            ReadReportInLayout(layout, report, [&](unsigned char* buffer, size_t size) {
                // Copying no more than the buffer holds keeps a layout that came out too short
                // from overrunning it; the comparison below then fails instead.
                const int n = int(std::min<size_t>(size, size_t(c.read.size())));
                std::memcpy(buffer, c.read.constData(), size_t(n));
                return n;
            });
        EXPECT_EQ(result, HidReadResult::Report);
        // Compared as hex text, so that a failure prints readable bytes.
        EXPECT_EQ(report.toHex(' '), c.report.toHex(' '));
    }
    QByteArray report;
    const InputReportLayout layout = ParseInputReportLayout(pedal);
    EXPECT_EQ(ReadReportInLayout(layout, report, [](unsigned char*, size_t) { return 0; }),
              HidReadResult::Timeout);
    EXPECT_EQ(ReadReportInLayout(layout, report, [](unsigned char*, size_t) { return -1; }),
              HidReadResult::Error);
}

} // namespace
} // namespace velmora
