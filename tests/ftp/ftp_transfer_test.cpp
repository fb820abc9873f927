#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "ftp/ftp_transfer.h"
#include "platform/ftp/ftp_client.h"
#include "support/ftp_server.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// A real server serving one file, a client logged in to it and a queue
// folder, as the Download view has them when a file starts.
class TransferSession {
  public:
    explicit TransferSession(FtpServer::Options options) : options_(std::move(options)) {}

    bool Open(const QString& name, const QByteArray& data) {
        QFile f(root_.path() + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return false;
        f.close();
        server_ = std::make_unique<FtpServer>(root_.path(), options_);
        return server_->IsRunning() && ftp_.fceAttach(1) == FCE_OK &&
               ftp_.fceConnect(0, server_->Host(), options_.user, options_.password) == FCE_OK &&
               ftp_.fceSetLocalDir(0, queue_.path()) == FCE_OK &&
               ftp_.fceSetInteger(0, kFcePassiveMode, 1) == FCE_OK;
    }
    // The size the server lists for a file, as the Download view reads it.
    std::optional<qint64> Listed(const QString& name) {
        QString entry = name;
        if (ftp_.fceGetList(0, 2, entry) > 0) return FtpClient::fceFileLength(entry, 3, 7);
        return std::nullopt;
    }
    // Drives a started transfer as the download timer does until it is no
    // longer busy (at most two minutes: a hang fails the test, not the run).
    static FtpFileTransfer::Step DriveToEnd(FtpFileTransfer& t, int& error) {
        QElapsedTimer clock;
        clock.start();
        FtpFileTransfer::Step step = FtpFileTransfer::Step::Busy;
        while ((step = t.Drive(error)) == FtpFileTransfer::Step::Busy && clock.elapsed() < 120000)
            QThread::msleep(10);
        return step;
    }
    QString Queue() const { return queue_.path() + u'/'; }
    QStringList QueueEntries() const {
        return QDir(queue_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString ServerPath(const QString& name) const { return root_.path() + u'/' + name; }
    FtpClient& Client() { return ftp_; }
    FtpServer& Server() { return *server_; }

  private:
    FtpServer::Options options_;
    QTemporaryDir root_, queue_;
    std::unique_ptr<FtpServer> server_;
    FtpClient ftp_;
};

// Only a download whose size was listed before, asked again after, and
// equals what arrived may let the server copy go.
TEST(FtpFileTransferTest, TheServerCopyMayGoOnlyWhenEverySizeAgrees) {
    const QByteArray data = Pattern(1024 * 1024);
    struct Case {
        const char* what;
        const char* sizeReply; // empty: the real size
        bool growsAfterwards;  // an upload still under way
        FtpPlacement placement;
    } cases[] = {
        {"honest server", "", false, FtpPlacement::Verified},
        {"SIZE says 10 bytes", "213 10", false, FtpPlacement::SizeDiffers},
        {"SIZE refused", "550 SIZE not allowed.", false, FtpPlacement::Unverified},
        {"file grows after the transfer", "", true, FtpPlacement::SizeDiffers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options;
        options.sizeReply = QString::fromLatin1(c.sizeReply);
        TransferSession s(options);
        ASSERT_TRUE(s.Open(QStringLiteral("a.dss"), data));
        const std::optional<qint64> listed = s.Listed(QStringLiteral("a.dss"));
        FtpFileTransfer t(s.Client(), s.Queue());
        ASSERT_EQ(t.Start(QStringLiteral("a.dss"), listed), FCE_OK);
        int error = 0;
        ASSERT_EQ(TransferSession::DriveToEnd(t, error), FtpFileTransfer::Step::Complete) << error;
        if (c.growsAfterwards) {
            QFile f(s.ServerPath(QStringLiteral("a.dss")));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("more");
        }
        EXPECT_EQ(t.Place(), c.placement);
        EXPECT_EQ(MayDeleteServerCopy(c.placement), c.placement == FtpPlacement::Verified);
        if (c.placement == FtpPlacement::SizeDiffers) {
            EXPECT_TRUE(s.QueueEntries().isEmpty()) << s.QueueEntries().join(' ').toStdString();
        } else {
            EXPECT_EQ(s.QueueEntries(), QStringList{"a.dss"});
            EXPECT_TRUE(ReadAll(s.Queue() + "a.dss") == data);
        }
    }
}

// The staging file of a download that fails, is halted, or whose transfer
// object goes while the bytes still come, leaves the queue folder.
TEST(FtpFileTransferTest, TheStagingFileOfAnUnfinishedDownloadIsRemoved) {
    enum class End { ServerDies, Halted, Dropped };
    for (const End end : {End::ServerDies, End::Halted, End::Dropped}) {
        SCOPED_TRACE(int(end));
        FtpServer::Options options;
        options.rate = 64 * 1024;
        TransferSession s(options);
        ASSERT_TRUE(s.Open(QStringLiteral("a.dss"), Pattern(4 * 1024 * 1024)));
        auto t = std::make_unique<FtpFileTransfer>(s.Client(), s.Queue());
        ASSERT_EQ(t->Start(QStringLiteral("a.dss"), std::nullopt), FCE_OK);
        QElapsedTimer clock;
        clock.start();
        while (t->BytesSoFar() == 0 && clock.elapsed() < 30000)
            QThread::msleep(5);
        ASSERT_GT(t->BytesSoFar(), 0);
        ASSERT_EQ(s.QueueEntries().size(), 1);
        EXPECT_TRUE(IsFtpStagingName(s.QueueEntries().first()));
        int error = 0;
        switch (end) {
        case End::ServerDies:
            s.Server().Kill();
            EXPECT_EQ(TransferSession::DriveToEnd(*t, error), FtpFileTransfer::Step::Failed);
            EXPECT_LT(error, 0);
            t->Discard();
            break;
        case End::Halted:
            t->Halt();
            EXPECT_EQ(s.Client().fceDriver(0), FCE_ERR_HALTED);
            t->Discard();
            break;
        case End::Dropped:
            t.reset();
            EXPECT_EQ(s.Client().fceDriver(0), FCE_ERR_HALTED);
            break;
        }
        EXPECT_TRUE(s.QueueEntries().isEmpty()) << s.QueueEntries().join(' ').toStdString();
    }
}

// A staging file left by a killed program goes at the next start once it is
// an hour old and nobody holds it; a download under way holds its own.
TEST(FtpFileTransferTest, StaleStagingFilesGoAndHeldOrFreshOnesStay) {
    TempDrive drive;
    const QString queue = drive.Path("FtpQueue") + u'/';
    const int twoHours = 2 * 3600;
    struct Entry {
        const char* name;
        int age;
        bool stays;
    } entries[] = {
        {".a.dss.part-abc123", twoHours, false},
        {".b.dss.part-fresh1", 60, true},       // may still be written
        {".c.dss.part-ABC123", twoHours, true}, // not a name we make
        {"d.dss.part-abc123", twoHours, true},  // not a dot-file
        {"e.dss", twoHours, true},              // a downloaded file
        {".f.dss.vtmp-abc123", twoHours, true}, // another clean-up's
    };
    for (const Entry& e : entries) {
        WriteOldFile(queue + e.name);
        MakeOld(queue + e.name, e.age);
    }
    const QString held = queue + ".g.dss.part-held01";
    WriteOldFile(held);
    MakeOld(held, twoHours);
    ChildHold other(held);
    ASSERT_TRUE(other.IsHeld());

    // A download of this program, under way for over an hour in a stall.
    FtpServer::Options options;
    options.stallAfter = 10;
    TransferSession s(options);
    ASSERT_TRUE(s.Open(QStringLiteral("h.dss"), Pattern(1000)));
    ASSERT_EQ(s.Client().fceSetLocalDir(0, queue), FCE_OK);
    FtpFileTransfer running(s.Client(), queue);
    ASSERT_EQ(running.Start(QStringLiteral("h.dss"), std::nullopt), FCE_OK);
    QElapsedTimer clock;
    clock.start();
    while (running.BytesSoFar() < 10 && clock.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_EQ(running.BytesSoFar(), 10);
    MakeOld(running.StagingPath(), twoHours);

    EXPECT_EQ(RemoveStaleFtpStagingFiles(queue, QDateTime::currentDateTime().addSecs(-3600)), 1);
    for (const Entry& e : entries)
        EXPECT_EQ(QFile::exists(queue + e.name), e.stays) << e.name;
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_TRUE(QFile::exists(running.StagingPath()));
    EXPECT_EQ(RemoveStaleFtpStagingFiles(drive.Path("missing"), QDateTime::currentDateTime()), 0);
}

} // namespace
} // namespace velmora::test
