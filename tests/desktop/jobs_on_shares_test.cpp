// The whole program taking dictations from a source folder on each share
// offices mount (sshfs, bindfs, SMB through smbnetfs, run for real on this
// machine), the user's clicks sent through the display: a row, Play, then
// Complete, Save or Skip, and a saved dictation taken over. Each goes
// through with no box but the question, and each dictation ends in one
// place under one name, as on a plain folder.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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

// A dictation another user saved, taken over: Play asks the question on
// the screen, its Yes is clicked through the display, and Complete takes
// it into Completed under this user's name, once.
TEST_P(JobsOnSharesTest, ASavedDictationTakenOverThroughTheQuestionCompletesOnce) {
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    const QString saved = QStringLiteral(
        "0004 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 2000 0_Una 989 1 15 2024 9 40 0.wav");
    WriteSineWav(share.backing() + u'/' + saved, 8000, 3000);
    SourceOnShare(share.path());
    if (HasFatalFailure()) return;
    BoxesOnScreen boxes;
    boxesExpected = true;
    const int exitCode = Run(
        [&](VelmoraProgram& velmora, frmMain& w) {
            DisplayInput input;
            TakeKeys(input, w);
            if (::testing::Test::HasFatalFailure()) return;
            const RunState& s = velmora.Context().runState;
            // The box is modal: the click on Play returns once it has
            // closed, so its Yes is clicked from a timer once it shows (one
            // display input: the click in the box is sent while the one on
            // Play waits).
            bool answered = false;
            QTimer question;
            QObject::connect(&question, &QTimer::timeout, &w, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (answered || !box || !box->isActiveWindow()) return;
                answered = true;
                input.Click(box->button(QMessageBox::Yes));
            });
            question.start(5);
            OpenByClicks(input, w, s, saved);
            question.stop();
            EXPECT_TRUE(answered) << "no question";
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.cmdComplete->isEnabled(); }, 30000));
            input.Click(w.cmdComplete);
            AwaitJobEnd(s);
            if (::testing::Test::HasFatalFailure()) return;
            ExitByKeys(input, w);
        },
        nullptr, {}, &boxes);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxes.titles,
              QStringList{QStringLiteral("Velmora - Transcribe Someone Else's Saved File")})
        << boxes.texts.join(" | ").toStdString();
    const QDir::Filters files = QDir::Files | QDir::Hidden;
    const QStringList completed = QDir(share.backing() + "/Completed").entryList(files, QDir::Name);
    ASSERT_EQ(completed.size(), 1) << completed.join(" | ").toStdString();
    EXPECT_TRUE(completed.first().startsWith(QStringLiteral("0004 ")));
    EXPECT_TRUE(completed.first().contains(QStringLiteral(" Completed 0_Tess 989 ")))
        << completed.first().toStdString();
    QStringList source = QDir(share.backing()).entryList(files, QDir::Name);
    source.removeAll(QStringLiteral("Completed"));
    EXPECT_EQ(source, QStringList{}) << source.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, JobsOnSharesTest, ::testing::ValuesIn(RealShare::kAll),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

} // namespace
} // namespace velmora::test
