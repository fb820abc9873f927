// The whole program taking dictations from a source folder on each share
// offices mount (sshfs, bindfs, SMB through smbnetfs, run for real on this
// machine), the user's clicks sent through the display: a row, Play, then
// Complete, Save or Skip. Each goes through with no box, and each dictation
// ends in one place under one name, as on a plain folder.
#include <QPushButton>

#include "platform/core/file_system_clock.h"
#include "seat_fixture.h"
#include "support/display_input.h"
#include "support/real_share.h"

namespace velmora::test {
namespace {

class JobsOnSharesTest : public SeatTest, public ::testing::WithParamInterface<RealShare::Kind> {};

TEST_P(JobsOnSharesTest, CompleteSaveAndSkipGoThroughWithNoBoxUnderOneName) {
    // Only the dictations of the share: no recording to import.
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    for (int n = 1; n <= 3; ++n)
        WriteSineWav(share.backing() + u'/' + Dictation(n), 8000, 3000);
    SourceOnShare(share.path());
    if (HasFatalFailure()) return;
    const struct {
        const char* name;
        QPushButton* frmMain::*button;
    } actions[] = {
        {"Complete", &frmMain::cmdComplete},
        {"Save", &frmMain::cmdSave},
        {"Skip", &frmMain::cmdSkip},
    };
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        const RunState& s = velmora.Context().runState;
        for (const auto& action : actions) {
            SCOPED_TRACE(action.name);
            OpenByClicks(input, w, s, Dictation(int(&action - actions) + 1));
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (w.*action.button)->isEnabled(); }, 30000));
            input.Click(w.*action.button);
            AwaitJobEnd(s);
            if (::testing::Test::HasFatalFailure()) return;
        }
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
    // The skipped one as it was.
    ExpectEachJobsEnd(share.backing(), Dictation(3));
}

INSTANTIATE_TEST_SUITE_P(Kinds, JobsOnSharesTest, ::testing::ValuesIn(RealShare::kAll),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

} // namespace
} // namespace velmora::test
