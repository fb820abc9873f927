// The whole program with its FTP download queue on a share whose change time
// cannot be trusted (sshfs, run for real): a Refresh finds a download there
// that awaits its second look and waits for it, the interface running. The
// user's Cancel, clicked through the display during that wait, ends it at
// at once: the routing ends before the wait could have run out, which is
// no sooner than the age rule's time after the download's first look.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>

#include "platform/core/file_system_clock.h"
#include "seat_fixture.h"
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
    using Steady = std::chrono::steady_clock;
    // The first look of the download (the wait runs out no sooner than the
    // age rule's time after it), the Cancel's click handled, and the end of
    // the routing as the next turn of the interface sees it.
    std::atomic<Steady::rep> firstLook{0};
    Steady::time_point cancelledAt, routingEnded;
    bool cancelled = false;
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        const RunState& s = velmora.Context().runState;
        // Downloaded while the program ran, through the mount as the
        // program's own downloads are written; its first look comes with
        // the refresh below.
        WriteSineWav(share.path() + u'/' + download, 8000, 1000);
        SetOpenFault([&](const QString& path, int) {
            Steady::rep none = 0;
            if (path.endsWith(u'/' + download))
                firstLook.compare_exchange_strong(none, Steady::now().time_since_epoch().count());
            return 0;
        });
        // Nothing of the routing lets the interface in between the file's
        // first look and its wait: the first turn after the look is in the
        // wait.
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (!s.ListRefreshInProgress) return;
            if (cancelled) {
                if (w.lblFtpParsing->text() != routing && routingEnded == Steady::time_point())
                    routingEnded = Steady::now();
                return;
            }
            if (firstLook == 0 || w.lblFtpParsing->text() != routing ||
                !w.cmdQueueRefreshHalt->isVisible() || !w.cmdQueueRefreshHalt->isEnabled())
                return;
            input.Click(w.cmdQueueRefreshHalt);
            ASSERT_TRUE(s.HaltAvailableRefresh) << "the Cancel was not taken";
            cancelled = true;
            cancelledAt = Steady::now();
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
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(cancelled) << "the refresh never waited for the download's second look";
    const Steady::time_point waitOut = Steady::time_point(Steady::duration(firstLook.load())) +
                                       std::chrono::milliseconds(kStillWritingMs);
    ASSERT_LT(cancelledAt, waitOut) << "the click came only once the wait could have run out";
    ASSERT_NE(routingEnded, Steady::time_point());
    EXPECT_LT(routingEnded, waitOut) << "the wait was waited out";
    // The Cancel left the download where it was, for the next refresh.
    EXPECT_TRUE(QFile::exists(share.backing() + u'/' + download));
}

} // namespace
} // namespace velmora::test
