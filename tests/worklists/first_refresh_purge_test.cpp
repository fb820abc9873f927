// The first refresh's gate on the purge days of each source.
#include <QStringList>

#include <gtest/gtest.h>

#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "worklists/first_refresh_purge.h"

namespace velmora::test {
namespace {

TEST(FirstRefreshPurgeTest, DaysOfTheStoredField) {
    // Text with no leading number and a negative count both give 0, while a leading number counts
    // in spite of a blank before it or text after it: "9x" gives 9. Halves go to the even
    // neighbour, so 2.5 gives 2 but 3.5 gives 4.
    const struct {
        const char* stored;
        int days;
    } cases[] = {{"", 0},   {"0", 0},   {"x", 0},   {"-3", 0}, {"3", 3},
                 {" 7", 7}, {"2.5", 2}, {"3.5", 4}, {"9x", 9}, {"999", 999}};
    for (const auto& c : cases)
        EXPECT_EQ(PurgeKeepDaysOf(c.stored), c.days) << c.stored;
}

TEST(FirstRefreshPurgeTest, OnlySourcesWithDaysArePurgedInOrder) {
    RunState state;
    state.SourceFolder1 = "/one/";
    state.SourceFolder2 = "/two/";
    state.SourceFolder3 = "/three/";
    state.SourceFolder4 = "/four/";
    GeneralSettings settings;
    const QStringList stored[] = {{"", "0", "x", "30"}, {"5", "", "2", "0"}};
    const QStringList expected[] = {{"/four/ 30"}, {"/one/ 5", "/three/ 2"}};
    for (int i = 0; i < 2; ++i) {
        settings.DeleteCompletedFilesPool1 = stored[i][0];
        settings.DeleteCompletedFilesPool2 = stored[i][1];
        settings.DeleteCompletedFilesPool3 = stored[i][2];
        settings.DeleteCompletedFilesPool4 = stored[i][3];
        QStringList purged;
        // The days reach the callback through state.PurgeKeepDays, not as an argument, so they are
        // noted inside the call, next to their folder. In the first row only the fourth source has
        // days, hence the single "/four/ 30".
        PurgeOldCompletedAtStart(state, settings, [&](const QString& folder) {
            purged << folder + QStringLiteral(" %1").arg(state.PurgeKeepDays);
        });
        EXPECT_EQ(purged, expected[i]);
    }
}

} // namespace
} // namespace velmora::test
