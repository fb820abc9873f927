// The whole program with its FTP download queue on a share whose change time
// cannot be trusted (sshfs, run for real): a Refresh finds a download there
// that awaits its second look and waits for it, the interface running. The
// user's Cancel, clicked through the display during that wait, ends it at
// once: the routing's labels go with the next turn of the interface, not
// when the wait would have run out.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>

#include "platform/core/file_system_clock.h"
#include "seat_fixture.h"
#include "support/display_input.h"
#include "support/fault_injection.h"
#include "support/real_share.h"

namespace velmora::test {
namespace {

TEST_F(SeatTest, ACancelDuringTheFtpQueuesSecondLookWaitEndsItAtOnce) {
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Sshfs, drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    ASSERT_TRUE(QFile::link(share.path(), program + "/Files/PendingProcessing/FtpQueue"));
    const QString download = Dictation(7);
    const QString routing = QStringLiteral("Processing files...");
    int turnsAfterCancel = -1;
    bool cancelled = false;
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        QString why;
        ASSERT_TRUE(input.Open(&why)) << why.toStdString();
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        const RunState& s = velmora.Context().runState;
        // Downloaded while the program ran, through the mount as the
        // program's own downloads are written; its first look comes with
        // the refresh below.
        WriteSineWav(share.path() + u'/' + download, 8000, 1000);
        std::atomic<bool> looked{false};
        SetOpenFault([&](const QString& path, int) {
            if (path.endsWith(u'/' + download)) looked = true;
            return 0;
        });
        // Nothing of the routing lets the interface in between the file's
        // first look and its wait: the first turn after the look is in the
        // wait. The turns the routing still takes after the Cancel's click
        // has been handled are counted.
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (!s.ListRefreshInProgress) return;
            if (cancelled) {
                if (w.lblFtpParsing->text() == routing) ++turnsAfterCancel;
                return;
            }
            if (!looked || w.lblFtpParsing->text() != routing ||
                !w.cmdQueueRefreshHalt->isVisible() || !w.cmdQueueRefreshHalt->isEnabled())
                return;
            input.Click(w.cmdQueueRefreshHalt);
            ASSERT_TRUE(s.HaltAvailableRefresh) << "the Cancel was not taken";
            cancelled = true;
            turnsAfterCancel = 0;
        });
        turns.start();
        input.Click(w.cmdUpdateFileList);
        const bool ended = QTest::qWaitFor(
            [&] {
                return cancelled && !s.ListRefreshInProgress && w.lblFtpParsing->text().isEmpty();
            },
            120000);
        turns.stop();
        SetOpenFault(nullptr);
        EXPECT_TRUE(ended) << "the refresh did not end through the Cancel";
        input.Type(Qt::Key_F, Qt::AltModifier);
        input.Type(Qt::Key_Up);
        ASSERT_EQ(w.mnuFileMenu->activeAction(), w.mnuExit);
        input.Type(Qt::Key_Return);
        ASSERT_TRUE(w.frameExit->isVisible());
        input.TypeAhead(Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(cancelled) << "the refresh never waited for the download's second look";
    // The turn that delivered the click may end before the wait asks for
    // the Cancel; none after it.
    EXPECT_LE(turnsAfterCancel, 1);
    // The Cancel left the download where it was, for the next refresh.
    EXPECT_TRUE(QFile::exists(share.backing() + u'/' + download));
}

} // namespace
} // namespace velmora::test
