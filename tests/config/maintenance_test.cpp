// The conversion-rate cycle, the wallpaper cycle and the alert criteria.
#include <gtest/gtest.h>

#include "config/alert_settings.h"
#include "config/maintenance.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "startup/load_settings.h"

namespace velmora::test {
namespace {

// A known rate moves to the next one and 44 wraps to 8. Other text restarts the cycle at 8. The
// comparison is exact: " 8" with its space is not taken for 8, which would have given 11.
TEST(ConversionRate, StepsThroughTheSixRatesAndMendsAnyOtherText) {
    const struct {
        const char* stored;
        const char* next;
    } cases[] = {{"8", "11"}, {"11", "12"}, {"12", "16"}, {"16", "22"}, {"22", "44"},
                 {"44", "8"}, {"", "8"},    {"9", "8"},   {"x", "8"},   {" 8", "8"}};
    for (const auto& c : cases) {
        const QString next = GeneralSettings::NextWavConvMode(c.stored);
        EXPECT_EQ(next, c.next) << c.stored;
        // The copy of a rate the cycle produced is that same text, whereas an empty rate is copied
        // as 0, as the check after the loop shows.
        EXPECT_EQ(ConversionRateCopy(next), c.next) << c.stored;
    }
    EXPECT_EQ(ConversionRateCopy(""), "0");
}

// The first argument is the current picture counted from 1, with 0 for none yet, and the second is
// the number of pictures. An empty list gives no index at all, whatever the pointer held, so
// callers must test the result before using it.
TEST(Wallpaper, TheCycleVisitsEveryPictureOnceAndWraps) {
    EXPECT_EQ(NextWallpaperIndex(0, 0), std::nullopt);
    EXPECT_EQ(NextWallpaperIndex(3, 0), std::nullopt);
    EXPECT_EQ(NextWallpaperIndex(1, 1), 1);
    EXPECT_EQ(NextWallpaperIndex(0, 1), 1);
    // Starting at 2 of 3 puts the wrap inside the run: the presses give 3, then 1, then 2. Each
    // result is fed back as the next pointer. Reading the optional directly is allowed here
    // because three pictures always give an index.
    int index = 2;
    QList<int> seen;
    for (int press = 0; press < 3; ++press)
        seen << (index = *NextWallpaperIndex(index, 3));
    EXPECT_EQ(seen, (QList<int>{3, 1, 2}));
    // A stored pointer beyond the list starts again at the first picture.
    EXPECT_EQ(NextWallpaperIndex(9, 3), 1);
    // The stored pointer is one byte.
    EXPECT_EQ(NextWallpaperIndex(255, 300), 1);
}

TEST(AlertCriteria, AClickSetsAllTwelveFieldsAndFlagsFromTheBoxes) {
    GeneralSettings settings;
    RunState state;
    // This flag starts on while its box is left empty, so the test also shows that a click turns
    // flags off, not just on.
    state.AlertOnSave = true;
    AlertCriteria ticked{};
    ticked[2] = true;  // SKIP
    ticked[8] = true;  // SKIP, priority only
    ticked[11] = true; // STREAM, priority only
    ApplyAlertCriteria(settings, state, ticked);
    // The settings must give back the same twelve boxes, because they are the stored side while
    // the run state holds the flags in use.
    EXPECT_EQ(StoredAlertCriteria(settings), ticked);
    // The flags are listed in the order of the boxes: six events, then the same six for priority
    // work. A priority box is thus six places after its plain one: SKIP is 2 and 8, STREAM is 5
    // and 11.
    const bool flags[] = {state.AlertOnCompleted,
                          state.AlertOnSave,
                          state.AlertOnSkip,
                          state.AlertOnDownload,
                          state.AlertOnImport,
                          state.AlertOnStream,
                          state.AlertOnCompletedPriorityOnly,
                          state.AlertOnSavePriorityOnly,
                          state.AlertOnSkipPriorityOnly,
                          state.AlertOnDownloadPriorityOnly,
                          state.AlertOnImportPriorityOnly,
                          state.AlertOnStreamPriorityOnly};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(flags[i], ticked[i]) << i;
}

// The page name is joined with exactly one slash whether or not the site address ends in one. A
// file address or an empty one gives an invalid QUrl, so a caller has to check isValid before
// opening it.
TEST(AlertCriteria, TheInstallPageIsOnTheMakersSiteOnly) {
    EXPECT_EQ(AlertProgramInstallPage("https://www.kelmor.example/"),
              QUrl("https://www.kelmor.example/Clarivost.html"));
    EXPECT_EQ(AlertProgramInstallPage("https://www.kelmor.example/velmora"),
              QUrl("https://www.kelmor.example/velmora/Clarivost.html"));
    EXPECT_FALSE(AlertProgramInstallPage("file:///etc/").isValid());
    EXPECT_FALSE(AlertProgramInstallPage("").isValid());
}

// Only unaccented letters and digits count, so "Zoë" is cut to "Zo". Reading stops at the first
// other character and does not skip it, which is why " Ann" with a leading space gives an empty
// name.
TEST(StatusReportName, KeepsTheLettersAndDigitsBeforeTheFirstOtherCharacter) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"Ann B", "Ann"}, {"Ann", "Ann"},      {"", ""}, {" Ann", ""}, {"A1b2", "A1b2"},
                 {"Zoë", "Zo"},    {"Ann-Marie", "Ann"}};
    for (const auto& c : cases)
        EXPECT_EQ(StatusReportName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept))
            << c.typed;
    // Loading shortens the copy in the run state and leaves the name in the settings as typed, so
    // a later save does not lose the rest of it.
    GeneralSettings g;
    g.TallywrightTransName = "Ann B";
    RunState s;
    CopySettingsAtLoad(g, "/nowhere", s);
    EXPECT_EQ(s.StatusReportTransName, "Ann");
    EXPECT_EQ(g.TallywrightTransName, "Ann B");
}

} // namespace
} // namespace velmora::test
