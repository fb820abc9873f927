// Files placed from a server folder and kept on its server (their deletes
// refused), through the Download view on the tests' server: one memory for
// every spelling of the folder, no new log-in for a refused delete, a kept
// file fetched again only where its look cannot tell it from a new
// recording, the last line counting what stays on the server, one record and
// alert for every placed file whatever ended its session, the memory of an
// earlier version taken in, and a damaged memory or a refused name told.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "ftp/ftp_placed_memory.h"
#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view_fixture.h"
#include "support/fault_injection.h"

#include <cerrno>

namespace velmora::test {
namespace {

class FtpKeptFilesTest : public FtpDownloadViewTest {
  protected:
    // A server refusing deletes (or not), its commands logged, and the
    // records and alerts kept.
    void Serve(bool refusesDeletes, FtpServer::Options options = FtpServer::Options()) {
        KeepRecords();
        if (refusesDeletes) options.refused << QStringLiteral("DELE");
        options.logCommands = true;
        StartServer(options);
    }
    // The profile reaching the server under `host` ("%1" the port) and
    // `folder`, downloading on connect and deleting.
    void Profile(const char* host = "127.0.0.1:%1", const char* folder = "") {
        UseProfileAt(QString::fromLatin1(host).arg(server_->Port()), server_->Settings().user,
                     server_->Settings().password, QString::fromLatin1(folder), {true, true, {}});
    }
    // One session to its end; what it placed is kept aside and the queue
    // folder emptied.
    void Session() {
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }))
            << shown_.join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        placed_ << QueueEntries();
        ++sessions_;
    }
    // The server's commands of a verb in the sessions so far: it tells them
    // in order, and each session's last is its QUIT.
    int Commands(const char* verb) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return server_->Log().count(QStringLiteral("CMD QUIT")) >= sessions_; }, 60000))
            << server_->Log().join(u',').toStdString();
        return int(server_->Log().count(QStringLiteral("CMD ") + QLatin1String(verb)));
    }
    // A case of a table done with: its server gone, its folder, records,
    // alerts and memory emptied.
    void EndCase() {
        server_.reset();
        sessions_ = 0;
        placed_.clear();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
        QDir(statusFolder_).removeRecursively();
        QDir(alertFolder_).removeRecursively();
        QDir(programFolder + QStringLiteral("/Files/FtpPlaced")).removeRecursively();
    }
    QString Last() const { return shown_.isEmpty() ? QString() : shown_.last(); }
    QString Trace() const { return shown_.join(u'|'); }
    int Records() const { return int(FolderText(statusFolder_).count("\"DOWNLOAD\"")); }
    int Alerts() const { return int(FolderText(alertFolder_).count("\r\n")); }
    // The memory as the running server's root folder has it.
    FtpPlacedMemory Memory() const {
        return FtpPlacedMemory(programFolder, {server_->Host(), QByteArray("/"), server_->Host(),
                                               server_->Settings().user, QString()});
    }

    QStringList placed_;
    int sessions_ = 0;
};

