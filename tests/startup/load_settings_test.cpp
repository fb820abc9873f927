// What the main window's load copies from the settings into the run state.
#include <gtest/gtest.h>

#include <functional>

#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "startup/load_settings.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// The program folder given to the copy; the default document folder is expected below it.
const QString kProgram = QStringLiteral("/p/Kelmor/Velmora");

// One row of the table: `set` changes fresh settings, the copy runs, and `check` reads the fresh
// run state. Settings a row doesn't touch keep their defaults, so a row may also rely on those.
// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct CopyCase {
    const char* name;
    std::function<void(GeneralSettings&)> set;
    std::function<void(const RunState&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CopyCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadCopyTest : public ::testing::TestWithParam<CopyCase> {};

// The settings must be filled before the copy and the state read after it. Both are new for each
// row, so no row sees what another one left.
TEST_P(LoadCopyTest, CopiedIntoTheRunState) {
    TempDrive drive; // stored drive-letter paths map into it
    GeneralSettings settings;
    RunState state;
    GetParam().set(settings);
    CopySettingsAtLoad(settings, kProgram, state);
    GetParam().check(state);
}

// The rows share nothing and can stand in any order. Where several fields are copied together,
// they get different values, so that two crossed fields show up as a failure.
const CopyCase kCopies[] = {
    {"ConversionRate", [](GeneralSettings& g) { g.WavConvMode = "44"; },
     [](const RunState& s) { EXPECT_EQ(s.WavConversionRate, "44"); }},
    {"ConversionRateEmpty", [](GeneralSettings& g) { g.WavConvMode = ""; },
     [](const RunState& s) { EXPECT_EQ(s.WavConversionRate, "0"); }},
    {"PromptsAndAutoQueue",
     [](GeneralSettings& g) {
         // One flag is "Y" and the other "N", so the test sees both letters turned into bool and
         // notices a swap.
         g.AudioPromptsFlag = "Y";
         g.AutoQueueDocumentFlag = "N";
     },
     [](const RunState& s) {
         EXPECT_TRUE(s.AudioPromptsOn);
         EXPECT_FALSE(s.AutoQueueNext);
     }},
    {"StatusRecords",
     [](GeneralSettings& g) {
         g.TallywrightDataPath1 = "a";
         g.TallywrightDataPath2 = "b";
         g.TallywrightDataPath3 = "c";
         g.TallywrightDataPath4 = "d";
         g.TallywrightTransName = "T1";
         // The offset is stored as text with a fraction, while the run state holds a whole number.
         g.TallywrightTimeOffset = "2.6";
     },
     [](const RunState& s) {
         // Compared as one list, so a failure shows all four folders at once and in which order
         // they arrived.
         EXPECT_EQ(QStringList({s.StatusReportFolder1, s.StatusReportFolder2, s.StatusReportFolder3,
                                s.StatusReportFolder4}),
                   QStringList({"a", "b", "c", "d"}));
         EXPECT_EQ(s.StatusReportTransName, "T1");
         // The fraction is not just cut off: "2.6" gives 3, where truncation would give 2.
         EXPECT_EQ(s.StatusReportTimeOffset, 3);
     }},
    {"DocumentFolderStored", [](GeneralSettings& g) { g.DocumentPath = "c:\\Office\\Docs"; },
     [](const RunState& s) { EXPECT_TRUE(s.DocumentFolder.endsWith("/Office/Docs/")); }},
    {"DocumentFolderEmptyIsTheProgramsOwn", [](GeneralSettings& g) { g.DocumentPath = ""; },
     [](const RunState& s) { EXPECT_EQ(s.DocumentFolder, kProgram + "/Files/Documents/"); }},
    {"OmitLengths", [](GeneralSettings& g) { g.VPNAccelerationMode = true; },
     [](const RunState& s) { EXPECT_TRUE(s.OmitFileLengths); }},
    {"InUseTestStandard",
     [](GeneralSettings& g) {
         // The in-use test stays "Standard" only with both settings off; the next two rows turn on
         // one each and get "Bypass".
         g.BypassFileInUseTest = false;
         g.ReviewOnlyMode = false;
     },
     [](const RunState& s) {
         EXPECT_EQ(s.FileInUseTestMode, "Standard");
         EXPECT_FALSE(s.ReviewOnlyPlayback);
         EXPECT_FALSE(s.ReviewOnlySetting);
     }},
    {"InUseTestBypassed", [](GeneralSettings& g) { g.BypassFileInUseTest = true; },
     [](const RunState& s) { EXPECT_EQ(s.FileInUseTestMode, "Bypass"); }},
    {"ReviewOnlyBypassesTheInUseTest",
     [](GeneralSettings& g) {
         // Bypass is explicitly off here, so the "Bypass" expected below can come only from the
         // review-only mode.
         g.BypassFileInUseTest = false;
         g.ReviewOnlyMode = true;
     },
     [](const RunState& s) {
         EXPECT_EQ(s.FileInUseTestMode, "Bypass");
         // One setting fills two fields of the run state, and both have to follow it.
         EXPECT_TRUE(s.ReviewOnlyPlayback);
         EXPECT_TRUE(s.ReviewOnlySetting);
     }},
    {"Alerts",
     [](GeneralSettings& g) {
         g.EmailToName = "To";
         g.EmailCcName = "Cc";
         g.EmailCc1Name = "Cc1";
         g.EmailTo = "to@x";
         g.EmailCc = "cc@x";
         g.EmailCc1 = "cc1@x";
         g.EmailSubject = "Subj";
         // Completed, skip and import are switched on as alerts, and the other three events only
         // as priority-only. The six settings not named here stay at their defaults and are
         // expected false.
         g.EmailCompleted = g.EmailSkip = g.EmailImport = true;
         g.EmailSavePriOnly = g.EmailDownloadPriOnly = g.EmailStreamPriOnly = true;
     },
     [](const RunState& s) {
         EXPECT_EQ(QStringList({s.AlertToName, s.AlertCcName, s.AlertCc1Name, s.AlertToAddress,
                                s.AlertCcAddress, s.AlertCc1Address, s.AlertSubject}),
                   QStringList({"To", "Cc", "Cc1", "to@x", "cc@x", "cc1@x", "Subj"}));
         // The first six entries are the events, the last six their priority-only switches in the
         // same event order. The expected values alternate, and the second half is the reverse of
         // the first, so a criterion copied from its neighbour or from the other half fails.
         const QList<bool> criteria = {s.AlertOnCompleted,
                                       s.AlertOnSave,
                                       s.AlertOnSkip,
                                       s.AlertOnDownload,
                                       s.AlertOnImport,
                                       s.AlertOnStream,
                                       s.AlertOnCompletedPriorityOnly,
                                       s.AlertOnSavePriorityOnly,
                                       s.AlertOnSkipPriorityOnly,
                                       s.AlertOnDownloadPriorityOnly,
                                       s.AlertOnImportPriorityOnly,
                                       s.AlertOnStreamPriorityOnly};
         EXPECT_EQ(criteria, QList<bool>({true, false, true, false, true, false, false, true, false,
                                          true, false, true}));
     }},
    {"SortChosenByTheUser",
     [](GeneralSettings& g) {
         g.AvailableColumnSortSetByUserFlag = true;
         g.AvailableColumnIndex = 4;
         // The two lists get different columns and opposite orders (4 with 1, 7 with 0), so
         // copying one list's sort into the other is noticed.
         g.AvailableColumnSort = 1;
         g.CompletedColumnSortSetByUserFlag = true;
         g.CompletedColumnIndex = 7;
         g.CompletedColumnSort = 0;
     },
     [](const RunState& s) {
         EXPECT_TRUE(s.AvailableSortSetByUser);
         EXPECT_EQ(s.AvailableSortColumn, 4);
         EXPECT_EQ(s.AvailableSortOrder, 1);
         EXPECT_TRUE(s.CompletedSortSetByUser);
         EXPECT_EQ(s.CompletedSortColumn, 7);
         EXPECT_EQ(s.CompletedSortOrder, 0);
     }},
    {"SortNotChosenKeepsTheColumn",
     [](GeneralSettings& g) {
         g.AvailableColumnSortSetByUserFlag = false;
         // A column is stored although the user flag is off. It must not reach the run state,
         // whose column is still 0 after the copy.
         g.AvailableColumnIndex = 4;
     },
     [](const RunState& s) {
         EXPECT_FALSE(s.AvailableSortSetByUser);
         EXPECT_EQ(s.AvailableSortColumn, 0);
     }},
    {"ClipboardAndBeeps",
     [](GeneralSettings& g) {
         // The two clipboard flags are set to opposite values, so a mix-up of play and stop fails.
         g.CopyReferenceToClipboardFlag = true;
         g.CopyCurrentTimeToClipboardFlag = false;
         g.PlayBeepTonesWhenWinding = true;
     },
     [](const RunState& s) {
         EXPECT_TRUE(s.ClipReferenceOnPlay);
         EXPECT_FALSE(s.ClipTimeOnStop);
         EXPECT_TRUE(s.BeepWhileWinding);
     }},
};

// Makes one test of each row, named like Copies/LoadCopyTest.CopiedIntoTheRunState/Alerts.
INSTANTIATE_TEST_SUITE_P(Copies, LoadCopyTest, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             // Without this the tests would carry the row's index, which shifts
                             // whenever a row is put in.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace velmora::test
