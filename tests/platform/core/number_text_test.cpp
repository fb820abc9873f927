// The one number reader, as settings, exchange files and names use it.
#include <gtest/gtest.h>

#include <climits>

#include "platform/core/number_text.h"
#include "platform/core/paths.h"

using velmora::LeadingNumber;
using velmora::LeadingWholeNumber;
using velmora::Paths;
using velmora::ReadLeadingNumber;

namespace {

// Reading stops at the first character that cannot continue the number, and gives 0 where none
// starts. The whole reading drops the fraction, so 5.9 gives 5, and ends at the limits of int
// instead of wrapping: 99999999999 gives INT_MAX.
TEST(NumberTextTest, LeadingNumbersOfSettingsAndFiles) {
    const struct {
        const char* text;
        double number;
        int whole;
    } cases[] = {
        {"44", 44, 44},
        {" 2.5x", 2.5, 2},
        {"\t-3", -3, -3},
        {"+4", 4, 4},
        {"5.9", 5.9, 5},
        {".5", 0.5, 0},
        {"1e3", 1000, 1000},
        {"&H1F", 31, 31},
        {"&O17", 15, 15},
        {"", 0, 0},
        {"abc", 0, 0},
        {"-", 0, 0},
        {"99999999999", 99999999999.0, INT_MAX},
        {"-99999999999", -99999999999.0, INT_MIN},
        {"83000\r\n", 83000, 83000},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_DOUBLE_EQ(LeadingNumber(text), c.number) << c.text;
        EXPECT_EQ(LeadingWholeNumber(text), c.whole) << c.text;
    }
}

// A Length of 0 tells that no number starts at the very first character, here a blank that
// LeadingNumber would skip. In "1237 0 Author" reading stops at the blank after four digits.
TEST(NumberTextTest, NameFieldsAreReadWithoutSkippingBlanks) {
    EXPECT_EQ(ReadLeadingNumber(u" 7").Length, 0);
    const velmora::NumberRead r = ReadLeadingNumber(u"1237 0 Author");
    EXPECT_EQ(r.Value, 1237);
    EXPECT_EQ(r.Length, 4);
}

// A separator already at the end is kept, not doubled.
TEST(NumberTextTest, FoldersJoinWithOneSeparator) {
    EXPECT_EQ(Paths::Join("/a/b", "c.wav"), "/a/b/c.wav");
    EXPECT_EQ(Paths::Join("/a/b/", "c.wav"), "/a/b/c.wav");
    EXPECT_EQ(Paths::WithSlash("/a"), "/a/");
    EXPECT_EQ(Paths::WithSlash("/a/"), "/a/");
}

} // namespace
