// The player's fixed tables: video or audio by name, the window widths, the
// speed and volume positions and the preview timer's interval.
#include <gtest/gtest.h>

#include "player/playback_levels.h"
#include "player/video_extension_set.h"

namespace velmora {
namespace {

// Case is ignored, as .MOV and .Mp4 show, and only the last letters of the path count. That is why
// /x/form, which ends in rm, is taken as video without having an extension, while .mp4a is not,
// although it contains mp4.
TEST(VideoExtensionSetTest, TellsVideoFromAudioByTheEndOfThePath) {
    const struct {
        const char* path;
        bool video;
    } cases[] = {
        {"/x/a.avi", true},  {"/x/a.MOV", true},   {"/x/a.mpg", true},  {"/x/a.mpeg", true},
        {"/x/a.wmv", true},  {"/x/a.vob", true},   {"/x/a.swf", true},  {"/x/a.ogm", true},
        {"/x/a.omf", true},  {"/x/a.mpv", true},   {"/x/a.Mp4", true},  {"/x/a.m2v", true},
        {"/x/a.m2p", true},  {"/x/a.m1v", true},   {"/x/a.moov", true}, {"/x/a.divx", true},
        {"/x/a.rm", true},   {"/x/a.qt", true},    {"/x/a.dv", true},   {"/x/a.wav", false},
        {"/x/a.mp3", false}, {"/x/a.WAV", false},  {"/x/a.dss", false}, {"/x/form", true},
        {"/x/a.vox", false}, {"/x/a.mp4a", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVideoPath(QString::fromLatin1(c.path)), c.video) << c.path;
}

// Enlargement changes the width only for video; with audio both calls give 9330.
TEST(VideoExtensionSetTest, WindowWidthByKindAndEnlargement) {
    EXPECT_EQ(MainWindowWidthTwips(false, false), 9330);
    EXPECT_EQ(MainWindowWidthTwips(false, true), 9330);
    EXPECT_EQ(MainWindowWidthTwips(true, false), 12000);
    EXPECT_EQ(MainWindowWidthTwips(true, true), 14750);
    // The extension comes back with its dot and in upper case.
    EXPECT_EQ(MediaExtOf(QStringLiteral("/in/a.vox")), ".VOX");
}

// Index 20 is position 0 and normal speed. Below it a step is 0.03, so -20 gives 1 - 0.60 = 0.40;
// above it a step is 0.05, so 20 gives 1 + 1.00 = 2.
TEST(PlaybackLevelsTest, RateTable) {
    const double rates[41] = {0.40, 0.43, 0.46, 0.49, 0.52, 0.55, 0.58, 0.61, 0.64, 0.67, 0.70,
                              0.73, 0.76, 0.79, 0.82, 0.85, 0.88, 0.91, 0.94, 0.97, 1,    1.05,
                              1.10, 1.15, 1.20, 1.25, 1.30, 1.35, 1.40, 1.45, 1.50, 1.55, 1.60,
                              1.65, 1.70, 1.75, 1.80, 1.85, 1.90, 1.95, 2};
    for (int p = -20; p <= 20; ++p) {
        // The assertion ends the test before an empty optional could be dereferenced on the next
        // check.
        ASSERT_TRUE(PlaybackRateAt(p).has_value()) << p;
        // The nearest double to the table's decimal.
        EXPECT_EQ(*PlaybackRateAt(p), rates[p + 20]) << p;
    }
    EXPECT_FALSE(PlaybackRateAt(-21).has_value());
    EXPECT_FALSE(PlaybackRateAt(21).has_value());
}

// Positions 0 to 7 rise by 250 each, so 6 is -500, midway between -750 and -250. The last steps
// are smaller: -100, -50 and 0. A position outside 0 to 10 has no volume.
TEST(PlaybackLevelsTest, VolumeTableWithPositionSixHalfWay) {
    const int volumes[11] = {-2000, -1750, -1500, -1250, -1000, -750, -500, -250, -100, -50, 0};
    for (int v = 0; v <= 10; ++v)
        EXPECT_EQ(PlaybackVolumeAt(v), volumes[v]) << v;
    EXPECT_FALSE(PlaybackVolumeAt(-1).has_value());
    EXPECT_FALSE(PlaybackVolumeAt(11).has_value());
}

// The interval is one second more than the number, so 5 gives 6000 ms and 15 gives 16000. Zero, an
// empty text and a text without a number give 10 ms. In "3 s" the leading number counts, and -1
// yields no interval.
TEST(PlaybackLevelsTest, SnippetIntervalFromTheAutoPreviewText) {
    const struct {
        const char* text;
        std::optional<int> interval;
    } cases[] = {
        {"0", 10},   {"5", 6000},   {"15", 16000},        {"", 10},
        {"abc", 10}, {"3 s", 4000}, {"-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetIntervalMs(QString::fromLatin1(c.text)), c.interval) << c.text;
}

// Fractions are dropped, so 2.7 s gives 2, but a recording shorter than a second still gets 1. A
// length of zero has no maximum, which callers must tell apart from a number.
TEST(PlaybackLevelsTest, PositionSliderMaximumFromTheLength) {
    const struct {
        double seconds;
        std::optional<int> maximum;
    } cases[] = {{1.5, 1}, {2.7, 2}, {0.4, 1}, {61.0, 61}, {0, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(PositionSliderMaximum(c.seconds), c.maximum) << c.seconds;
}

} // namespace
} // namespace velmora
