/*
 * Exercises three rules for streaming a file: a path's ending decides whether it counts as video,
 * an extension may be turned down with a message, and a length in seconds becomes the maximum of
 * the position slider. The cases are tables, and a failing row prints its input.
 */
#include "import/stream_rules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(StreamRulesTest, VideoSetByTheEndOfThePathInAnyCase) {
    // The endings run from two letters (rm, qt, dv) to four (mpeg, divx, moov), and amr and mp2
    // count as video here.
    const char* video[] = {"a.M4V",  "a.m4v", "a.amr",  "a.rm",     "a.qt",      "a.dv",  "a.mpeg",
                           "b.divx", "a.3gp", "a.3g2",  "a.flv",    "a.asf",     "a.mp1", "a.mp2",
                           "a.avi",  "a.wmv", "x.moov", "clip.Mp4", "/m/vid.swf"};
    for (const char* path : video)
        EXPECT_TRUE(IsStreamVideoPath(QString::fromLatin1(path))) << path;
    const char* audio[] = {"a.mp3", "a.wav", "a.WAV",  "a.m4a", "a.vox",
                           "a.dss", "a.ogg", "a.flac", "a.txt", "a"};
    for (const char* path : audio)
        EXPECT_FALSE(IsStreamVideoPath(QString::fromLatin1(path))) << path;
}

TEST(StreamRulesTest, OnlyVoxAndM4aAreRefused) {
    EXPECT_EQ(StreamRefusalText(".VOX"), "The selected file is not a supported file type.");
    EXPECT_EQ(StreamRefusalText(".M4A"),
              "To STREAM files with the .m4a file extenstion, rename them to .m4v first.  Or if "
              "you IMPORT .m4a files that will be done automatically.");
    // Lower-case ".vox" passes, so callers must upper-case the extension first.
    for (const char* ext : {".M4V", ".WAV", ".MP3", ".vox", ""})
        EXPECT_TRUE(StreamRefusalText(QString::fromLatin1(ext)).isEmpty()) << ext;
}

TEST(StreamRulesTest, SliderMaximumIsTheWholeSecondsAtLeastOne) {
    struct Case {
        double seconds;
        int maximum;
    } cases[] = {{0.4, 1}, {1.0, 1}, {1.9, 1}, {2.0, 2}, {2.5, 2}, {59.999, 59}, {3600.2, 3600}};
    // 77 stands for the present maximum and matches no row, so an unwanted fallback shows up.
    // Fractions are cut, not rounded: 59.999 gives 59, while 0.4 would give 0 and is raised to 1.
    for (const Case& c : cases)
        EXPECT_EQ(StreamSliderMaximum(c.seconds, 77), c.maximum) << c.seconds;
    // No length keeps the slider as it was.
    for (double seconds : {0.0, -1.0})
        EXPECT_EQ(StreamSliderMaximum(seconds, 77), 77) << seconds;
}

} // namespace
} // namespace velmora
