#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ftp/ftp_look_stamps.h"
#include "ftp/ftp_transfer.h"
#include "platform/core/clock.h"
#include "platform/ftp/ftp_client.h"
#include "support/fault_injection.h"
#include "support/ftp_server.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// The settle window of these tests: long enough that a write a second in
// falls well inside it.
constexpr std::chrono::milliseconds kWindow{3000};

// A real server serving one file, a client logged in to it and a queue
// folder, as the Download view has them when a file starts.
class TransferSession {
  public:
    explicit TransferSession(FtpServer::Options options) : options_(std::move(options)) {}

    bool Open(const QString& name, const QByteArray& data) {
        QFile f(root_.path() + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return false;
        f.close();
        if (!StampOnAnOddSecond(f.fileName())) return false;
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
    // The files of the queue folder and of its staging folder (these as
    // ".staging/<name>").
    QStringList QueueEntries() const {
        QStringList entries = QDir(queue_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        const QString staging = FtpStagingFolder(Queue());
        for (const QString& name : QDir(staging).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            entries << QFileInfo(staging).fileName() + u'/' + name;
        return entries;
    }
    QString ServerPath(const QString& name) const { return root_.path() + u'/' + name; }
    FtpClient& Client() { return ftp_; }
    FtpServer& Server() { return *server_; }
    const Clock& Time() const { return clock_; }

  private:
    SystemClock clock_;
    FtpServer::Options options_;
    QTemporaryDir root_, queue_;
    std::unique_ptr<FtpServer> server_;
    FtpClient ftp_;
};

// What happens to the server file, or to the download, while it is taken.
enum class Meanwhile {
    Nothing,
    GrowsAfterTheTransfer,   // bytes added once the download is complete
    GrowsOneSecondIn,        // bytes added a second after the first look
    GrowsLateInTheWindow,    // bytes added two thirds into the settle window
    GrowsUnlooked,           // bytes added after the transfer; the first look
                             // (the queue's) got no answer
    RewrittenOneSecondIn,    // the same size, other bytes, a later time
    RewrittenAfterwards,     // the same, once the download is complete
    GoneAfterTheTransfer,    // deleted on the server before the placement
    RenamedAfterTheTransfer, // renamed on the server before the placement
    StagingCutAfterwards,    // the local file loses bytes before the placement
    FileFlushFails,          // fsync of the placed file fails
    FolderFlushFails,        // fsync of the queue folder fails
};

// A download is placed only when the bytes received equal every size the
// server announced (the size listed, the first look's, the 150 reply's),
// and its server copy may go only when the file was the same in two looks
// a settle window apart (size, and time where MDTM answers) and the placed
// file is on the disk.
TEST(FtpFileTransferTest, OnlyAWholeSettledFileIsPlacedAndOnlyAVerifiedOneMayGo) {
    struct Case {
        const char* what;
        qint64 size;
        const char* sizeReply; // empty: the real size
        QStringList refused;
        qint64 cutAfter;
        bool announceSize;
        Meanwhile meanwhile;
        FtpPlacement placement;
        int rate = 0;                  // bytes a second the server sends
        bool listedAMinuteAgo = false; // the first look the listing's, that old
        bool listedNow = false;        // the first look the listing's, taken now
    } cases[] = {
        {"honest server",
         1024 * 1024,
         "",
         {},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::Verified},
        {"SIZE says 10 bytes",
         1024 * 1024,
         "213 10",
         {},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::TooLong},
        {"SIZE, LIST and MLST refused",
         1024 * 1024,
         "550 SIZE not allowed.",
         {"LIST", "MLST"},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::Unverified},
        {"SIZE refused, the size from LIST",
         1024 * 1024,
         "550 SIZE not allowed.",
         {"MLST"},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::Verified},
        {"SIZE refused, the size from MLST",
         1024 * 1024,
         "550 SIZE not allowed.",
         {},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::Verified},
        {"SIZE unreadable (213 abc)",
         300000,
         "213 abc",
         {"LIST", "MLST"},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::Unverified},
        {"SIZE unreadable (213)",
         300000,
         "213 ",
         {"LIST", "MLST"},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::Unverified},
        {"MDTM refused",
         300000,
         "",
         {"MDTM"},
         -1,
         false,
         Meanwhile::Nothing,
         FtpPlacement::Verified},
        {"cut short with 226, SIZE refused",
         2000000,
         "550 SIZE not allowed.",
         {},
         500000,
         false,
         Meanwhile::Nothing,
         FtpPlacement::SizeDiffers},
        {"cut short with 226, only the 150 reply names the size",
         2000000,
         "550 SIZE not allowed.",
         {"LIST", "MLST"},
         500000,
         true,
         Meanwhile::Nothing,
         FtpPlacement::SizeDiffers},
        {"the 150 reply names the size, all whole",
         300000,
         "550 SIZE not allowed.",
         {"LIST", "MLST"},
         -1,
         true,
         Meanwhile::Nothing,
         FtpPlacement::Unverified},
        {"grows after the transfer",
         1024 * 1024,
         "",
         {},
         -1,
         false,
         Meanwhile::GrowsAfterTheTransfer,
         FtpPlacement::Changed},
        {"grows a second after the first look",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::GrowsOneSecondIn,
         FtpPlacement::Changed},
        {"grows two thirds into the window",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::GrowsLateInTheWindow,
         FtpPlacement::Changed},
        {"grows after the transfer, the first look unanswered",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::GrowsUnlooked,
         FtpPlacement::Changed},
        {"rewritten at the same size",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::RewrittenOneSecondIn,
         FtpPlacement::Changed},
        // Without MDTM, the time of the file's listing line tells.
        {"rewritten at the same size, MDTM refused",
         100000,
         "",
         {"MDTM"},
         -1,
         false,
         Meanwhile::RewrittenOneSecondIn,
         FtpPlacement::Changed},
        // LIST's minute: the bytes come a minute after the listing (here
        // listed a minute ago), and a rewrite while they come shows as
        // another minute.
        {"rewritten at the same size, MDTM, MLSD and MLST refused",
         100000,
         "",
         {"MDTM", "MLSD", "MLST"},
         -1,
         false,
         Meanwhile::RewrittenOneSecondIn,
         FtpPlacement::Changed,
         20000,
         true},
        // The first look the listing's MLSD time: the look after the bytes
        // is held against it where it gives a time of that kind (MLST's)...
        {"rewritten after the transfer, MDTM refused, the first look MLSD's",
         100000,
         "",
         {"MDTM"},
         -1,
         false,
         Meanwhile::RewrittenAfterwards,
         FtpPlacement::Changed,
         0,
         false,
         true},
        // ...and proves nothing where it gives only LIST's: a LIST line's
        // time says nothing of an MLSD time, so the rewrite cannot show.
        {"rewritten after the transfer, MDTM and MLST refused, the first look MLSD's",
         100000,
         "",
         {"MDTM", "MLST"},
         -1,
         false,
         Meanwhile::RewrittenAfterwards,
         FtpPlacement::Unverified,
         0,
         false,
         true},
        {"gone before the placement",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::GoneAfterTheTransfer,
         FtpPlacement::Gone},
        {"gone before the placement, MDTM refused",
         100000,
         "",
         {"MDTM"},
         -1,
         false,
         Meanwhile::GoneAfterTheTransfer,
         FtpPlacement::Gone},
        {"renamed before the placement",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::RenamedAfterTheTransfer,
         FtpPlacement::Gone},
        {"the local file cut, nothing announced",
         300000,
         "550 SIZE not allowed.",
         {"LIST"},
         -1,
         false,
         Meanwhile::StagingCutAfterwards,
         FtpPlacement::SizeDiffers},
        {"the placed file cannot be flushed",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::FileFlushFails,
         FtpPlacement::Unverified},
        {"the queue folder cannot be flushed",
         100000,
         "",
         {},
         -1,
         false,
         Meanwhile::FolderFlushFails,
         FtpPlacement::Unverified},
    };
    const QString name = QStringLiteral("a.dss");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray data = Pattern(c.size);
        FtpServer::Options options;
        options.sizeReply = QString::fromLatin1(c.sizeReply);
        options.refused = c.refused;
        options.cutAfter = c.cutAfter;
        options.announceSize = c.announceSize;
        options.rate = c.rate;
        TransferSession s(options);
        ASSERT_TRUE(s.Open(name, data));
        const QString onServer = s.ServerPath(name);
        const std::optional<qint64> listed = s.Listed(name);
        // An answer that cannot be read is no size, never 0 bytes.
        EXPECT_NE(listed, std::optional<qint64>(0));
        // Every flush, and the one made to fail.
        QStringList flushed;
        const QString folder = QFileInfo(s.Queue()).canonicalFilePath();
        // The file's flush runs off this (the interface) thread.
        const QThread* interfaceThread = QThread::currentThread();
        std::atomic<bool> fileFlushedOffThread{false};
        SetSyncFault([&](const QString& path) {
            flushed << path;
            if (IsFtpStagingName(path) && QThread::currentThread() != interfaceThread)
                fileFlushedOffThread = true;
            if (c.meanwhile == Meanwhile::FileFlushFails && IsFtpStagingName(path)) return EIO;
            if (c.meanwhile == Meanwhile::FolderFlushFails && path == folder) return EIO;
            return 0;
        });
        FtpFileTransfer t(s.Client(), s.Queue(), s.Time(), kWindow);
        std::optional<FtpLook> queueLook;
        if (c.meanwhile == Meanwhile::GrowsUnlooked)
            queueLook = FtpLook{{}, s.Time().MonotonicMs()};
        if (c.listedAMinuteAgo || c.listedNow) {
            QString listing;
            ASSERT_GT(s.Client().fceGetList(0, 1, listing), 0);
            queueLook = FtpLook{{}, s.Time().MonotonicMs() - (c.listedAMinuteAgo ? 61000 : 0)};
            ASSERT_EQ(s.Client().ListedFacts(0, name, queueLook->facts), FCE_OK);
            ASSERT_EQ(HasFineTime(queueLook->facts), c.listedNow);
        }
        // The window is timed from the first look, Prepare's own; the
        // other writes from the bytes asked for.
        const auto looked = std::chrono::steady_clock::now();
        ASSERT_EQ(t.Prepare(name, listed, queueLook), FtpPlacement::Verified);
        ASSERT_EQ(t.Fetch(), FCE_OK);
        const auto started = std::chrono::steady_clock::now();
        const bool rewritten = c.meanwhile == Meanwhile::RewrittenOneSecondIn;
        std::thread writer([&] {
            if (c.meanwhile != Meanwhile::GrowsOneSecondIn &&
                c.meanwhile != Meanwhile::GrowsLateInTheWindow && !rewritten)
                return;
            std::this_thread::sleep_until(c.meanwhile == Meanwhile::GrowsLateInTheWindow
                                              ? looked + kWindow * 2 / 3
                                              : started + std::chrono::milliseconds(1000));
            QFile f(onServer);
            if (!rewritten) {
                if (f.open(QIODevice::Append)) f.write("more");
                return;
            }
            QByteArray other = data;
            other[0] = char(~other[0]);
            if (f.open(QIODevice::WriteOnly)) f.write(other);
            f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                          QFileDevice::FileModificationTime);
        });
        int error = 0;
        const FtpFileTransfer::Step step = TransferSession::DriveToEnd(t, error);
        // Past an announced size the download is stopped.
        if (c.placement == FtpPlacement::TooLong) {
            EXPECT_EQ(step, FtpFileTransfer::Step::Failed);
            EXPECT_EQ(error, FCE_ERR_OVERRUN);
        } else {
            EXPECT_EQ(step, FtpFileTransfer::Step::Complete) << error;
        }
        if (c.meanwhile == Meanwhile::GrowsAfterTheTransfer ||
            c.meanwhile == Meanwhile::GrowsUnlooked) {
            QFile f(onServer);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("more");
        }
        if (c.meanwhile == Meanwhile::RewrittenAfterwards) {
            QFile f(onServer);
            QByteArray other = data;
            other[0] = char(~other[0]);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(other), other.size());
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                      QFileDevice::FileModificationTime));
        }
        if (c.meanwhile == Meanwhile::GoneAfterTheTransfer) {
            ASSERT_TRUE(QFile::remove(onServer));
        }
        if (c.meanwhile == Meanwhile::RenamedAfterTheTransfer) {
            ASSERT_TRUE(QFile::rename(onServer, onServer + QStringLiteral(".old")));
        }
        const QString staging = t.StagingPath();
        if (c.meanwhile == Meanwhile::StagingCutAfterwards) {
            QFile f(t.StagingPath());
            ASSERT_TRUE(f.resize(c.size / 2));
        }
        const FtpPlacement placement = step == FtpFileTransfer::Step::Complete ? t.Place()
                                       : error == FCE_ERR_OVERRUN              ? t.AfterOverrun()
                                                                  : FtpPlacement::Failed;
        writer.join();
        SetSyncFault(nullptr);
        EXPECT_EQ(placement, c.placement);
        EXPECT_EQ(MayDeleteServerCopy(c.placement), c.placement == FtpPlacement::Verified);
        if (c.placement == FtpPlacement::SizeDiffers || c.placement == FtpPlacement::Changed ||
            c.placement == FtpPlacement::Gone || c.placement == FtpPlacement::TooLong) {
            EXPECT_TRUE(s.QueueEntries().isEmpty()) << s.QueueEntries().join(' ').toStdString();
        } else {
            EXPECT_EQ(s.QueueEntries(), QStringList{name});
            EXPECT_TRUE(ReadAll(s.Queue() + name) == data);
        }
        // The file and its folder went to the disk before the placement
        // came out verified.
        if (c.placement == FtpPlacement::Verified) {
            EXPECT_TRUE(fileFlushedOffThread);
            EXPECT_TRUE(flushed.contains(folder + QStringLiteral("/.staging/") +
                                         QFileInfo(staging).fileName()))
                << flushed.join(' ').toStdString();
            EXPECT_TRUE(flushed.contains(folder)) << flushed.join(' ').toStdString();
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
        auto t = std::make_unique<FtpFileTransfer>(s.Client(), s.Queue(), s.Time());
        ASSERT_EQ(t->Prepare(QStringLiteral("a.dss"), std::nullopt), FtpPlacement::Verified);
        ASSERT_EQ(t->Fetch(), FCE_OK);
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
// an hour old and nobody holds it; a download under way holds its own. Only
// the staging folder is looked in: a file of the queue folder shaped like a
// staging name (a server's or anyone's) stays.
TEST(FtpFileTransferTest, StaleStagingFilesGoAndHeldOrFreshOnesStay) {
    TempDrive drive;
    const QString queue = drive.Path("FtpQueue") + u'/';
    const QString staging = FtpStagingFolder(queue) + u'/';
    ASSERT_TRUE(QDir().mkpath(staging));
    const int twoHours = 2 * 3600;
    struct Entry {
        const char* name;
        bool inStaging;
        int age;
        bool stays;
    } entries[] = {
        {"a.dss.part-abc123", true, twoHours, false},
        {"b.dss.part-fresh1", true, 60, true},         // may still be written
        {"c.dss.part-ABC123", true, twoHours, true},   // not a name we make
        {"e.dss", true, twoHours, true},               // not a staging name
        {".x.wav.part-abc123", false, twoHours, true}, // shaped so, in the queue
        {"x.wav.part-abc123", false, twoHours, true},
        {"e.dss", false, twoHours, true}, // a downloaded file
    };
    for (const Entry& e : entries) {
        const QString path = (e.inStaging ? staging : queue) + e.name;
        WriteOldFile(path);
        MakeOld(path, e.age);
    }
    const QString held = staging + "g.dss.part-held01";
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
    FtpFileTransfer running(s.Client(), queue, s.Time());
    ASSERT_EQ(running.Prepare(QStringLiteral("h.dss"), std::nullopt), FtpPlacement::Verified);
    ASSERT_EQ(running.Fetch(), FCE_OK);
    EXPECT_TRUE(running.StagingPath().startsWith(staging)) << running.StagingPath().toStdString();
    QElapsedTimer clock;
    clock.start();
    while (running.BytesSoFar() < 10 && clock.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_EQ(running.BytesSoFar(), 10);
    MakeOld(running.StagingPath(), twoHours);

    EXPECT_EQ(RemoveStaleFtpStagingFiles(queue, QDateTime::currentDateTime().addSecs(-3600)), 1);
    for (const Entry& e : entries)
        EXPECT_EQ(QFile::exists((e.inStaging ? staging : queue) + e.name), e.stays) << e.name;
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_TRUE(QFile::exists(running.StagingPath()));
    EXPECT_EQ(RemoveStaleFtpStagingFiles(drive.Path("missing"), QDateTime::currentDateTime()), 0);
}

// Once a size is announced, a server sending more is stopped at that size:
// not a byte past it reaches the disk, nothing is placed and the server copy
// stays. A file growing while it is read (an uploader) is told apart from a
// server sending more than its file holds. Where the sizes announced differ
// (the file grew between the listing, the first look and the 150 reply), the
// least is the bound.
TEST(FtpFileTransferTest, NoMoreBytesThanAnnouncedAreWritten) {
    struct Case {
        const char* what;
        const char* sizeReply;
        bool announceSize;     // the 150 reply names the size at RETR
        qint64 afterListing;   // bytes added between the listing and the first look
        qint64 afterFirstLook; // bytes added between the first look and RETR
        FtpPlacement placement;
    } cases[] = {
        {"SIZE says 300,000 of 4 MB", "213 300000", false, 0, 0, FtpPlacement::TooLong},
        {"grows while it is read", "", false, 0, 400000, FtpPlacement::Changed},
        {"grew between the listing and the first look", "", false, 100000, 100000,
         FtpPlacement::Changed},
        {"the 150 reply names the grown size", "", true, 0, 400000, FtpPlacement::Changed},
    };
    const QString name = QStringLiteral("a.dss");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options;
        options.sizeReply = QString::fromLatin1(c.sizeReply);
        options.announceSize = c.announceSize;
        TransferSession s(options);
        const bool grows = c.afterListing > 0 || c.afterFirstLook > 0;
        const qint64 size = grows ? 300000 : 4 * 1024 * 1024;
        ASSERT_TRUE(s.Open(name, Pattern(size)));
        const auto grow = [&](qint64 bytes) {
            QFile f(s.ServerPath(name));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(Pattern(bytes));
        };
        const std::optional<qint64> listed = s.Listed(name);
        if (c.afterListing > 0) grow(c.afterListing);
        // The queue's first look, before the uploader's next burst.
        FtpLook first{{}, s.Time().MonotonicMs()};
        ASSERT_EQ(s.Client().FileFacts(0, name, first.facts), FCE_OK);
        if (c.afterFirstLook > 0) grow(c.afterFirstLook);
        FtpFileTransfer t(s.Client(), s.Queue(), s.Time(), kWindow);
        ASSERT_EQ(t.Prepare(name, listed, first), FtpPlacement::Verified);
        ASSERT_EQ(t.Fetch(), FCE_OK);
        int error = 0;
        EXPECT_EQ(TransferSession::DriveToEnd(t, error), FtpFileTransfer::Step::Failed);
        EXPECT_EQ(error, FCE_ERR_OVERRUN);
        const qint64 bound = grows ? size : 300000;
        EXPECT_EQ(t.BytesSoFar(), bound);
        EXPECT_EQ(QFileInfo(t.StagingPath()).size(), bound);
        EXPECT_EQ(t.AfterOverrun(), c.placement);
        EXPECT_TRUE(s.QueueEntries().isEmpty()) << s.QueueEntries().join(' ').toStdString();
        EXPECT_TRUE(QFile::exists(s.ServerPath(name)));
    }
}

// A file whose first look is a window or more old (a listing read a while
// ago, a file further down the queue) is looked at again before its bytes
// are asked for: one changed or gone since costs no download, and one the
// same has settled, so that nothing is waited for after its download. A
// first look of a LIST line's minute held against a second look to the
// second shows nothing of the seconds between them: the file is placed, its
// server copy kept.
TEST(FtpFileTransferTest, AFileLookedAtAWindowAgoIsLookedAtAgainBeforeItsBytes) {
    enum class Since { Nothing, Grown, Rewritten, Gone, Unlooked, RewrittenInTheMinute };
    struct Case {
        const char* what;
        Since since;
        FtpPlacement prepared;
        FtpPlacement placed;
    } cases[] = {
        {"the same", Since::Nothing, FtpPlacement::Verified, FtpPlacement::Verified},
        {"grown", Since::Grown, FtpPlacement::Changed, FtpPlacement::Failed},
        {"rewritten at the same size", Since::Rewritten, FtpPlacement::Changed,
         FtpPlacement::Failed},
        {"gone", Since::Gone, FtpPlacement::Gone, FtpPlacement::Failed},
        // Nothing to hold a second look against: the look after the download
        // decides, and the file's size was never known.
        {"the first look unanswered", Since::Nothing, FtpPlacement::Verified,
         FtpPlacement::Unverified},
        // The minute has passed since the look: the bytes are the file as
        // every write stamped within it left it, and a later write would
        // show another minute.
        {"the listing's minute, rewritten at the same size within it", Since::RewrittenInTheMinute,
         FtpPlacement::Verified, FtpPlacement::Verified},
    };
    const QString name = QStringLiteral("a.dss");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options;
        options.logCommands = true;
        const bool inTheMinute = c.since == Since::RewrittenInTheMinute;
        // vsftpd's defaults: LIST gives the minute.
        if (inTheMinute) options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
        TransferSession s(options);
        const QByteArray data = Pattern(200000);
        ASSERT_TRUE(s.Open(name, data));
        const QString onServer = s.ServerPath(name);
        // Ten seconds into a minute an hour ago.
        QDateTime inAMinute = QDateTime::currentDateTime().addSecs(-3600);
        inAMinute.setTime(QTime(inAMinute.time().hour(), inAMinute.time().minute(), 10));
        if (inTheMinute) {
            QFile f(onServer);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(inAMinute, QFileDevice::FileModificationTime));
        }
        // The first look, as if taken a window and a second ago (the
        // listing's minute: a minute and a second): the listing's, or a look
        // of its own.
        FtpLook first{{}, s.Time().MonotonicMs() - (inTheMinute ? 61000 : kWindow.count() + 1000)};
        if (inTheMinute) {
            QString listing;
            ASSERT_GT(s.Client().fceGetList(0, 1, listing), 0);
            ASSERT_EQ(s.Client().ListedFacts(0, name, first.facts), FCE_OK);
            ASSERT_FALSE(HasFineTime(first.facts));
        } else if (c.what != std::string("the first look unanswered")) {
            ASSERT_EQ(s.Client().FileFacts(0, name, first.facts), FCE_OK);
        }
        switch (c.since) {
        case Since::Grown: {
            QFile f(onServer);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("more");
            break;
        }
        case Since::Rewritten: {
            QFile f(onServer);
            QByteArray other = data;
            other[0] = char(~other[0]);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(other);
            f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                          QFileDevice::FileModificationTime);
            break;
        }
        case Since::Gone:
            ASSERT_TRUE(QFile::remove(onServer));
            break;
        case Since::RewrittenInTheMinute: {
            QFile f(onServer);
            QByteArray other = data;
            other[0] = char(~other[0]);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(other);
            f.setFileTime(inAMinute.addSecs(20), QFileDevice::FileModificationTime);
            break;
        }
        default:
            break;
        }
        FtpFileTransfer t(s.Client(), s.Queue(), s.Time(), kWindow);
        EXPECT_EQ(t.Prepare(name, first.facts.size, first), c.prepared);
        if (c.prepared != FtpPlacement::Verified) {
            // Nothing was asked for.
            EXPECT_FALSE(s.Server().Log().contains(QStringLiteral("CMD RETR")));
            EXPECT_TRUE(s.QueueEntries().isEmpty());
            continue;
        }
        EXPECT_EQ(t.SettleLeftMs(), 0);
        ASSERT_EQ(t.Fetch(), FCE_OK);
        int error = 0;
        ASSERT_EQ(TransferSession::DriveToEnd(t, error), FtpFileTransfer::Step::Complete);
        EXPECT_EQ(t.Place(), c.placed);
        QByteArray placed = data;
        if (inTheMinute) placed[0] = char(~placed[0]);
        EXPECT_EQ(ReadAll(s.Queue() + name), placed);
    }
}

