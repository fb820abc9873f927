// The value codes the settings dialog shows: mirrors, sliders, the
// announcement mode and the inverted transpose flag.
#include <gtest/gtest.h>

#include "config/value_codes.h"
#include "settings/general_settings.h"

namespace velmora {
namespace {

// The empty mode and the unknown "x" expect the same three values as "P", so a code outside the
// known ones falls back to "P" and not to the all-false "0".
TEST(ValueCodes, AnnouncementModeShowsBoxOptionsAndChoice) {
    struct Case {
        const char* mode;
        AnnouncementShown shown;
    };
    const Case cases[] = {
        {"A", {true, true, true}},    {"P", {true, true, false}}, {"1", {false, false, true}},
        {"0", {false, false, false}}, {"", {true, true, false}},  {"x", {true, true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowAnnouncementMode(QString::fromLatin1(c.mode)), c.shown) << c.mode;
}

// An empty flag counts as not "Y" and so shows ticked with R on the left. Since ticked is written
// back as "N", a flag that was empty does not come back empty.
TEST(ValueCodes, TransposeIsInvertedAndWrittenBackInverted) {
    struct Case {
        const char* flag;
        bool ticked;
        QChar left;
        QChar right;
    };
    const Case cases[] = {
        {"Y", false, u'F', u'R'}, {"N", true, u'R', u'F'}, {"", true, u'R', u'F'}};
    for (const Case& c : cases) {
        const TransposeShown shown = ShowTransposeFlag(QString::fromLatin1(c.flag));
        EXPECT_EQ(shown.ticked, c.ticked) << c.flag;
        EXPECT_EQ(shown.leftLabel, c.left) << c.flag;
        EXPECT_EQ(shown.rightLabel, c.right) << c.flag;
    }
    EXPECT_EQ(TransposeFlagFor(true), "N");
    EXPECT_EQ(TransposeFlagFor(false), "Y");
}

TEST(ValueCodes, SliderReadsTheLeadingNumberRoundedAndHeldInRange) {
    struct Case {
        const char* text;
        int position;
    };
    // "5.6" rounds up to 6, "7x" keeps the number before the letter, and "-3" is held at 0.
    // "1e400" is too large for a double, yet must land on the top, 15, and not on 0 as unreadable
    // text does.
    const Case cases[] = {{"", 0},   {"abc", 0}, {"7x", 7},  {"99", 15},   {"5.6", 6},
                          {"-3", 0}, {" 4", 4},  {"15", 15}, {"1e400", 15}};
    for (const Case& c : cases)
        EXPECT_EQ(SliderPosition(QString::fromLatin1(c.text), 0, 15), c.position) << c.text;
}

TEST(ValueCodes, MirrorsAreTickedForExactlyY) {
    // "y" and "Yes" rule out a comparison that ignores case or looks only at the first letter.
    for (const char* flag : {"Y", "N", "", "y", "Yes"})
        EXPECT_EQ(MirrorTicked(QString::fromLatin1(flag)), QLatin1String(flag) == "Y") << flag;
}

TEST(ValueCodes, StoredSettingsShownTogether) {
    GeneralSettings g;
    g.AlwaysOnTopFlag = "Y";
    g.MinimizeMiniPlayerFlag = "N";
    g.AutoQueueDocumentFlag = "Y";
    g.AutoImportMode = "";
    g.DateFormatFlag = true;
    g.WorkWaitingAlertMode = "1";
    g.SkipBegEndFlag = "Y";
    g.SwapRewFwdPedalFlag = "Y";
    g.AudioPromptsFlag = "N";
    g.AccelerateWindIncrementFlag = "Y";
    g.AutoPreview = "7x";
    g.AutoBackspace = "12";
    g.WindIncrement = "";
    g.PromptVolume = "250";
    g.SubjectHeading = "Case No";
    const ShownSettings s = ShowStoredSettings(g, true);
    EXPECT_TRUE(s.alwaysOnTop);
    EXPECT_FALSE(s.minimizeOnPlay);
    EXPECT_TRUE(s.autoQueue);
    EXPECT_TRUE(s.omitFileLengths);
    EXPECT_FALSE(s.autoImport);
    EXPECT_TRUE(s.monthFirst);
    // The extra parentheses keep the macro from splitting the braced value at its commas.
    EXPECT_EQ(s.announcement, (AnnouncementShown{false, false, true}));
    EXPECT_TRUE(s.skipBegEnd);
    // The stored "Y" shows unticked here, while the other "Y" flags above show ticked.
    EXPECT_FALSE(s.transpose.ticked);
    EXPECT_FALSE(s.audioPrompts);
    EXPECT_TRUE(s.accelerateWind);
    EXPECT_EQ(s.autoPreview, 7);
    // The stored "12" is held at 9, so this slider has a lower top than the 15 used in the slider
    // test.
    EXPECT_EQ(s.autoBackspace, 9);
    EXPECT_EQ(s.windIncrement, 0);
    EXPECT_EQ(s.promptVolume, 100);
    EXPECT_EQ(s.copyReferenceCaption, "Copy Case No to Clipboard Upon Initial Play");
}

} // namespace
} // namespace velmora
