/*
 * Checks the hours:minutes:seconds text that FormatMsAsHms writes into the caller's string.
 * Durations below the limit, negative ones included, must replace the string; larger ones and NaN
 * must leave it alone.
 */
#include "platform/core/time_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using velmora::FormatMsAsHms;

TEST(TimeText, FormatsMillisecondsAsHoursMinutesSeconds) {
    const struct {
        double ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {3723000, "01:02:03"},
        {59999, "00:00:59"}, // fractions are cut, never rounded
        {999, "00:00:00"},
        {999.999, "00:00:00"},
        {1000, "00:00:01"},
        {-5000, "00:00:00"},
        {-0.5, "00:00:00"},
        {3599999, "00:59:59"},
        {3600000, "01:00:00"},
        {35999000, "09:59:59"},
        {36000000, "10:00:00"},
        {360000000, "100:00:00"}, // hours do not wrap
        {(32767.0 * 3600 + 3599) * 1000 + 999, "32767:59:59"},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so a call that wrote nothing would fail even where zero is expected.
        QString text = QStringLiteral("previous");
        FormatMsAsHms(c.ms, text);
        EXPECT_EQ(text.toStdString(), c.text) << c.ms;
    }
}

TEST(TimeText, From32768HoursTheTextKeepsItsPreviousValue) {
    // 32768 hours is 117964800000 ms, just 1 ms past the last row of the table above, so the two
    // tests pin the limit from both sides.
    const double cases[] = {32768.0 * 3600 * 1000, 1e300, std::numeric_limits<double>::infinity(),
                            std::nan("")};
    for (double ms : cases) {
        QString text = QStringLiteral("12:34:56");
        FormatMsAsHms(ms, text);
        EXPECT_EQ(text, QStringLiteral("12:34:56")) << ms;
    }
    // Minus infinity is a negative duration.
    QString text = QStringLiteral("12:34:56");
    FormatMsAsHms(-std::numeric_limits<double>::infinity(), text);
    EXPECT_EQ(text, QStringLiteral("00:00:00"));
}
