// A download kept beside a queued file of its name keeps its description.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "ftp/ftp_transfer.h"
#include "platform/ftp/ftp_client.h"
#include "support/ftp_server.h"
#include "support/kept_names.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// The steps must run in this order: Prepare, Fetch, Drive until it is no longer busy, then Place.
TEST(FtpKeptNameTest, ADownloadKeptBesideAQueuedFileKeepsItsDescription) {
    for (const KeptNameCase& c : KeptNameCases(QStringLiteral("wav"))) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root, queue;
        QFile served(root.path() + u'/' + c.name);
        ASSERT_TRUE(served.open(QIODevice::WriteOnly));
        served.write("the server's recording");
        // Closing writes out the buffered bytes, so the server has the whole recording to send.
        served.close();
        // The name is taken in the queue before the download starts, which forces the new file to
        // another name.
        WriteOldFile(queue.path() + u'/' + c.name, "a queued recording");
        FtpServer server(root.path());
        ASSERT_TRUE(server.IsRunning());
        FtpClient ftp;
        ASSERT_EQ(ftp.fceAttach(1), FCE_OK);
        ASSERT_EQ(
            ftp.fceConnect(0, server.Host(), server.Settings().user, server.Settings().password),
            FCE_OK);
        ASSERT_EQ(ftp.fceSetLocalDir(0, queue.path()), FCE_OK);

        FakeClock clock;
        FtpFileTransfer t(ftp, queue.path() + u'/', clock);
        ASSERT_EQ(t.Prepare(c.name, std::nullopt), FtpPlacement::Verified);
        ASSERT_EQ(t.Fetch(), FCE_OK);
        QElapsedTimer elapsed;
        elapsed.start();
        int error = 0;
        FtpFileTransfer::Step step = FtpFileTransfer::Step::Busy;
        // The download runs in real time, so this wait uses a real timer and not the fake clock.
        // After 60 seconds the step is still Busy and the assertion below fails instead of the
        // test hanging.
        while ((step = t.Drive(error)) == FtpFileTransfer::Step::Busy && elapsed.elapsed() < 60000)
            QThread::msleep(10);
        ASSERT_EQ(step, FtpFileTransfer::Step::Complete) << error;
        clock.Advance(kFtpSettleWindow.count()); // the second look is due at once
        EXPECT_EQ(t.Place(), FtpPlacement::Verified);

        const QString kept =
            ExpectKeptBeside(queue.path(), c.name, "a queued recording", "the server's recording");
        // The path reported must be that of the name really used, not of the name asked for.
        EXPECT_EQ(t.PlacedPath(), queue.path() + u'/' + kept);
    }
}

} // namespace
} // namespace velmora::test
