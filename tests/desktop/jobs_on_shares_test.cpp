// The whole program taking dictations from a source folder on each share
// offices mount (sshfs, bindfs, SMB through smbnetfs, run for real on this
// machine), the user's clicks sent through the display: a row, Play, then
// Complete, Save or Skip. Each goes through with no box, and each dictation
// ends in one place under one name, as on a plain folder.
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>

#include "platform/core/file_system_clock.h"
#include "seat_fixture.h"
#include "support/display_input.h"
#include "support/real_share.h"
#include "worklists/available_row.h"

namespace velmora::test {
namespace {

class JobsOnSharesTest : public SeatTest, public ::testing::WithParamInterface<RealShare::Kind> {};

QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The program's first source on the share, its player the given user, no
// automatic next dictation.
void UseShare(const QString& program, const QString& share) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "share");
    db.setDatabaseName(SettingsDatabase::LivePath(program));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE GeneralSettings SET InQueuePath = ?, "
                                 "PlayerUser = 'Tess', AutoQueueDocumentFlag = 'N'"));
        q.addBindValue(share);
        EXPECT_TRUE(q.exec());
    }
    db.close();
    db = {};
    QSqlDatabase::removeDatabase(QStringLiteral("share"));
}

// Waits for the dictation's row once no refresh or job step runs, and
// clicks it through the display.
void ClickRow(DisplayInput& input, frmMain& w, const RunState& s, const QString& name) {
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (s.ListRefreshInProgress || s.JobActionBusy) return false;
            row = w.listViewInQueue->findItems(name, Qt::MatchExactly, AvailableFileNameColumn)
                      .value(0);
            return row != nullptr;
        },
        120000))
        << "the dictation is not listed";
    QTreeWidget* list = w.listViewInQueue;
    list->scrollToItem(row);
    input.Click(list->viewport(), list->visualItemRect(row).center());
}

// Once the job the click ended is over, its renames and the refresh after
// them.
void WaitJobEnded(const RunState& s) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !s.JobActionBusy && !s.ListRefreshInProgress && !s.JobStarted; }, 120000))
        << "the job did not end";
}

TEST_P(JobsOnSharesTest, CompleteSaveAndSkipGoThroughWithNoBoxUnderOneName) {
    // Only the dictations of the share: no recording to import.
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    for (int n = 1; n <= 3; ++n)
        WriteSineWav(share.backing() + u'/' + Dictation(n), 8000, 3000);
    UseShare(program, share.path());
    if (::testing::Test::HasFatalFailure()) return;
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
        OpenInput(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        const RunState& s = velmora.Context().runState;
        for (const auto& action : actions) {
            SCOPED_TRACE(action.name);
            const int n = int(&action - actions) + 1;
            ClickRow(input, w, s, Dictation(n));
            if (::testing::Test::HasFatalFailure()) return;
            input.Click(w.cmdPlay);
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.JobStarted; }, 60000))
                << "Play did not open the dictation";
            ASSERT_TRUE(QTest::qWaitFor([&] { return (w.*action.button)->isEnabled(); }, 30000));
            input.Click(w.*action.button);
            WaitJobEnded(s);
            if (::testing::Test::HasFatalFailure()) return;
        }
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
    // On the server: the completed one in Completed, the saved one stamped
    // in place, the skipped one as it was; nothing else of the program's.
    const QStringList completed = Names(share.backing() + "/Completed");
    ASSERT_EQ(completed.size(), 1) << completed.join(" | ").toStdString();
    EXPECT_TRUE(completed.first().startsWith(QStringLiteral("0001 ")));
    EXPECT_TRUE(completed.first().contains(QStringLiteral(" Completed 0_Tess 989 ")));
    QStringList source = Names(share.backing());
    source.removeAll(QStringLiteral("Completed"));
    ASSERT_EQ(source.size(), 2) << source.join(" | ").toStdString();
    EXPECT_TRUE(source[0].startsWith(QStringLiteral("0002 ")));
    EXPECT_TRUE(source[0].contains(QStringLiteral("_Tess 989 "))) << source[0].toStdString();
    EXPECT_EQ(source[1], Dictation(3));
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
    UseShare(program, share.path());
    if (::testing::Test::HasFatalFailure()) return;
    BoxesOnScreen boxes;
    boxesExpected = true;
    const int exitCode = Run(
        [&](VelmoraProgram& velmora, frmMain& w) {
            DisplayInput input;
            OpenInput(input, w);
            if (::testing::Test::HasFatalFailure()) return;
            const RunState& s = velmora.Context().runState;
            ClickRow(input, w, s, saved);
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.cmdPlay->isEnabled(); }, 30000));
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
            input.Click(w.cmdPlay);
            question.stop();
            ASSERT_TRUE(answered) << "no question";
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.JobStarted; }, 60000))
                << "Yes did not open the dictation";
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.cmdComplete->isEnabled(); }, 30000));
            input.Click(w.cmdComplete);
            WaitJobEnded(s);
            if (::testing::Test::HasFatalFailure()) return;
            ExitByKeys(input, w);
        },
        nullptr, {}, &boxes);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxes.titles,
              QStringList{QStringLiteral("Velmora - Transcribe Someone Else's Saved File")});
    const QStringList completed = Names(share.backing() + "/Completed");
    ASSERT_EQ(completed.size(), 1) << completed.join(" | ").toStdString();
    EXPECT_TRUE(completed.first().startsWith(QStringLiteral("0004 ")));
    EXPECT_TRUE(completed.first().contains(QStringLiteral(" Completed 0_Tess 989 ")))
        << completed.first().toStdString();
    QStringList source = Names(share.backing());
    source.removeAll(QStringLiteral("Completed"));
    EXPECT_EQ(source, QStringList{}) << source.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, JobsOnSharesTest, ::testing::ValuesIn(RealShare::kAll),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

} // namespace
} // namespace velmora::test
