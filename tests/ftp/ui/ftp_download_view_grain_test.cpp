// The grain of a server's times and what the Download view does with it: a
// server whose only time is LIST's minute has its files proven by a minute
// waited out once per queue; one whose times move in two-second steps (a FAT
// disk) is held to two seconds; a file placed and left on the server is never
// placed again, across sessions and starts of the program.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>

#include <map>

#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view_fixture.h"

namespace velmora::test {
namespace {

// How long a session that waits a minute out may take, at most.
constexpr int kMinuteSessionMs = 180000;

// The files of a folder and its sub-folders, by their bytes.
std::map<QByteArray, int> CopiesIn(const QString& folder) {
    std::map<QByteArray, int> copies;
    QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files))
        ++copies[ReadAll(dir.filePath(f))];
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const auto& [bytes, count] : CopiesIn(dir.filePath(sub)))
            copies[bytes] += count;
    return copies;
}

// A server whose only time is LIST's minute (MDTM, MLSD and MLST refused),
// and a profile that downloads on connect and deletes what it placed: ten
// dictations arriving over three sessions, the placed files moved on between
// them as Save and Complete move them (renamed in the source folder, moved to
// its Completed folder), are each placed once, with one DOWNLOAD record and
// alert each, and the server ends empty. Each session counts the minute down
// once, before its first file's bytes, and its last line tells no file kept.
TEST_F(FtpDownloadViewTest, AMinuteOnlyServersDictationsArePlacedOnceAndDeleted) {
    KeepRecords();
    FtpServer::Options options;
    options.listOnly = true;
    options.logCommands = true;
    StartServer(options);
    UseProfile({true, true, {}});
    const QString source = drive.Path(QStringLiteral("Source"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/Completed")));
    std::map<QByteArray, int> sent;
    int next = 1;
    for (const int arriving : {4, 3, 3}) {
        SCOPED_TRACE(next);
        shown_.clear();
        client_->deleted.clear();
        for (int i = 0; i < arriving; ++i, ++next) {
            const QByteArray data = Pattern(20000 + next * 1000);
            ServerFile(QStringLiteral("DS%1.wav").arg(next, 6, 10, QLatin1Char('0')), data);
            ++sent[data];
        }
        QElapsedTimer session;
        session.start();
        window->bConnect->click();
        ASSERT_TRUE(
            WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }, kMinuteSessionMs))
            << shown_.join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE"))
            << shown_.join(u'|').toStdString();
        EXPECT_EQ(WaitsShown(), 1) << shown_.join(u'|').toStdString();
        EXPECT_EQ(client_->deleted.size(), arriving);
        EXPECT_TRUE(QDir(root_.path()).isEmpty());
        // Placed, then moved on: saved ones renamed in the source folder,
        // completed ones into its Completed folder.
        int n = 0;
        for (const QString& name : QDir(queue_).entryList(QDir::Files)) {
            const QString to = n++ % 2 == 0 ? source + u'/' + name + QStringLiteral(" saved")
                                            : source + QStringLiteral("/Completed/") + name;
            ASSERT_TRUE(QFile::rename(queue_ + name, to));
        }
        EXPECT_EQ(n, arriving);
    }
    // Every dictation once, whole.
    EXPECT_EQ(CopiesIn(source), sent);
    EXPECT_EQ(FolderText(statusFolder_).count("DOWNLOAD"), 10);
    EXPECT_EQ(FolderText(alertFolder_).count("\r\n"), 10);
    EXPECT_EQ(server_->Log().count(QStringLiteral("CMD RETR")), 10);
}