// The same server folder reached under four spellings of the profile (the
// log-in folder "" and the root "/", the host by its address and by
// "localhost") is one folder: each kept file is placed once, with one
// record and one alert, and every later session leaves them where they are,
// unfetched.
TEST_F(FtpKeptFilesTest, EverySpellingOfOneFolderPlacesEachFileOnce) {
    Serve(true);
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    ServerFile(QStringLiteral("b.wav"), Pattern(20000));
    struct Case {
        const char* host;
        const char* folder;
        const char* last;
    } cases[] = {
        {"127.0.0.1:%1", "", " DOWNLOAD COMPLETE: 2 kept on server"},
        {"127.0.0.1:%1", "/", " NOTHING NEW: 2 kept on server"},
        {"localhost:%1", "", " NOTHING NEW: 2 kept on server"},
        {"LocalHost:%1", "/", " NOTHING NEW: 2 kept on server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " \"" + c.folder + '"');
        Profile(c.host, c.folder);
        Session();
        EXPECT_EQ(Last(), QLatin1String(c.last)) << Trace().toStdString();
    }
    EXPECT_EQ(placed_, (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(Alerts(), 2);
    EXPECT_EQ(Commands("RETR"), 2);
    EXPECT_EQ(
        QDir(programFolder + QStringLiteral("/Files/FtpPlaced")).entryList(QDir::Files).size(), 1);
}

// Ten deletes refused in a session and ten more in the next cost no log-in
// beyond each session's own, and the next session fetches none of the ten
// files: their looks show them as placed. Its last line counts them as kept
// on the server, not as downloaded; the memory holds them after a new start.
TEST_F(FtpKeptFilesTest, RefusedDeletesCostNoLogInAndKeptFilesNoDownload) {
    Serve(true);
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names << QStringLiteral("k%1.wav").arg(i);
        ServerFile(names.last(), Pattern(10000 + i));
    }
    Profile();
    Session();
    EXPECT_EQ(Last(), QStringLiteral(" DOWNLOAD COMPLETE: 10 kept on server"))
        << Trace().toStdString();
    EXPECT_EQ(Commands("PASS"), 1);
    MakeView();
    Profile();
    Session();
    EXPECT_EQ(Last(), QStringLiteral(" NOTHING NEW: 10 kept on server")) << Trace().toStdString();
    for (const QString& name : names)
        EXPECT_TRUE(Shown(FtpRetriedDeleteLine(FtpDeleteOutcome::Kept, name)))
            << name.toStdString();
    EXPECT_EQ(Commands("PASS"), 2);
    EXPECT_EQ(Commands("RETR"), 10);
    EXPECT_EQ(placed_, names);
    EXPECT_EQ(Records(), 10);
    FtpPlacedMemory memory = Memory();
    ASSERT_EQ(memory.Load(), FtpPlacedRead::Read);
    EXPECT_EQ(memory.Count(), 10);
}

// A kept file is fetched again, once in the session and on its connection,
// only where its look cannot tell it from a new recording: placed unproven
// (its time one it cannot have, or its flush to the disk failed: its bytes,
// the same, are neither placed nor waited for), or shown with another size
// (a new recording, placed). Where
// the look tells, nothing is fetched; a delete allowed since then takes it,
// and the last line counts it as already downloaded.
TEST_F(FtpKeptFilesTest, AKeptFileIsFetchedAgainOnlyWhereItsLookCannotTell) {
    struct Case {
        const char* what;
        bool oldStamp;      // placed with a time before 1980: unproven
        bool flushFails;    // placed with its flush to the disk failed: unproven
        bool newRecording;  // another recording uploaded under its name since
        bool deletesSince;  // the server lets it be deleted at the second session
        int fetched;        // at the second session
        QStringList placed; // at the second session
        const char* last;
    } cases[] = {
        {"as placed", false, false, false, false, 0, {}, " NOTHING NEW: 1 kept on server"},
        {"as placed, its delete allowed since",
         false,
         false,
         false,
         true,
         0,
         {},
         " NOTHING NEW: 1 already downloaded"},
        {"placed unproven: its time",
         true,
         false,
         false,
         false,
         1,
         {},
         " NOTHING NEW: 1 kept on server"},
        {"placed unproven: its flush",
         false,
         true,
         false,
         false,
         1,
         {},
         " NOTHING NEW: 1 kept on server"},
        {"a new recording since",
         false,
         false,
         true,
         false,
         1,
         {"a.wav"},
         " DOWNLOAD COMPLETE: 1 kept on server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options;
        options.refused = {c.deletesSince ? QStringLiteral("DELE@1") : QStringLiteral("DELE")};
        Serve(false, options);
        ServerFile(QStringLiteral("a.wav"), Pattern(30000));
        if (c.oldStamp) {
            QFile f(root_.path() + QStringLiteral("/a.wav"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime(QDate(1975, 3, 4), QTime(5, 6, 7), Qt::UTC),
                                      QFileDevice::FileModificationTime));
        }
        MakeView();
        Profile();
        if (c.flushFails)
            SetSyncFault([](const QString& path) {
                return path.contains(QLatin1String("/.staging/")) ? EIO : 0;
            });
        Session();
        SetSyncFault(nullptr);
        ASSERT_EQ(Last(), QStringLiteral(" DOWNLOAD COMPLETE: 1 kept on server"))
            << Trace().toStdString();
        if (c.newRecording) ServerFile(QStringLiteral("a.wav"), Pattern(31000));
        const int before = Commands("RETR");
        placed_.clear();
        MakeView();
        // A window a kept file would be seen waiting for.
        if (!c.newRecording) view_->SetSettleWindow(kFtpSettleWindow);
        Profile();
        Session();
        EXPECT_EQ(Last(), QLatin1String(c.last)) << Trace().toStdString();
        if (!c.newRecording) EXPECT_EQ(WaitsShown(), 0) << Trace().toStdString();
        EXPECT_EQ(Commands("RETR") - before, c.fetched);
        EXPECT_EQ(placed_, c.placed);
        EXPECT_EQ(Records(), 1 + c.placed.size());
        EXPECT_EQ(Commands("PASS"), 2);
        EndCase();
    }
}

// A recording uploaded under a kept file's name after the folder was listed
// (the look the queue started from shows the file as placed) is not
// deleted as the kept file's delete is asked again: the look taken just
// before that delete shows it, and it is placed.
TEST_F(FtpKeptFilesTest, AnUploadUnderAKeptFilesNameSinceItsListingIsPlacedNotDeleted) {
    FtpServer::Options options;
    options.refused = {QStringLiteral("DELE@1")};
    Serve(false, options);
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    Profile();
    Session();
    ASSERT_EQ(Last(), QStringLiteral(" DOWNLOAD COMPLETE: 1 kept on server"))
        << Trace().toStdString();
    QByteArray recording = Pattern(30000);
    recording[100] = char(~recording[100]);
    placed_.clear();
    MakeView();
    Profile();
    // Uploaded now, once the folder is listed.
    client_->onListedFacts = [&] {
        QFile f(root_.path() + QStringLiteral("/a.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(recording);
    };
    Session();
    EXPECT_EQ(placed_, QStringList{"a.wav"}) << Trace().toStdString();
    EXPECT_EQ(ReadAll(queue_ + QStringLiteral("a.wav")), recording);
    EXPECT_EQ(Records(), 2);
}

// A session ended after a file was placed and noted, before its record and
// alert were written (the memory holds it unrecorded, as a kill there leaves
// it): the next session of the folder writes them, once, naming the file as
// its queue row did, whether the file is still on the server or gone; the
// session after writes none.
TEST_F(FtpKeptFilesTest, ARecordOwedByAnEndedSessionIsWrittenOnce) {
    for (const bool stillThere : {true, false}) {
        SCOPED_TRACE(stillThere ? "still on the server" : "gone from the server");
        Serve(true);
        ServerFile(QStringLiteral("b.wav"), Pattern(20000));
        ServerFile(QStringLiteral("a.wav"), Pattern(30000));
        FtpPlacedMemory memory = Memory();
        ASSERT_EQ(memory.Load(), FtpPlacedRead::Read);
        FtpPlacedFile owed;
        owed.name = QStringLiteral("a.wav");
        owed.size = 30000;
        owed.fine = QFileInfo(root_.path() + QStringLiteral("/a.wav"))
                        .lastModified()
                        .toUTC()
                        .toString(QStringLiteral("yyyyMMddHHmmss"));
        owed.digest = QCryptographicHash::hash(Pattern(30000), QCryptographicHash::Blake2b_256);
        owed.proven = true;
        owed.recorded = false;
        owed.itemText = QStringLiteral("a.wav");
        owed.lengthText = QStringLiteral("00:00:01");
        ASSERT_TRUE(memory.Remember(owed));
        if (!stillThere) ASSERT_TRUE(QFile::remove(root_.path() + QStringLiteral("/a.wav")));
        Profile();
        for (int session = 1; session <= 2; ++session) {
            SCOPED_TRACE(session);
            Session();
            // b.wav's own, and a.wav's owed one.
            EXPECT_EQ(Records(), 2) << FolderText(statusFolder_).constData();
            EXPECT_EQ(Alerts(), 2);
            EXPECT_EQ(FolderText(statusFolder_).count("\"a.wav\",\"00:00:01\",\"DOWNLOAD\""), 1);
        }
        EXPECT_FALSE(placed_.contains(QStringLiteral("a.wav")));
        EndCase();
    }
}

// The memory an earlier version kept under the profile's spelling of the
// folder (its own format, its own file) still holds: its kept files are not
// placed again, and it is taken into the folder's one memory.
TEST_F(FtpKeptFilesTest, TheMemoryOfAnEarlierVersionStillHolds) {
    Serve(true);
    const QByteArray a = Pattern(30000);
    ServerFile(QStringLiteral("a.wav"), a);
    const QString time = QFileInfo(root_.path() + QStringLiteral("/a.wav"))
                             .lastModified()
                             .toUTC()
                             .toString(QStringLiteral("yyyyMMddHHmmss"));
    // As the earlier version wrote it: its header names the folder as the
    // profile spelt it (host lower-cased with its port, user, no folder).
    const QString where = server_->Host() + u'\n' + server_->Settings().user + u'\n';
    const QString file =
        programFolder + QStringLiteral("/Files/FtpPlaced/") +
        QString::fromLatin1(
            QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha256).toHex().left(32)) +
        QStringLiteral(".txt");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("velmora-ftp-placed 2\t" + QUrl::toPercentEncoding(server_->Host()) + '\t' +
                QUrl::toPercentEncoding(server_->Settings().user) + "\t\n+\t30000\t" +
                time.toLatin1() + "\t\t" + QDate::currentDate().toString(Qt::ISODate).toLatin1() +
                '\t' + QCryptographicHash::hash(a, QCryptographicHash::Blake2b_256).toHex() +
                "\t1\ta.wav\n");
    }
    ASSERT_NE(file, Memory().Path());
    Profile();
    Session();
    EXPECT_EQ(Last(), QStringLiteral(" NOTHING NEW: 1 kept on server")) << Trace().toStdString();
    EXPECT_TRUE(placed_.isEmpty());
    EXPECT_EQ(Records(), 0);
    EXPECT_FALSE(QFile::exists(file));
    FtpPlacedMemory memory = Memory();
    ASSERT_EQ(memory.Load(), FtpPlacedRead::Read);
    EXPECT_TRUE(memory.Holds(QStringLiteral("a.wav")));
}

// A memory whose last line a crash cut is told as damaged, at once and in
// the last line; the file of the lost line is placed again (and said to be
// likely to), the rest hold, and the memory is whole again for the next
// session.
TEST_F(FtpKeptFilesTest, AMemoryWithALineCutIsTold) {
    Serve(true);
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    ServerFile(QStringLiteral("b.wav"), Pattern(20000));
    Profile();
    Session();
    ASSERT_EQ(Last(), QStringLiteral(" DOWNLOAD COMPLETE: 2 kept on server"))
        << Trace().toStdString();
    // b.wav's line cut in the middle, as a crash cuts an append.
    const QString path = Memory().Path();
    QByteArray text = ReadAll(path);
    const qsizetype b = text.lastIndexOf("\n+\t");
    ASSERT_GT(b, 0);
    text = text.left(b + 1) + text.mid(b + 1, 20);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    placed_.clear();
    Session();
    EXPECT_EQ(Last(), QStringLiteral(" DOWNLOAD COMPLETE: 2 kept on server, memory damaged"))
        << Trace().toStdString();
    EXPECT_EQ(placed_, QStringList{"b.wav"});
    EXPECT_TRUE(Shown(FtpNotRememberedLine(FtpMemoryTrouble::Damaged))) << Trace().toStdString();
    EXPECT_TRUE(FitsStatusBox(Last()));
    placed_.clear();
    Session();
    EXPECT_EQ(Last(), QStringLiteral(" NOTHING NEW: 2 kept on server")) << Trace().toStdString();
}

// Names the program refuses (a backslash, a control character) are left on
// the server and told: as the folder is listed, and in the last line.
TEST_F(FtpKeptFilesTest, RefusedNamesAreTold) {
    Serve(false);
    ServerFile(QStringLiteral("a.wav"), Pattern(30000));
    ServerFile(QStringLiteral("back\\slash.wav"), Pattern(100));
    ServerFile(QStringLiteral("bell\a.wav"), Pattern(100));
    ServerFile(QStringLiteral(".hidden.wav"), Pattern(100));
    Profile();
    Session();
    EXPECT_TRUE(Shown(QStringLiteral(" FILES LEFT ON SERVER: 1 starting \".\", 2 names refused")))
        << Trace().toStdString();
    EXPECT_EQ(Last(), QStringLiteral(" DOWNLOAD COMPLETE: 2 names refused"))
        << Trace().toStdString();
    EXPECT_EQ(placed_, QStringList{"a.wav"});
    EXPECT_TRUE(OnServer(QStringLiteral("back\\slash.wav")));
    EXPECT_TRUE(OnServer(QStringLiteral("bell\a.wav")));
}

} // namespace
} // namespace velmora::test
