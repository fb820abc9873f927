// The whole program taking dictations from a source folder on each share
// offices mount (sshfs, bindfs, SMB through smbnetfs, run for real on this
// machine), the user's clicks sent through the display: a row, Play, then
// Complete, Save or Skip. Each goes through with no box, and each dictation
// ends in one place under one name, as on a plain folder.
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

TEST_P(JobsOnSharesTest, CompleteSaveAndSkipGoThroughWithNoBoxUnderOneName) {
    // Only the dictations of the share: no recording to import.
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    for (int n = 1; n <= 3; ++n)
        WriteSineWav(share.backing() + u'/' + Dictation(n), 8000, 3000);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "share");
        db.setDatabaseName(SettingsDatabase::LivePath(program));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE GeneralSettings SET InQueuePath = ?, "
                                 "PlayerUser = 'Tess', AutoQueueDocumentFlag = 'N'"));
        q.addBindValue(share.path());
        EXPECT_TRUE(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("share"));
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
        QString why;
        ASSERT_TRUE(input.Open(&why)) << why.toStdString();
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        const RunState& s = velmora.Context().runState;
        for (const auto& action : actions) {
            SCOPED_TRACE(action.name);
            const int n = int(&action - actions) + 1;
            QTreeWidgetItem* row = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    if (s.ListRefreshInProgress || s.JobActionBusy) return false;
                    const auto found = w.listViewInQueue->findItems(Dictation(n), Qt::MatchExactly,
                                                                    AvailableFileNameColumn);
                    row = found.value(0);
                    return row != nullptr;
                },
                120000))
                << "the dictation is not listed";
            QTreeWidget* list = w.listViewInQueue;
            list->scrollToItem(row);
            input.Click(list->viewport(), list->visualItemRect(row).center());
            input.Click(w.cmdPlay);
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.JobStarted; }, 60000))
                << "Play did not open the dictation";
            ASSERT_TRUE(QTest::qWaitFor([&] { return (w.*action.button)->isEnabled(); }, 30000));
            input.Click(w.*action.button);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !s.JobActionBusy && !s.ListRefreshInProgress && !s.JobStarted; },
                120000))
                << "the job did not end";
        }
        input.Type(Qt::Key_F, Qt::AltModifier);
        input.Type(Qt::Key_Up);
        ASSERT_EQ(w.mnuFileMenu->activeAction(), w.mnuExit);
        input.Type(Qt::Key_Return);
        ASSERT_TRUE(w.frameExit->isVisible());
        input.TypeAhead(Qt::Key_Return);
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

INSTANTIATE_TEST_SUITE_P(Kinds, JobsOnSharesTest, ::testing::ValuesIn(RealShare::kAll),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

} // namespace
} // namespace velmora::test