// A server keeping its files' times in two-second steps (a FAT disk): a file
// written as such a step starts, listed at once, and rewritten in place at
// its size by an uploader on the server while its bytes are sent. Its bytes
// are asked for only more than two seconds after the look they are held
// against, so the rewrite shows in a later step (not placed, the server copy
// kept, or placed whole in a later download); asked for sooner, within the
// step, a mixed copy would be placed and the newer copy deleted. The
// rewrite comes with the download itself, whenever a busy machine lets that
// start. Three sessions, each on a server of its own.
class FtpGrainTest : public FtpDownloadViewTest {
  protected:
    void RewritesWithinATwoSecondStep() {
        const QByteArray before = Pattern(200000);
        QByteArray after = before;
        for (qsizetype i = 0; i < after.size(); i += 7)
            after[i] = char(~after[i]);
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            RewriteWithinATwoSecondStep(before, after);
            if (HasFatalFailure()) return;
        }
    }

  private:
    void RewriteWithinATwoSecondStep(const QByteArray& before, const QByteArray& after) {
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        const QString afterFile = drive.Path(QStringLiteral("after.bin"));
        {
            QFile f(afterFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(after);
        }
        FtpServer::Options options;
        options.grainSeconds = 2;
        // The bytes take about two seconds to come.
        options.rate = 100000;
        options.logCommands = true;
        options.rewriteDuringDownload = afterFile;
        StartServer(options);
        UseProfile({true, true, {}});
        const QString onServer = root_.path() + QStringLiteral("/a.wav");
        // Written as an even second starts that is not a whole minute, just
        // before the listing: the listing shows that step, and its grain
        // cannot be a minute.
        bool written = false;
        client_->beforeListing = [&] {
            for (;;) {
                const QDateTime now = QDateTime::currentDateTimeUtc();
                const int ms = now.time().second() * 1000 + now.time().msec();
                if (ms % 2000 < 50 && now.time().second() != 0) break;
                QThread::usleep(500);
            }
            QFile f(onServer);
            written = f.open(QIODevice::WriteOnly) && f.write(before) == before.size();
        };
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }))
            << shown_.join(u'|').toStdString();
        ASSERT_TRUE(written);
        // The file was rewritten while it was sent.
        ASSERT_FALSE(server_->Log().filter(QStringLiteral("REWRITTEN ")).isEmpty())
            << server_->Log().join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        const QStringList placed = QDir(queue_).entryList(QDir::Files);
        for (const QString& name : placed) {
            const QByteArray bytes = ReadAll(queue_ + name);
            EXPECT_TRUE(bytes == before || bytes == after) << "a mixed copy placed";
        }
        if (OnServer(QStringLiteral("a.wav"))) {
            EXPECT_EQ(ReadAll(onServer), after);
        } else {
            // Deleted only once the newest copy was placed.
            ASSERT_EQ(placed, QStringList{"a.wav"});
            EXPECT_EQ(ReadAll(queue_ + "a.wav"), after);
        }
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
    }
};

TEST_F(FtpGrainTest, ATwoSecondServersRewriteWithinItsStepIsNeverTakenHalfWay) {
    RewritesWithinATwoSecondStep();
}

// The same after a session on a server that keeps seconds, in the same
// view: each listing tells its own server's grain, and the finer one seen
// before holds the next server to nothing.
TEST_F(FtpGrainTest, AServerThatKeepsSecondsLeavesTheNextServerItsOwnGrain) {
    StartServer();
    UseProfile({true, true, {}});
    ServerFile(QStringLiteral("first.wav"), Pattern(30000));
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }))
        << shown_.join(u'|').toStdString();
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
    ASSERT_EQ(QueueEntries(), QStringList{"first.wav"}) << shown_.join(u'|').toStdString();
    server_.reset();
    QDir(root_.path()).removeRecursively();
    QDir().mkpath(root_.path());
    RewritesWithinATwoSecondStep();
}

