// The whole program starting on a source folder on a share full of
// recordings under a recorder's own names (the start's build renames each).
// The user's click on the refresh's Cancel, sent through the display while
// the build waits on the share, is taken while the rename step is still
// under way: on a share slowed call by call, and on an sshfs share whose
// server stopped answering, where the build ends as halted without waiting
// for it and the program ends through File, Exit typed; once the server
// answers again, the rename it left in hand ends whole. Every recording is
// there once, under its old name or its new one.
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"
#include "seat_fixture.h"
#include "support/display_input.h"
#include "support/real_share.h"
#include "testfs/test_fs_mount.h"

namespace velmora::test {
namespace {

constexpr int kRecordings = 300;
// Each call through the slowed share costs this.
constexpr long kCallDelayUs = 5000;

QString Recording(int n) {
    return QStringLiteral("REC%1.wav").arg(n, 4, 10, QLatin1Char('0'));
}

class CancelOnSharesTest : public SeatTest {
  protected:
    // The recordings in `served` (the share's own side of `mounted`), and
    // the source set to `mounted`.
    void MakeShare(const QString& served, const QString& mounted) {
        backing = served;
        // Only the recordings of the share: no recording to import.
        ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
        for (int n = 1; n <= kRecordings; ++n) {
            WriteSineWav(backing + u'/' + Recording(n), 8000, 200);
            MakeOld(backing + u'/' + Recording(n));
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "share");
            db.setDatabaseName(SettingsDatabase::LivePath(program));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE GeneralSettings SET InQueuePath = ?"));
            q.addBindValue(mounted + u'/');
            EXPECT_TRUE(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("share"));
    }