// A look's stamp proves nothing within its unit (MDTM's and an MLSD fact's
// second, a LIST line's minute), and only where it can be the file's time:
// not an unset one, and where the look has MDTM's time and a listing line's,
// both can be the file's in some time zone.
TEST(FtpLookStampsTest, AStampProvesOnlyWithinItsUnitAndWhereItCanBeTheFilesTime) {
    FtpFileFacts mdtm, mlsd, list, none;
    mdtm.modified = QStringLiteral("20261215060102");
    mlsd.listed = QStringLiteral("modify=20261215060102");
    list.listed = QStringLiteral("list=Dec 15 06:01");
    none.size = 10;
    // A time to the second holds within its server's grain; LIST's within
    // its minute, whatever the grain.
    EXPECT_EQ(StampUnitMs(mdtm, 1000), 1000);
    EXPECT_EQ(StampUnitMs(mlsd, 2000), 2000);
    EXPECT_EQ(StampUnitMs(mdtm, 60000), 60000);
    EXPECT_EQ(StampUnitMs(list, 1000), 60000);
    EXPECT_EQ(StampUnitMs(none, 1000), 0);
    struct Case {
        const char* modified;
        const char* listed;
        bool agree;
    } cases[] = {
        {"20261215060102", "modify=20261215060102", true},
        {"20261215060102.5", "modify=20261215060102", true},
        {"20261215060103", "modify=20261215060102", false},
        {"20261215060102", "list=Dec 15 06:01", true},
        // The listing in a zone five and a half hours ahead.
        {"20261215060102", "list=Dec 15 11:31", true},
        {"20261215060102", "list=Dec 15 06:02", false},
        {"20990101000000", "list=Dec 15 06:01", false},
        {"19700101000000", "list=Dec 15 06:01", false},
        {"20251215060102", "list=Dec 15 2025", true},
        {"20241215060102", "list=Dec 15 2025", false},
        {"20261215180102", "list=12-15-26 06:01PM", true},
        {"20261215060102", "list=12-17-26 06:01PM", false},
        // Nothing to hold it against.
        {"20261215060102", "", true},
        {"20261215060102", "list=unreadable", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimesAgree(QLatin1String(c.modified), QLatin1String(c.listed)), c.agree)
            << c.modified << " " << c.listed;
    EXPECT_TRUE(StampBelievable(mdtm));
    FtpFileFacts unset;
    unset.modified = QStringLiteral("19700101000000");
    EXPECT_FALSE(StampBelievable(unset));
    FtpFileFacts odds = mdtm;
    odds.listed = QStringLiteral("list=Jan 01 00:00");
    EXPECT_FALSE(StampBelievable(odds));
}

// The grain of a server's times to the second is the coarsest the times seen
// of its files allow: a minute while all are whole minutes (or none was
// seen), two seconds while all are even (a FAT disk), a second once one is
// odd or has a fraction. The listing's MLSD times count as MDTM's do.
TEST(FtpLookStampsTest, TheGrainIsTheCoarsestTheTimesSeenAllow) {
    struct Case {
        const char* what;
        QStringList modified; // MDTM's answers
        QStringList listed;   // listing times
        qint64 unitMs;
    } cases[] = {
        {"nothing seen", {}, {}, 60000},
        {"one whole minute", {"20261215060100"}, {}, 60000},
        {"whole minutes only", {"20261215060100"}, {"modify=20261215070000"}, 60000},
        {"LIST's minutes tell nothing", {}, {"list=Dec 15 06:01"}, 60000},
        {"unreadable", {"abc", "2026121506"}, {}, 60000},
        {"one even second", {"20261215060102"}, {}, 2000},
        {"even seconds and a whole minute", {"20261215060100"}, {"modify=20261215060158"}, 2000},
        {"an even second, zeros after it", {"20261215060102.000"}, {}, 2000},
        {"one odd second", {"20261215060102", "20261215060103"}, {}, 1000},
        {"an odd second in the listing", {}, {"modify=20261215060159"}, 1000},
        {"a fraction", {"20261215060100.5"}, {}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpStampGrain grain;
        for (const QString& time : c.modified) {
            FtpFileFacts facts;
            facts.modified = time;
            grain.Note(facts);
        }
        for (const QString& time : c.listed) {
            FtpFileFacts facts;
            facts.listed = time;
            grain.Note(facts);
        }
        EXPECT_EQ(grain.FineUnitMs(), c.unitMs);
    }
}

// A LIST line's time of one file read twice is the same time only where the
// text is the same, or where the time of day has given way to the year the
// day it was read in gives it.
TEST(FtpLookStampsTest, AListedTimeIsTheSameOnlyAsTheSameText) {
    struct Case {
        const char* earlier;
        QDate seenOn;
        const char* later;
        bool same;
    } cases[] = {
        {"list=Dec 15 06:01", {2026, 12, 20}, "list=Dec 15 06:01", true},
        {"list=Dec 15 06:01", {2026, 12, 20}, "list=Dec 15 06:02", false},
        {"list=Dec 15 06:01", {2026, 12, 20}, "list=Dec 16 06:01", false},
        {"list=Dec 15 06:01", {2026, 12, 20}, "list=Dec 15 2026", true},
        {"list=Dec 15 06:01", {2026, 12, 20}, "list=Dec 15 2025", false},
        // Read in January: a December day is the year before's.
        {"list=Dec 15 06:01", {2027, 1, 10}, "list=Dec 15 2026", true},
        {"list=Dec 15 06:01", {2027, 1, 10}, "list=Dec 15 2027", false},
        // A day's leeway for the server's zone.
        {"list=Dec 21 06:01", {2026, 12, 20}, "list=Dec 21 2026", true},
        // The year giving way to a time of day: written since.
        {"list=Dec 15 2025", {2026, 12, 20}, "list=Dec 15 06:01", false},
        {"list=12-15-26 06:01AM", {2026, 12, 20}, "list=12-15-26 06:01AM", true},
        {"list=12-15-26 06:01AM", {2026, 12, 20}, "list=12-15-26 06:02AM", false},
        {"list=Dec 15 06:01", {}, "list=Dec 15 2026", false},
        {"modify=20261215060102", {2026, 12, 20}, "list=Dec 15 2026", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListedTimesSame(QLatin1String(c.earlier), c.seenOn, QLatin1String(c.later)),
                  c.same)
            << c.earlier << " " << c.later;
}

} // namespace
} // namespace velmora::test