// A file placed whose server copy stayed (its delete refused, or its answer
// lost on a server that could not be reached again) is never placed again
// while it holds the bytes placed: not in the next session, nor after a new
// start of the program. The later sessions leave it there unfetched (its
// delete refused again), write no DOWNLOAD record or alert for it, and their
// last line counts it as kept on the server. A file changed on the server
// since (another size, another time) is a new file: placed again. A profile
// that does not delete placed files fetches what is queued, as ever.
TEST_F(FtpDownloadViewTest, AFilePlacedAndLeftOnTheServerIsNeverPlacedAgain) {
    struct Session {
        const char* what;
        std::function<void()> before; // what happens on the server first
        bool restart;                 // the program started anew
        QStringList placed;           // into the queue folder
        const char* line;
        int records; // new DOWNLOAD records
    };
    KeepRecords();
    FtpServer::Options options;
    options.refused = {QStringLiteral("DELE")};
    options.logCommands = true;
    StartServer(options);
    UseProfile({true, true, {}});
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    ServerFile(QStringLiteral("b.wav"), Pattern(20000));
    ServerFile(QStringLiteral("d.wav"), Pattern(10000));
    const Session sessions[] = {
        {"the first",
         [] {},
         false,
         {"a.wav", "b.wav", "d.wav"},
         " DOWNLOAD COMPLETE: 3 kept on server",
         3},
        {"the next", [] {}, false, {}, " NOTHING NEW: 3 kept on server", 0},
        {"after a new start, one file more",
         [&] { ServerFile(QStringLiteral("e.wav"), Pattern(40000)); },
         true,
         {"e.wav"},
         " DOWNLOAD COMPLETE: 4 kept on server",
         1},
        {"one file rewritten at another size",
         [&] { ServerFile(QStringLiteral("b.wav"), Pattern(25000)); },
         false,
         {"b.wav"},
         " DOWNLOAD COMPLETE: 4 kept on server",
         1},
        {"one file gone, one rewritten at its size a minute later",
         [&] {
             QFile::remove(root_.path() + QStringLiteral("/a.wav"));
             QFile f(root_.path() + QStringLiteral("/d.wav"));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(61),
                                       QFileDevice::FileModificationTime));
         },
         false,
         {"d.wav"},
         " DOWNLOAD COMPLETE: 3 kept on server",
         1},
        {"nothing new after a new start", [] {}, true, {}, " NOTHING NEW: 3 kept on server", 0},
    };
    int records = 0;
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.what);
        s.before();
        if (s.restart) {
            MakeView();
            UseProfile({true, true, {}});
        }
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }))
            << shown_.join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        EXPECT_EQ(shown_.last(), QLatin1String(s.line)) << shown_.join(u'|').toStdString();
        EXPECT_EQ(QueueEntries(), s.placed);
        records += s.records;
        EXPECT_EQ(FolderText(statusFolder_).count("DOWNLOAD"), records);
        EXPECT_EQ(FolderText(alertFolder_).count("\r\n"), records);
        EXPECT_TRUE(FitsStatusBox(shown_.last())) << shown_.last().toStdString();
    }
    // Each placed once, fetched once.
    EXPECT_EQ(server_->Log().count(QStringLiteral("CMD RETR")), records);

    // Where placed files stay on the server by the profile's choice, what is
    // queued is fetched.
    for (const QString& name : QueueEntries())
        QFile::remove(queue_ + name);
    shown_.clear();
    UseProfile({true, false, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    EXPECT_EQ(QueueEntries(), (QStringList{"b.wav", "d.wav", "e.wav"}));
    EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE"));
}

// A delete whose answer is lost (here never answered, nor carried out) where
// the look after it could not be had either (the log-in that look needed never
// answered): the file may still be on the server, and a later session that
// finds it there as it was placed neither fetches nor places it again, and
// deletes it (it was proven).
TEST_F(FtpDownloadViewTest, AFileThatMayBeKeptIsNotPlacedAgain) {
    client_ = std::make_unique<ShapedClient>(std::chrono::seconds(2));
    ASSERT_EQ(client_->fceAttach(1), 0);
    FtpServer::Options options;
    options.holds = {{QStringLiteral("DELE"), 1, -1}, {QStringLiteral("USER"), 2, -1}};
    StartServer(options);
    UseProfile({true, true, {}});
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
    EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE: 1 may be kept on server"))
        << shown_.join(u'|').toStdString();
    EXPECT_EQ(QueueEntries(), QStringList{"a.wav"});
    ASSERT_TRUE(OnServer("a.wav"));
    QFile::remove(queue_ + QStringLiteral("a.wav"));
    shown_.clear();
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
    EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(u' ').toStdString();
    EXPECT_EQ(shown_.last(), QStringLiteral(" NOTHING NEW: 1 already downloaded"))
        << shown_.join(u'|').toStdString();
    EXPECT_TRUE(Shown(QStringLiteral(" DELETE RETRIED: deleted: a.wav")))
        << shown_.join(u'|').toStdString();
    EXPECT_FALSE(OnServer("a.wav"));
    EXPECT_EQ(server_->Log().count(QStringLiteral("CMD RETR")), 1);
}

} // namespace
} // namespace velmora::test