    // The files on the server: the recordings not yet renamed, and all.
    int LeftUnrenamed() const {
        return QDir(backing).entryList({QStringLiteral("REC*.wav")}, QDir::Files).size();
    }
    QStringList OnServer() const {
        return QDir(backing).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The build under way: the start's build has renamed a first recording
    // (the share answered its question), and its Cancel may be clicked.
    bool RenamingWithCancel(const RunState& s, const frmMain& w) const {
        return s.ListRefreshInProgress && w.cmdQueueRefreshHalt->isVisible() &&
               w.cmdQueueRefreshHalt->isEnabled() && LeftUnrenamed() < kRecordings;
    }

    // Nothing lost, nothing doubled, nothing half made, and the build
    // ended before it had renamed them all.
    void ExpectEveryRecordingOnce() const {
        const QStringList files = OnServer();
        EXPECT_EQ(files.size(), kRecordings) << files.join(" | ").toStdString();
        EXPECT_GT(LeftUnrenamed(), 0);
        for (const QString& name : files)
            EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    }

    QString backing;
};

// On a share that answers each call slowly, the click is taken within the
// piece of work in hand, not renames later.
TEST_F(CancelOnSharesTest, ACancelClickedWhileASlowShareWorksIsTakenWithinTheRenameInHand) {
    ForgetFileSystemClocks();
    TestFsMount fs(drive.Path("fs"));
    if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
    ASSERT_TRUE(QDir().mkpath(fs.backing() + QStringLiteral("/InQueue")));
    MakeShare(fs.backing() + QStringLiteral("/InQueue"),
              fs.mountPoint() + QStringLiteral("/InQueue"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs.setDelayMicroseconds(kCallDelayUs));
    enum class Phase { Building, Clicked, Exiting };
    Phase phase = Phase::Building;
    int leftWhenSent = -1, leftWhenTaken = -1;
    bool ended = false;
    DisplayInput input;
    const int exitCode =
        Run([](VelmoraProgram&, frmMain&) {}, nullptr,
            [&](VelmoraProgram& velmora, frmMain& w) {
                QString why;
                ASSERT_TRUE(input.Open(&why)) << why.toStdString();
                const RunState& s = velmora.Context().runState;
                QObject::connect(w.cmdQueueRefreshHalt, &QPushButton::clicked, &w, [&] {
                    if (leftWhenTaken < 0) leftWhenTaken = LeftUnrenamed();
                });
                auto* poll = new QTimer(&w);
                QObject::connect(poll, &QTimer::timeout, &w, [&, poll, w = &w] {
                    switch (phase) {
                    case Phase::Building:
                        if (!RenamingWithCancel(s, *w)) return;
                        leftWhenSent = LeftUnrenamed();
                        input.ClickAhead(w->cmdQueueRefreshHalt);
                        phase = Phase::Clicked;
                        return;
                    case Phase::Clicked:
                        if (s.ListRefreshInProgress || !w->listViewInQueue->isVisible()) return;
                        ended = true;
                        phase = Phase::Exiting;
                        poll->stop();
                        ExitByKeys(input, *w);
                        return;
                    case Phase::Exiting:
                        return;
                    }
                });
                poll->start(20);
            });
    FolderAnswer::AwaitWorkLeft();
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(ended);
    // Taken at the next turn of the wait for the share: at most the rename
    // in hand ended meanwhile.
    EXPECT_LE(leftWhenSent - leftWhenTaken, 1)
        << "sent with " << leftWhenSent << " left, taken with " << leftWhenTaken;
    ExpectEveryRecordingOnce();
}

TEST_F(CancelOnSharesTest, ACancelClickedWhileTheServerIsSilentEndsTheStartsBuild) {
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"));
    if (!share.mounted()) GTEST_SKIP() << share.reason().toStdString();
    MakeShare(share.backing(), share.path());
    if (HasFatalFailure()) return;
    enum class Phase { Building, Stopped, Clicked, Ended, Exiting };
    Phase phase = Phase::Building;
    bool stopped = false, takenWhileStopped = false, endedWhileStopped = false;
    DisplayInput input;
    QElapsedTimer since;
    const int exitCode =
        Run([](VelmoraProgram&, frmMain&) {}, nullptr,
            [&](VelmoraProgram& velmora, frmMain& w) {
                QString why;
                ASSERT_TRUE(input.Open(&why)) << why.toStdString();
                const RunState& s = velmora.Context().runState;
                QObject::connect(w.cmdQueueRefreshHalt, &QPushButton::clicked, &w,
                                 [&] { takenWhileStopped = stopped; });
                auto* poll = new QTimer(&w);
                QObject::connect(poll, &QTimer::timeout, &w, [&, poll, w = &w] {
                    switch (phase) {
                    case Phase::Building:
                        if (!RenamingWithCancel(s, *w)) return;
                        ASSERT_GT(LeftUnrenamed(), 0) << "the build renamed all before the stop";
                        ASSERT_TRUE(share.StopServer());
                        stopped = true;
                        since.start();
                        phase = Phase::Stopped;
                        return;
                    case Phase::Stopped:
                        // Long enough for the build to be held by the share.
                        if (since.elapsed() < FolderAnswer::kBoundMs) return;
                        input.ClickAhead(w->cmdQueueRefreshHalt);
                        since.start();
                        phase = Phase::Clicked;
                        return;
                    case Phase::Clicked:
                        if (s.ListRefreshInProgress || !w->listViewInQueue->isVisible()) {
                            // Only keeps a program deaf to the click from holding
                            // the test: the server answers, the build goes on.
                            if (stopped && since.elapsed() > 60000) {
                                share.ContinueServer();
                                stopped = false;
                            }
                            return;
                        }
                        endedWhileStopped = stopped;
                        phase = Phase::Ended;
                        return;
                    case Phase::Ended:
                        phase = Phase::Exiting;
                        poll->stop();
                        ExitByKeys(input, *w);
                        return;
                    case Phase::Exiting:
                        return;
                    }
                });
                poll->start(20);
            });
    // The program has ended; the server answers again, and the work the
    // Cancel left in hand ends.
    const bool stillStopped = stopped;
    if (stopped) {
        ASSERT_TRUE(share.ContinueServer());
    }
    FolderAnswer::AwaitWorkLeft();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(takenWhileStopped) << "the click waited for the server";
    EXPECT_TRUE(endedWhileStopped) << "the build waited for the server";
    EXPECT_TRUE(stillStopped) << "the program did not end while the server was silent";
    ExpectEveryRecordingOnce();
}

} // namespace
} // namespace velmora::test
