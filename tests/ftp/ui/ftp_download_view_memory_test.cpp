// The memory of the files placed from a server folder, through the Download
// view: a file the program deleted is forgotten at once, one left on the
// server is held against its bytes where its look cannot tell it, a delete
// that failed is made once the file is shown still the one placed, each
// server folder keeps its own, and a memory that cannot be read or written
// is told; a server refusing a bare NLST is listed by LIST.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

#include "ftp/ftp_placed_memory.h"
#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view_fixture.h"
#include "support/fault_injection.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

class FtpDownloadViewMemoryTest : public FtpDownloadViewTest {
  protected:
    // One session of the profile (it downloads on connect): to its end.
    void Session() {
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }))
            << shown_.join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
    }
    int Shows(const QString& line) const { return int(shown_.count(line)); }
    // A case of a table done with: its server gone, its folder, records and
    // alerts emptied.
    void EndCase() {
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
        if (!statusFolder_.isEmpty()) QDir(statusFolder_).removeRecursively();
        if (!alertFolder_.isEmpty()) QDir(alertFolder_).removeRecursively();
    }
    // The memory of the running server's folder, as the view keeps it.
    FtpPlacedMemory Memory(const QString& folder = QString()) const {
        const QByteArray named = folder.isEmpty() ? QByteArray("/") : '/' + folder.toUtf8() + '/';
        return FtpPlacedMemory(programFolder, {server_->Host(), named, server_->Host(),
                                               server_->Settings().user, folder});
    }
    QDateTime TimeOf(const QString& name) const {
        return QFileInfo(root_.path() + u'/' + name).lastModified().toUTC();
    }
    void SetTime(const QString& name, const QDateTime& time) {
        QFile f(root_.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
};

// A file the program deleted on the server is let go of at once: the same
// recording uploaded again under its name, size and time is placed. One left
// on the server (its delete refused) whose look cannot tell it from a new
// recording (placed unproven: a time it cannot have) is placed again only
// where its bytes differ, though another recording under its name, size and
// time shows nothing else: never by its name, size and time alone. One whose
// look tells (proven, the same size and second) is left unfetched.
TEST_F(FtpDownloadViewMemoryTest, OnlyTheBytesPlacedAreNotPlacedAgain) {
    struct Case {
        const char* what;
        bool deletes;      // the server lets the file be deleted
        bool sameBytes;    // what is on the server at the second session
        bool oldStamp;     // its time one it cannot have (before 1980)
        const char* first; // the first session's last line
        QStringList placed;
        const char* line;
        int fetched; // at the second session
    } cases[] = {
        {"deleted, then the same recording uploaded again",
         true,
         true,
         false,
         " DOWNLOAD COMPLETE",
         {"a.wav"},
         " DOWNLOAD COMPLETE",
         1},
        {"kept unproven, then another recording of its size at its time",
         false,
         false,
         true,
         " DOWNLOAD COMPLETE: 1 kept on server",
         {"a.wav"},
         " DOWNLOAD COMPLETE: 1 kept on server",
         1},
        {"kept unproven, as it was",
         false,
         true,
         true,
         " DOWNLOAD COMPLETE: 1 kept on server",
         {},
         " NOTHING NEW: 1 kept on server",
         1},
        {"kept proven, as it was",
         false,
         true,
         false,
         " DOWNLOAD COMPLETE: 1 kept on server",
         {},
         " NOTHING NEW: 1 kept on server",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepRecords();
        FtpServer::Options options;
        if (!c.deletes) options.refused = {QStringLiteral("DELE")};
        options.logCommands = true;
        StartServer(options);
        UseProfile({true, true, {}});
        const QByteArray first = Pattern(30000);
        QByteArray other = first;
        other[15000] = char(~other[15000]);
        ServerFile(QStringLiteral("a.wav"), first);
        if (c.oldStamp)
            SetTime(QStringLiteral("a.wav"), QDateTime(QDate(1975, 3, 4), QTime(5, 6, 7), Qt::UTC));
        const QDateTime time = TimeOf(QStringLiteral("a.wav"));
        Session();
        EXPECT_EQ(shown_.last(), QLatin1String(c.first)) << shown_.join(u'|').toStdString();
        ASSERT_EQ(QueueEntries(), QStringList{"a.wav"});
        EXPECT_EQ(OnServer(QStringLiteral("a.wav")), !c.deletes);
        FtpPlacedMemory memory = Memory();
        ASSERT_EQ(memory.Load(), FtpPlacedRead::Read);
        EXPECT_EQ(memory.Holds(QStringLiteral("a.wav")), !c.deletes);

        ServerFile(QStringLiteral("a.wav"), c.sameBytes ? first : other);
        SetTime(QStringLiteral("a.wav"), time);
        const qsizetype fetched = server_->Log().count(QStringLiteral("CMD RETR"));
        Session();
        EXPECT_EQ(shown_.last(), QLatin1String(c.line)) << shown_.join(u'|').toStdString();
        EXPECT_EQ(server_->Log().count(QStringLiteral("CMD RETR")) - fetched, c.fetched);
        EXPECT_EQ(QueueEntries(), c.placed);
        if (!c.placed.isEmpty()) EXPECT_EQ(ReadAll(queue_ + "a.wav"), c.sameBytes ? first : other);
        EXPECT_EQ(FolderText(statusFolder_).count("DOWNLOAD"), 1 + c.placed.size());
        EndCase();
    }
}

// A placed and proven file whose delete failed (refused, or its answer lost
// with the file still there) is deleted at the next session, after a new
// start too, once its bytes are shown to be the ones placed: told on the
// status line, with no second copy, record or alert; the server folder is
// then empty for every other workstation. A file placed unproven (its time
// one it cannot have: before 1980), or whose flush to the disk failed when it
// was placed, stays on the server.
TEST_F(FtpDownloadViewMemoryTest, ADeleteThatFailedIsMadeAtTheNextSession) {
    struct Case {
        const char* what;
        std::function<void(FtpServer::Options&)> serve;
        bool oldStamp;
        bool flushFails;
        bool deleted;
    } cases[] = {
        {"refused once", [](FtpServer::Options& o) { o.refused = {QStringLiteral("DELE@1")}; },
         false, false, true},
        {"its answer lost, the file still there",
         [](FtpServer::Options& o) {
             o.closes = {{QStringLiteral("DELE"), 1, false}};
         },
         false, false, true},
        {"placed unproven", [](FtpServer::Options&) {}, true, false, false},
        {"placed, its flush failed", [](FtpServer::Options&) {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepRecords();
        FtpServer::Options options;
        c.serve(options);
        StartServer(options);
        UseProfile({true, true, {}});
        ServerFile(QStringLiteral("a.wav"), Pattern(30000));
        if (c.oldStamp)
            SetTime(QStringLiteral("a.wav"), QDateTime(QDate(1975, 3, 4), QTime(5, 6, 7), Qt::UTC));
        if (c.flushFails)
            SetSyncFault([](const QString& path) {
                return path.contains(QLatin1String("/.staging/")) ? EIO : 0;
            });
        Session();
        SetSyncFault(nullptr);
        EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE: 1 kept on server"))
            << shown_.join(u'|').toStdString();
        ASSERT_EQ(QueueEntries(), QStringList{"a.wav"});
        ASSERT_TRUE(OnServer(QStringLiteral("a.wav")));

        MakeView();
        UseProfile({true, true, {}});
        Session();
        EXPECT_EQ(shown_.last(), c.deleted ? QStringLiteral(" NOTHING NEW: 1 already downloaded")
                                           : QStringLiteral(" NOTHING NEW: 1 kept on server"))
            << shown_.join(u'|').toStdString();
        EXPECT_EQ(Shows(QStringLiteral(" DELETE RETRIED: deleted: a.wav")), c.deleted ? 1 : 0);
        // A time the file cannot have is waited for no longer than the
        // window (its unit is not known, and would be a minute).
        for (const QString& line : std::as_const(shown_))
            if (line.startsWith(QLatin1String(" WAITING ")))
                EXPECT_LE(line.section(u' ', 2, 2).toInt(), 2) << line.toStdString();
        EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(u' ').toStdString();
        EXPECT_EQ(OnServer(QStringLiteral("a.wav")), !c.deleted);
        EXPECT_EQ(FolderText(statusFolder_).count("DOWNLOAD"), 1);
        EXPECT_EQ(FolderText(alertFolder_).count("\r\n"), 1);
        FtpPlacedMemory memory = Memory();
        ASSERT_EQ(memory.Load(), FtpPlacedRead::Read);
        EXPECT_EQ(memory.Holds(QStringLiteral("a.wav")), !c.deleted);
        EndCase();
    }
}

// A memory that cannot be written (its folder's place taken by a file) or
// read (a folder in the place of its file) is told once a session, at once
// and in the last line, in words of its own; the files kept on the server are
// then placed again at the next session. One that works says nothing of it.
TEST_F(FtpDownloadViewMemoryTest, AMemoryThatCannotBeWrittenOrReadIsTold) {
    struct Case {
        const char* what;
        FtpMemoryTrouble trouble;
        const char* last;
        const char* next;
    } cases[] = {
        {"working", FtpMemoryTrouble::None, " DOWNLOAD COMPLETE: 2 kept on server",
         " NOTHING NEW: 2 kept on server"},
        {"not writable", FtpMemoryTrouble::CannotWrite,
         " DOWNLOAD COMPLETE: 2 kept on server, not remembered: memory not writable",
         " DOWNLOAD COMPLETE: 2 kept on server, not remembered: memory not writable"},
        {"not readable", FtpMemoryTrouble::CannotRead,
         " DOWNLOAD COMPLETE: 2 kept on server, not remembered: memory not readable",
         " DOWNLOAD COMPLETE: 2 kept on server, not remembered: memory not readable"},
    };
    const QString folder = programFolder + QStringLiteral("/Files/FtpPlaced");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        FtpServer::Options options;
        options.refused = {QStringLiteral("DELE")};
        StartServer(options);
        UseProfile({true, true, {}});
        if (c.trouble == FtpMemoryTrouble::CannotWrite) {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        if (c.trouble == FtpMemoryTrouble::CannotRead) ASSERT_TRUE(QDir().mkpath(Memory().Path()));
        ServerFile(QStringLiteral("a.wav"), Pattern(30000));
        ServerFile(QStringLiteral("b.wav"), Pattern(20000));
        for (const char* line : {c.last, c.next}) {
            Session();
            EXPECT_EQ(shown_.last(), QLatin1String(line)) << shown_.join(u'|').toStdString();
            EXPECT_TRUE(FitsStatusBox(shown_.last())) << shown_.last().toStdString();
            const QString told = FtpNotRememberedLine(c.trouble);
            EXPECT_EQ(Shows(told), c.trouble == FtpMemoryTrouble::None ? 0 : 1)
                << shown_.join(u'|').toStdString();
            EXPECT_TRUE(FitsStatusBox(told)) << told.toStdString();
            for (const QString& shown : std::as_const(shown_))
                EXPECT_EQ(shown.contains(QLatin1String("not remembered"), Qt::CaseInsensitive),
                          c.trouble != FtpMemoryTrouble::None && (shown == told || shown == line))
                    << shown.toStdString();
        }
        EndCase();
    }
    QFile::remove(folder);
}

// Each server folder keeps its own memory: a profile pointed at another
// server (another port) or another folder of the same server, and back,
// places none of the first folder's kept files again.
TEST_F(FtpDownloadViewMemoryTest, AProfilePointedElsewhereAndBackPlacesNothingAgain) {
    FtpServer::Options options;
    options.refused = {QStringLiteral("DELE")};
    StartServer(options);
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    ServerFile(QStringLiteral("b.wav"), Pattern(20000));
    ASSERT_TRUE(QDir().mkpath(root_.path() + QStringLiteral("/sub")));
    ServerFile(QStringLiteral("sub/c.wav"), Pattern(10000));
    QTemporaryDir otherRoot;
    {
        QFile f(otherRoot.path() + QStringLiteral("/d.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Pattern(15000));
        f.close();
        ASSERT_TRUE(StampOnAnOddSecond(f.fileName()));
    }
    FtpServer other(otherRoot.path(), options);
    ASSERT_TRUE(other.IsRunning());
    const QString user = server_->Settings().user, password = server_->Settings().password;
    UseProfile({true, true, {}});
    Session();
    ASSERT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE: 2 kept on server"))
        << shown_.join(u'|').toStdString();
    struct Case {
        const char* what;
        QString host, folder;
        QString placed;
    } cases[] = {
        {"another server", other.Host(), QString(), QStringLiteral("d.wav")},
        {"another folder", server_->Host(), QStringLiteral("sub"), QStringLiteral("c.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseProfileAt(c.host, user, password, c.folder, {true, true, {}});
        Session();
        EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE: 1 kept on server"))
            << shown_.join(u'|').toStdString();
        EXPECT_EQ(QueueEntries(), QStringList{c.placed});
        UseProfileAt(server_->Host(), user, password, QString(), {true, true, {}});
        Session();
        EXPECT_EQ(shown_.last(), QStringLiteral(" NOTHING NEW: 2 kept on server"))
            << shown_.join(u'|').toStdString();
        EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(u' ').toStdString();
    }
}

// A server that refuses NLST without a folder named (as Twisted's FTP server,
// which has no MLSD either) is listed by LIST: its files, not its folders,
// are listed, placed and deleted.
TEST_F(FtpDownloadViewMemoryTest, AServerRefusingABareNlstIsListedAndItsFilesPlaced) {
    FtpServer::Options options;
    options.bareNlstRefused = true;
    options.logCommands = true;
    StartServer(options);
    const QByteArray a = Pattern(30000), b = Pattern(20000);
    ServerFile(QStringLiteral("a.wav"), a);
    ServerFile(QStringLiteral("b file.wav"), b);
    ASSERT_TRUE(QDir().mkpath(root_.path() + QStringLiteral("/sub.wav")));
    UseProfile({true, true, {}});
    Session();
    EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE"))
        << shown_.join(u'|').toStdString();
    EXPECT_FALSE(Shown(QStringLiteral(" Server refused the request.")));
    EXPECT_EQ(QueueEntries(), (QStringList{"a.wav", "b file.wav"}));
    EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
    EXPECT_EQ(ReadAll(queue_ + "b file.wav"), b);
    EXPECT_EQ(QDir(root_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"sub.wav"});
    EXPECT_TRUE(server_->Log().contains(QStringLiteral("REFUSED NLST")));
}

// The memory is read beside the window: one the program cannot read to its
// end until the window has run (a pipe in its place, fed from the window's
// event loop with 50 MB that are no memory) holds nothing up; it is told as
// damaged, made whole, and the queue is placed.
TEST_F(FtpDownloadViewMemoryTest, TheMemoryIsReadWhileTheWindowRuns) {
    StartServer();
    UseProfile({true, true, {}});
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    const QString path = Memory().Path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Fed once the program reads it, from the window's turns.
    bool fed = false;
    QTimer feeder;
    feeder.setInterval(5);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return;
        feeder.stop();
        ::fcntl(fd, F_SETFL, 0);
        QByteArray junk(1024 * 1024, '\0');
        for (qsizetype i = 0; i < junk.size(); ++i)
            junk[i] = char(i % 97 == 0 ? '\n' : 'A' + i % 23);
        for (int mb = 0; mb < 50; ++mb)
            for (qsizetype at = 0; at < junk.size();) {
                const ssize_t n = ::write(fd, junk.constData() + at, size_t(junk.size() - at));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                at += n;
            }
        ::close(fd);
        fed = true;
    });
    feeder.start();
    // Should the window not run while it is read, the pipe is ended from
    // here, so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread ender([&] {
        for (int i = 0; i < 600 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    Session();
    done = true;
    ender.join();
    EXPECT_TRUE(fed);
    EXPECT_EQ(Shows(FtpNotRememberedLine(FtpMemoryTrouble::Damaged)), 1)
        << shown_.join(u'|').toStdString();
    EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE, memory damaged"))
        << shown_.join(u'|').toStdString();
    EXPECT_EQ(QueueEntries(), QStringList{"a.wav"});
    EXPECT_TRUE(QFileInfo(path).isFile());
    FtpPlacedMemory memory = Memory();
    EXPECT_EQ(memory.Load(), FtpPlacedRead::Read);
}

} // namespace
} // namespace velmora::test
