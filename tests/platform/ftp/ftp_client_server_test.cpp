#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ftp/ftp_client.h"
#include "platform/ftp/ftp_client_fixture.h"
#include "support/ftp_server.h"
#include "support/temp_drive.h"
#include "support/unwritable_folder.h"

namespace velmora::test {
namespace {

// A server on a fresh root and a client logged in to it on channel 0.
class FtpSession : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(local_.isValid());
        QDir(root_.path()).mkpath(QStringLiteral("inbox/deep"));
        QDir(root_.path()).mkpath(QStringLiteral("empty"));
        server_ = std::make_unique<FtpServer>(root_.path(), options_);
        ASSERT_TRUE(server_->IsRunning());
        ASSERT_EQ(ftp_.fceAttach(1), FCE_OK);
    }
    void Connect() {
        ASSERT_EQ(ftp_.fceConnect(0, server_->Host(), server_->Settings().user,
                                  server_->Settings().password),
                  FCE_OK);
    }
    QString Root(const QString& relative) const { return root_.path() + u'/' + relative; }
    QString Local(const QString& name) const { return local_.path() + u'/' + name; }
    // Drives a started transfer to its end; the steps are counted so a hung
    // transfer fails the test instead of the run.
    int DriveToEnd(qint64* lastBytes = nullptr) {
        int result = 1;
        for (int steps = 0; result > 0 && steps < 200000; ++steps) {
            result = ftp_.fceDriver(0);
            if (lastBytes) *lastBytes = ftp_.fceGetInteger(0, kFceBytesSoFar);
            if (result > 0) QThread::msleep(1);
        }
        return result;
    }

    FtpServer::Options options_;
    QTemporaryDir root_;
    QTemporaryDir local_;
    std::unique_ptr<FtpServer> server_;
    FtpClient ftp_;
};

TEST_F(FtpSession, LogInIsAcceptedOrRefused) {
    const QString host = server_->Host();
    const QString user = server_->Settings().user;
    const QString pass = server_->Settings().password;
    struct Case {
        QString host, user, password;
        int result;
    } cases[] = {
        {host, user, pass, FCE_OK},
        {host, user, QStringLiteral("wrong"), FCE_ERR_LOGIN},
        {host, QStringLiteral("nobody"), pass, FCE_ERR_LOGIN},
        {host, user + QStringLiteral("\r\nDELE x"), pass, FCE_ERR_LOGIN},
        {host, user, pass + QStringLiteral("\nDELE x"), FCE_ERR_LOGIN},
        {QStringLiteral("127.0.0.1:%1").arg(ClosedPort()), user, pass, FCE_ERR_CONNECT},
        {QStringLiteral("no-such-host.invalid"), user, pass, FCE_ERR_NETWORK},
        // Anything that would bend the address is refused before any request.
        {QStringLiteral("evil@127.0.0.1"), user, pass, FCE_ERR_BAD_HOST},
        {QStringLiteral("127.0.0.1/x"), user, pass, FCE_ERR_BAD_HOST},
        {QStringLiteral("127.0.0.1\\x"), user, pass, FCE_ERR_BAD_HOST},
        {QStringLiteral("127.0.0.1 x"), user, pass, FCE_ERR_BAD_HOST},
        {QStringLiteral("127.0.0.1\nx"), user, pass, FCE_ERR_BAD_HOST},
        {QStringLiteral("127.0.0.1:0"), user, pass, FCE_ERR_BAD_HOST},
        {QStringLiteral("127.0.0.1:99999"), user, pass, FCE_ERR_BAD_HOST},
        {QString(), user, pass, FCE_ERR_BAD_HOST},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ftp_.fceConnect(0, c.host, c.user, c.password), c.result) << c.host.toStdString();
        // Only a log-in that worked leaves the channel connected.
        EXPECT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("/")),
                  c.result == FCE_OK ? FCE_OK : FCE_ERR_NOT_CONNECTED);
        EXPECT_EQ(ftp_.fceClose(0), FCE_OK);
    }
}

TEST_F(FtpSession, ServerFoldersAbsoluteRelativeAndMissing) {
    Connect();
    struct Case {
        const char* folder;
        int result;
    } cases[] = {
        {"/", FCE_OK},
        {"/inbox", FCE_OK},
        {"inbox", FCE_OK},
        {"/inbox/deep", FCE_OK},
        {"inbox/deep/", FCE_OK},
        {"/missing", FCE_ERR_SERVER_DIR},
        {"inbox/missing", FCE_ERR_SERVER_DIR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ftp_.fceSetServerDir(0, QString::fromLatin1(c.folder)), c.result) << c.folder;

    // A relative folder is taken from the log-in folder, not from the last
    // one: "deep" alone is not there.
    ASSERT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("inbox")), FCE_OK);
    EXPECT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("deep")), FCE_ERR_SERVER_DIR);
    // A refused folder leaves the last good one in place.
    Put(Root(QStringLiteral("inbox/a.dss")), "a");
    QString list;
    EXPECT_GT(ftp_.fceGetList(0, 1, list), 0);
    // Its files: a folder is not listed as one.
    EXPECT_EQ(list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              QStringList{QStringLiteral("a.dss")});
}

// The folder as the server names it once the client is in it (PWD): one
// name for every spelling of one folder; and the address the log-in
// reached, whatever name the host was given by.
TEST_F(FtpSession, TheFolderIsTheServersAndTheHostTheAddressReached) {
    struct Case {
        const char* host; // "%1": the server's port
        const char* folder;
        const char* named;
    } cases[] = {
        {"127.0.0.1:%1", "", "/"},
        {"127.0.0.1:%1", "/", "/"},
        {"localhost:%1", "", "/"},
        {"127.0.0.1:%1", "inbox", "/inbox/"},
        {"LOCALHOST:%1", "/inbox/", "/inbox/"},
        {"127.0.0.1:%1", "inbox//deep", "/inbox/deep/"},
        {"localhost:%1", "/inbox/deep", "/inbox/deep/"},
        {"127.0.0.1:%1", "inbox/deep/../../inbox", "/inbox/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.folder);
        ASSERT_EQ(ftp_.fceConnect(0, QString::fromLatin1(c.host).arg(server_->Port()),
                                  server_->Settings().user, server_->Settings().password),
                  FCE_OK);
        ASSERT_EQ(ftp_.fceSetServerDir(0, QString::fromLatin1(c.folder)), FCE_OK);
        QString reached;
        QByteArray folder;
        ASSERT_EQ(ftp_.ReachedFolder(0, reached, folder), FCE_OK);
        EXPECT_EQ(reached, QStringLiteral("127.0.0.1:%1").arg(server_->Port()));
        EXPECT_EQ(folder, QByteArray(c.named));
        ASSERT_EQ(ftp_.fceClose(0), FCE_OK);
    }
    QString reached;
    QByteArray folder;
    EXPECT_EQ(ftp_.ReachedFolder(0, reached, folder), FCE_ERR_NOT_CONNECTED);
}

// A delete the server refuses (550: no such file, 502: not allowed) is told
// as refused and keeps the connection: ten of them cost no log-in beyond the
// first, and the next delete, look and download go on that connection.
TEST(FtpRefusedDeleteTest, KeepsTheConnection) {
    struct Case {
        const char* what;
        QStringList refused;
        bool onServer;
    } cases[] = {
        {"no such file", {}, false},
        {"not allowed", {QStringLiteral("DELE")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root, local;
        FtpServer::Options options;
        options.refused = c.refused;
        options.logCommands = true;
        for (int i = 0; i < 10; ++i)
            if (c.onServer) Put(root.path() + QStringLiteral("/k%1.dss").arg(i), Pattern(100));
        Put(root.path() + QStringLiteral("/last.dss"), Pattern(1000));
        FtpServer server(root.path(), options);
        FtpClient ftp;
        ASSERT_NO_FATAL_FAILURE(LogIn(ftp, server));
        ASSERT_EQ(ftp.fceSetLocalDir(0, local.path()), FCE_OK);
        ASSERT_EQ(ftp.fceSetInteger(0, kFcePassiveMode, 1), FCE_OK);
        ASSERT_EQ(ftp.fceSetServerDir(0, QString()), FCE_OK);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(ftp.fceDelFile(0, QStringLiteral("k%1.dss").arg(i)), FCE_ERR_DELETE);
        FtpFileFacts facts;
        EXPECT_EQ(ftp.FileFacts(0, QStringLiteral("last.dss"), facts), FCE_OK);
        EXPECT_EQ(facts.size, std::optional<qint64>(1000));
        EXPECT_EQ(ftp.fceGetFile(0, QStringLiteral("last.dss")), FCE_OK);
        EXPECT_EQ(ReadAll(local.path() + QStringLiteral("/last.dss")), Pattern(1000));
        if (c.refused.isEmpty()) {
            EXPECT_EQ(ftp.fceDelFile(0, QStringLiteral("last.dss")), FCE_OK);
            EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/last.dss")));
        }
        // The server tells its commands in order: once the last one the
        // client had an answer to is told, so is every log-in before it.
        const int deletes = c.refused.isEmpty() ? 11 : 10;
        const auto told = [&] {
            const QStringList log = server.Log();
            return log.count(QStringLiteral("CMD DELE")) +
                           log.count(QStringLiteral("REFUSED DELE")) ==
                       deletes &&
                   log.contains(QStringLiteral("CMD RETR"));
        };
        EXPECT_TRUE(QTest::qWaitFor(told, 60000)) << server.Log().join(u',').toStdString();
        const QStringList log = server.Log();
        EXPECT_EQ(log.count(QStringLiteral("CMD PASS")), 1) << log.join(u',').toStdString();
    }
}

TEST_F(FtpSession, LocalFolderMissingOrUnwritable) {
    EXPECT_EQ(ftp_.fceSetLocalDir(0, Local(QStringLiteral("missing"))), FCE_ERR_LOCAL_DIR);
    EXPECT_EQ(ftp_.fceSetLocalDir(0, QString()), FCE_ERR_LOCAL_DIR);
    EXPECT_EQ(ftp_.fceSetLocalDir(0, local_.path()), FCE_OK);
    const QString locked = Local(QStringLiteral("locked"));
    QDir().mkpath(locked);
    UnwritableFolder unwritable(local_.path(), locked);
    if (unwritable.IsUnwritable()) {
        EXPECT_EQ(ftp_.fceSetLocalDir(0, locked), FCE_ERR_OPEN_FILE);
    }
}

TEST_F(FtpSession, NameListLengthMatchAndDelete) {
    Put(Root(QStringLiteral("inbox/b file.dss")), Pattern(1234));
    Put(Root(QStringLiteral("inbox/A.wav")), Pattern(10));
    Connect();
    QString list;
    ASSERT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("/empty")), FCE_OK);
    EXPECT_EQ(ftp_.fceGetList(0, 1, list), 0);
    EXPECT_TRUE(list.isEmpty());

    ASSERT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("/inbox")), FCE_OK);
    const int n = ftp_.fceGetList(0, 1, list);
    ASSERT_GT(n, 0);
    EXPECT_EQ(n, list.size());
    QStringList names = list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.wav"), QStringLiteral("b file.dss")}));
    EXPECT_TRUE(list.endsWith(QStringLiteral("\r\n")));

    QString match = QStringLiteral("old");
    EXPECT_GT(FtpClient::fceMatchFile(list, 0, match, QStringLiteral("b file.dss"), 1), 0);
    EXPECT_EQ(match, QStringLiteral("b file.dss"));
    EXPECT_EQ(FtpClient::fceMatchFile(list, 0, match, QStringLiteral("a.wav"), 1), 0);
    EXPECT_TRUE(match.isEmpty());
    EXPECT_GT(FtpClient::fceMatchFile(list, 0, match, QStringLiteral("a.wav"), 0), 0);
    EXPECT_EQ(match, QStringLiteral("A.wav"));
    EXPECT_EQ(FtpClient::fceMatchFile(list, 0, match, QStringLiteral("b file"), 1), 0);

    QString entry = QStringLiteral("b file.dss") + QChar(0) + QString(256, u' ');
    ASSERT_GT(ftp_.fceGetList(0, 2, entry), 0);
    EXPECT_EQ(FtpClient::fceFileLength(entry, 3, 7), 1234);
    entry = QStringLiteral("gone.dss");
    EXPECT_LT(ftp_.fceGetList(0, 2, entry), 1);

    EXPECT_EQ(ftp_.fceDelFile(0, QStringLiteral("b file.dss")), FCE_OK);
    EXPECT_FALSE(QFile::exists(Root(QStringLiteral("inbox/b file.dss"))));
    EXPECT_EQ(ftp_.fceDelFile(0, QStringLiteral("b file.dss")), FCE_ERR_DELETE);
    EXPECT_EQ(ftp_.fceDelFile(0, QStringLiteral("../A.wav")), FCE_ERR_BAD_NAME);
    EXPECT_TRUE(QFile::exists(Root(QStringLiteral("inbox/A.wav"))));
}

TEST_F(FtpSession, DownloadDrivenCallByCallInActiveAndPassiveMode) {
    const QByteArray data = Pattern(3 * 1024 * 1024 + 17);
    Put(Root(QStringLiteral("inbox/big.dss")), data);
    Connect();
    ASSERT_EQ(ftp_.fceSetLocalDir(0, local_.path()), FCE_OK);
    ASSERT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("/inbox")), FCE_OK);
    EXPECT_EQ(ftp_.fceSetMode(0, kFceBinaryMode), FCE_OK);
    EXPECT_EQ(ftp_.fceSetMode(0, 'X'), FCE_ERR_PARAM);
    for (const int passive : {1, 0}) {
        SCOPED_TRACE(passive);
        QFile::remove(Local(QStringLiteral("big.dss")));
        ASSERT_EQ(ftp_.fceSetInteger(0, kFcePassiveMode, passive), FCE_OK);
        EXPECT_EQ(ftp_.fceGetInteger(0, kFcePassiveMode), passive);
        ASSERT_EQ(ftp_.fceSetInteger(0, kFceAutoDriver, 0), FCE_OK);
        ASSERT_EQ(ftp_.fceGetFile(0, QStringLiteral("big.dss")), FCE_OK);
        // The channel refuses other requests while the file comes in.
        QString list;
        EXPECT_EQ(ftp_.fceGetList(0, 1, list), FCE_ERR_BUSY);
        qint64 bytes = -1;
        EXPECT_EQ(DriveToEnd(&bytes), 0);
        EXPECT_EQ(bytes, data.size());
        EXPECT_EQ(ftp_.fceSetInteger(0, kFceAutoDriver, 1), FCE_OK);
        QFile got(Local(QStringLiteral("big.dss")));
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_TRUE(got.readAll() == data);
    }
    // With the library driving itself the call returns with the file done.
    QFile::remove(Local(QStringLiteral("big.dss")));
    EXPECT_EQ(ftp_.fceGetFile(0, QStringLiteral("big.dss")), FCE_OK);
    EXPECT_EQ(ftp_.fceGetInteger(0, kFceBytesSoFar), data.size());
    EXPECT_EQ(ftp_.fceDriver(0), 0);
}

TEST_F(FtpSession, DownloadNeverReplacesALocalFileNorLeavesTheFolder) {
    Put(Root(QStringLiteral("inbox/a.dss")), "server");
    Put(Local(QStringLiteral("a.dss")), "mine");
    Connect();
    ASSERT_EQ(ftp_.fceSetLocalDir(0, local_.path()), FCE_OK);
    ASSERT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("inbox")), FCE_OK);
    EXPECT_EQ(ftp_.fceGetFile(0, QStringLiteral("a.dss")), FCE_ERR_OPEN_FILE);
    QFile mine(Local(QStringLiteral("a.dss")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    for (const char* name : {"../a.dss", "x/a.dss", "..", ""})
        EXPECT_EQ(ftp_.fceGetFile(0, QString::fromLatin1(name)), FCE_ERR_BAD_NAME) << name;
    EXPECT_EQ(ftp_.fceGetFile(0, QStringLiteral("gone.dss")), FCE_ERR_NOT_FOUND);
    // A local name of its own is plain names joined by "/" (a sub-folder).
    for (const char* name : {"../b.dss", "x/../b.dss", "x//b.dss", "..", "/b.dss"})
        EXPECT_EQ(ftp_.fceGetFile(0, QStringLiteral("a.dss"), QString::fromLatin1(name)),
                  FCE_ERR_BAD_NAME)
            << name;
    EXPECT_EQ(ftp_.fceGetFile(0, QStringLiteral("a.dss"), QStringLiteral("x/b.dss")),
              FCE_ERR_OPEN_FILE);
    ASSERT_TRUE(QDir(local_.path()).mkpath(QStringLiteral(".x")));
    EXPECT_EQ(ftp_.fceGetFile(0, QStringLiteral("a.dss"), QStringLiteral(".x/a.dss.part")), FCE_OK);
    QFile staged(Local(QStringLiteral(".x/a.dss.part")));
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    EXPECT_EQ(staged.readAll(), QByteArray("server"));
}

TEST_F(FtpSession, ErrorTexts) {
    QString text = QStringLiteral("left over");
    EXPECT_EQ(ftp_.fceErrorText(0, FCE_ERR_OPEN_FILE, text), 17);
    EXPECT_EQ(text, QStringLiteral("Cannot open file."));
    const int codes[] = {
        FCE_ERR_INIT,      FCE_ERR_CHANNELS,      FCE_ERR_NOT_ATTACHED, FCE_ERR_ATTACHED,
        FCE_ERR_CHANNEL,   FCE_ERR_NOT_CONNECTED, FCE_ERR_BAD_HOST,     FCE_ERR_NETWORK,
        FCE_ERR_CONNECT,   FCE_ERR_LOGIN,         FCE_ERR_LOCAL_DIR,    FCE_ERR_SERVER_DIR,
        FCE_ERR_OPEN_FILE, FCE_ERR_BAD_NAME,      FCE_ERR_BUSY,         FCE_ERR_NOT_FOUND,
        FCE_ERR_TIMEOUT,   FCE_NO_FILES,          FCE_ERR_LOST,         FCE_ERR_WRITE,
        FCE_ERR_DELETE,    FCE_ERR_PARAM,         FCE_ERR_PASV,         FCE_ERR_SERVER};
    QStringList seen;
    for (const int code : codes) {
        const int n = ftp_.fceErrorText(0, code, text);
        EXPECT_GT(n, 0) << code;
        EXPECT_EQ(n, text.size());
        EXPECT_FALSE(seen.contains(text)) << text.toStdString();
        seen << text;
    }
    // The texts the status box rewords begin as it expects.
    ftp_.fceErrorText(0, FCE_ERR_PASV, text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot find PASV port")));
    ftp_.fceErrorText(0, FCE_ERR_NETWORK, text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot reach network")));
    for (const int unknown : {0, 5, -99})
        EXPECT_EQ(ftp_.fceErrorText(0, unknown, text), 0) << unknown;
    EXPECT_EQ(ftp_.fceErrorText(3, FCE_ERR_LOGIN, text), FCE_ERR_CHANNEL);
}

TEST_F(FtpSession, CallsOnAChannelNotConnected) {
    QString buffer;
    EXPECT_EQ(ftp_.fceSetServerDir(0, QStringLiteral("/")), FCE_ERR_NOT_CONNECTED);
    EXPECT_EQ(ftp_.fceGetList(0, 1, buffer), FCE_ERR_NOT_CONNECTED);
    EXPECT_EQ(ftp_.fceGetFile(0, QStringLiteral("a")), FCE_ERR_NOT_CONNECTED);
    EXPECT_EQ(ftp_.fceDelFile(0, QStringLiteral("a")), FCE_ERR_NOT_CONNECTED);
    EXPECT_EQ(ftp_.fceDriver(0), 0);
    EXPECT_EQ(ftp_.fceSetInteger(0, 99, 1), FCE_ERR_PARAM);
    EXPECT_EQ(ftp_.fceGetInteger(1, kFceBytesSoFar), FCE_ERR_CHANNEL);
}

TEST(FtpClientSessionsTest, ClosedConnectionIsGoneAtTheServer) {
    QTemporaryDir root;
    FtpServer server(root.path());
    ASSERT_TRUE(server.IsRunning());
    FtpClient ftp;
    ASSERT_EQ(ftp.fceAttach(1), FCE_OK);
    ASSERT_EQ(ftp.fceConnect(0, server.Host(), server.Settings().user, server.Settings().password),
              FCE_OK);
    ASSERT_EQ(ftp.fceClose(0), FCE_OK);
    // The channel is usable again after a close, and a release ends all.
    ASSERT_EQ(ftp.fceConnect(0, server.Host(), server.Settings().user, server.Settings().password),
              FCE_OK);
    EXPECT_EQ(ftp.fceRelease(), FCE_OK);
    EXPECT_EQ(ftp.fceConnect(0, server.Host(), QString(), QString()), FCE_ERR_NOT_ATTACHED);
}

// Names that would leave the folder or hold a control character are not
// listed, and counted as refused ("." and ".." are no names); so are they
// where another name is not ASCII.
TEST(FtpCraftedListingTest, LineEndsAndNamesThatLeaveTheFolder) {
    struct Case {
        QByteArray served;
        QString listed;
        int refused;
    } cases[] = {
        {"a.dss\nb.dss\n", QStringLiteral("a.dss\r\nb.dss\r\n"), 0},
        {"a.dss\r\nb.dss", QStringLiteral("a.dss\r\nb.dss\r\n"), 0},
        {"../up.dss\r\na/b.dss\r\nok.dss\r\n..\r\n.\r\nback\\slash\r\n\r\n",
         QStringLiteral("ok.dss\r\n"), 3},
        {"tab\tname.dss\r\nok.dss\r\nbell\x07.dss\r\n", QStringLiteral("ok.dss\r\n"), 2},
        {"caf\xc3\xa9.dss\r\nback\\slash\r\nbell\x07.dss\r\nc1\xc2\x85.dss\r\n..\r\n",
         QStringLiteral("caf\u00e9.dss\r\n"), 3},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        FtpServer::Options options;
        options.listing = c.served;
        FtpServer server(root.path(), options);
        FtpClient ftp;
        ASSERT_NO_FATAL_FAILURE(LogIn(ftp, server));
        QString list;
        EXPECT_EQ(ftp.fceGetList(0, 1, list), c.listed.size());
        EXPECT_EQ(list, c.listed);
        EXPECT_EQ(ftp.RefusedNames(0), c.refused) << c.served.constData();
    }
}

TEST(FtpCraftedListingTest, TenThousandNamesAreListedWhole) {
    QByteArray served;
    QString expected;
    for (int i = 0; i < 10000; ++i) {
        const QByteArray name = "dictation_number_" + QByteArray::number(i) + ".dss";
        served += name + "\r\n";
        expected += QString::fromLatin1(name) + QStringLiteral("\r\n");
    }
    ASSERT_GT(expected.size(), 65000);
    QTemporaryDir root;
    FtpServer::Options options;
    options.listing = served;
    FtpServer server(root.path(), options);
    FtpClient ftp;
    ASSERT_NO_FATAL_FAILURE(LogIn(ftp, server));
    QString list;
    EXPECT_EQ(ftp.fceGetList(0, 1, list), expected.size());
    EXPECT_EQ(list, expected);
    QString match;
    EXPECT_EQ(
        FtpClient::fceMatchFile(list, 0, match, QStringLiteral("dictation_number_9999.dss"), 1),
        10000);
}

// A file of a folder under a name of raw bytes, UTF-8 or not.
void PutRaw(const QString& folder, const QByteArray& name, const QByteArray& data) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name.toStdString();
    EXPECT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::close(fd);
}

bool ExistsRaw(const QString& folder, const QByteArray& name) {
    struct stat st;
    return ::lstat((QFile::encodeName(folder) + '/' + name).constData(), &st) == 0;
}

TEST(FtpServerNamesTest, EachListedNameIsAskedForInTheBytesTheServerSent) {
    const QByteArray longName = QByteArray(10000, 'd') + ".wav";
    const QString longShown = QString(235, u'd') + QStringLiteral("~.wav");
    struct Case {
        QByteArray served;
        QByteArray onDisk; // when the disk cannot hold the served name
        QString listed;
    } cases[] = {
        {"caf\xc3\xa9.wav", {}, QStringLiteral("caf\u00e9.wav")},
        // The same text in another encoding is another file.
        {"caf\xe9.wav", {}, QStringLiteral("caf\u00e9_1.wav")},
        {"\x93memo\x94 \x85.wav", {}, QStringLiteral("\u201cmemo\u201d \u2026.wav")},
        {"odd\x81.wav", {}, QStringLiteral("odd\ufffd.wav")},
        {"  lead.wav", {}, QStringLiteral("  lead.wav")},
        {"trail.wav  ", {}, QStringLiteral("trail.wav  ")},
        {longName, "long.wav", longShown},
        {QByteArray(10000, 'd') + "X.wav", "long2.wav", QString(235, u'd') + "~_1.wav"},
    };
    // Never listed, never asked for: names that hide what they are.
    const QByteArray refused[] = {"rtl\xe2\x80\xaevaw.exe", "next\xc2\x85line.wav",
                                  "iso\xe2\x81\xa6x.wav", "a.wav\rb.wav"};
    QTemporaryDir root, local;
    FtpServer::Options options;
    options.rawNames = true;
    QStringList expected;
    int i = 0;
    for (const Case& c : cases) {
        PutRaw(root.path(), c.onDisk.isEmpty() ? c.served : c.onDisk,
               "content " + QByteArray::number(++i));
        if (!c.onDisk.isEmpty()) options.aliases.emplace_back(c.served, c.onDisk);
        expected << c.listed;
    }
    for (const QByteArray& name : refused)
        PutRaw(root.path(), name, "hidden");
    FtpServer server(root.path(), options);
    FtpClient ftp;
    ASSERT_NO_FATAL_FAILURE(LogIn(ftp, server));
    ASSERT_EQ(ftp.fceSetLocalDir(0, local.path()), FCE_OK);
    QString list;
    ASSERT_GT(ftp.fceGetList(0, 1, list), 0);
    QStringList listed = list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed.join(u'|').toStdString(), expected.join(u'|').toStdString());

    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.toStdString());
        const QByteArray data = "content " + QByteArray::number(++i);
        QString entry = c.listed + QChar(0) + QString(256, u' ');
        ASSERT_GT(ftp.fceGetList(0, 2, entry), 0);
        EXPECT_EQ(FtpClient::fceFileLength(entry, 3, 7), data.size());
        ASSERT_EQ(ftp.fceGetFile(0, c.listed), FCE_OK);
        QFile got(local.path() + u'/' + c.listed);
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), data);
        EXPECT_EQ(ftp.fceDelFile(0, c.listed), FCE_OK);
        EXPECT_FALSE(ExistsRaw(root.path(), c.onDisk.isEmpty() ? c.served : c.onDisk));
    }
    for (const QByteArray& name : refused)
        EXPECT_TRUE(ExistsRaw(root.path(), name)) << name.toStdString();
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(),
              int(std::size(cases)));
}

// A test program that dies leaves no server behind: the server's input
// closes with the program, and the server ends with it.
TEST(FtpTestServerTest, EndsWhenTheProgramThatStartedItIsGone) {
    QTemporaryDir root;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELMORA_SOURCE_DIR "/tests/support/ftp_server.py"),
                  QStringLiteral("--root"), root.path(), QStringLiteral("--user"),
                  QStringLiteral("clerk"), QStringLiteral("--password"), QStringLiteral("pass")});
    ASSERT_TRUE(server.waitForStarted(10000));
    while (server.state() == QProcess::Running && !server.canReadLine())
        server.waitForReadyRead(200);
    ASSERT_TRUE(server.readLine().startsWith("PORT "));
    server.closeWriteChannel();
    EXPECT_TRUE(server.waitForFinished(30000)) << "the server outlived its program";
}

TEST(FtpServerKilledTest, TransferFailsWhenTheServerDiesMidway) {
    QTemporaryDir root, local;
    Put(root.path() + QStringLiteral("/slow.dss"), Pattern(2 * 1024 * 1024));
    FtpServer::Options options;
    options.rate = 64 * 1024;
    FtpServer server(root.path(), options);
    FtpClient ftp;
    ASSERT_NO_FATAL_FAILURE(LogIn(ftp, server));
    ASSERT_EQ(ftp.fceSetLocalDir(0, local.path()), FCE_OK);
    ASSERT_EQ(ftp.fceSetInteger(0, kFceAutoDriver, 0), FCE_OK);
    ASSERT_EQ(ftp.fceGetFile(0, QStringLiteral("slow.dss")), FCE_OK);
    int result = 1;
    while (result > 0 && ftp.fceGetInteger(0, kFceBytesSoFar) == 0) {
        result = ftp.fceDriver(0);
        QThread::msleep(5);
    }
    ASSERT_GT(result, 0);
    server.Kill();
    for (int steps = 0; result > 0 && steps < 100000; ++steps) {
        result = ftp.fceDriver(0);
        QThread::msleep(1);
    }
    EXPECT_EQ(result, FCE_ERR_LOST);
    EXPECT_LT(ftp.fceGetInteger(0, kFceBytesSoFar), 2 * 1024 * 1024);
    // The failure stays the driver's answer, and the channel can be closed.
    EXPECT_EQ(ftp.fceDriver(0), FCE_ERR_LOST);
    EXPECT_EQ(ftp.fceClose(0), FCE_OK);
}

// A download of a server whose SIZE answer is short or refused, or that goes
// silent: what libcurl reports at its end, and how much arrived.
struct HostileDownload {
    FtpServer::Options options;
    QTemporaryDir root, local;
    std::unique_ptr<FtpServer> server;
    FtpClient ftp;

    explicit HostileDownload(FtpServer::Options o,
                             std::chrono::seconds stall = FtpClient::kStallLimit)
        : options(std::move(o)), ftp(stall) {}
    // Starts the download of `name` holding `data`, driven by fceDriver.
    bool Start(const QString& name, const QByteArray& data) {
        Put(root.path() + u'/' + name, data);
        server = std::make_unique<FtpServer>(root.path(), options);
        return server->IsRunning() && ftp.fceAttach(1) == FCE_OK &&
               ftp.fceConnect(0, server->Host(), options.user, options.password) == FCE_OK &&
               ftp.fceSetLocalDir(0, local.path()) == FCE_OK &&
               ftp.fceSetInteger(0, kFcePassiveMode, 1) == FCE_OK &&
               ftp.fceSetInteger(0, kFceAutoDriver, 0) == FCE_OK &&
               ftp.fceGetFile(0, name) == FCE_OK;
    }
    // The driver's answer once it is no longer busy, asked every 10 ms for
    // at most two minutes (a hang fails the test, not the run).
    int Finish() {
        QElapsedTimer t;
        t.start();
        int result = 1;
        while ((result = ftp.fceDriver(0)) > 0 && t.elapsed() < 120000)
            QThread::msleep(10);
        return result;
    }
    QByteArray Local(const QString& name) const {
        QFile f(local.path() + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST(FtpHostileServerTest, ASizeAnswerThatIsShortOrRefusedNeitherCutsNorEndsTheDownload) {
    const QByteArray data = Pattern(1024 * 1024);
    for (const char* reply : {"213 10", "550 SIZE not allowed."}) {
        SCOPED_TRACE(reply);
        FtpServer::Options options;
        options.sizeReply = QString::fromLatin1(reply);
        HostileDownload d(options);
        ASSERT_TRUE(d.Start(QStringLiteral("a.dss"), data));
        EXPECT_EQ(d.Finish(), 0);
        EXPECT_EQ(d.ftp.fceGetInteger(0, kFceBytesSoFar), data.size());
        EXPECT_TRUE(d.Local(QStringLiteral("a.dss")) == data);
        // The size request itself answers as the server did; the session
        // goes on.
        QString entry = QStringLiteral("a.dss");
        const int listed = d.ftp.fceGetList(0, 2, entry);
        if (QByteArray(reply).startsWith("213")) {
            EXPECT_GT(listed, 0);
            EXPECT_EQ(FtpClient::fceFileLength(entry, 3, 7), 10);
        } else {
            EXPECT_LT(listed, 1);
        }
        QString list;
        EXPECT_GT(d.ftp.fceGetList(0, 1, list), 0);
    }
}

TEST(FtpHostileServerTest, AServerThatGoesSilentFailsTheTransferAsATimeout) {
    FtpServer::Options options;
    options.stallAfter = 64 * 1024;
    HostileDownload d(options, std::chrono::seconds(2));
    ASSERT_TRUE(d.Start(QStringLiteral("a.dss"), Pattern(1024 * 1024)));
    EXPECT_EQ(d.Finish(), FCE_ERR_TIMEOUT);
    EXPECT_EQ(d.ftp.fceGetInteger(0, kFceBytesSoFar), 64 * 1024);
    EXPECT_EQ(d.ftp.fceDriver(0), FCE_ERR_TIMEOUT);
    EXPECT_EQ(d.ftp.fceClose(0), FCE_OK);
}

TEST(FtpTransferThreadTest, TheBytesMoveWithoutTheDriverBeingCalled) {
    const QByteArray data = Pattern(4 * 1024 * 1024 + 5);
    HostileDownload d{FtpServer::Options()};
    ASSERT_TRUE(d.Start(QStringLiteral("a.dss"), data));
    // Nothing calls the driver: the count still reaches the whole file.
    QElapsedTimer t;
    t.start();
    while (d.ftp.fceGetInteger(0, kFceBytesSoFar) < data.size() && t.elapsed() < 60000)
        QThread::msleep(10);
    EXPECT_EQ(d.ftp.fceGetInteger(0, kFceBytesSoFar), data.size());
    EXPECT_EQ(d.Finish(), 0);
    EXPECT_TRUE(d.Local(QStringLiteral("a.dss")) == data);
}

// A slow download ended from the interface thread in each way it can end
// there: a halt, a close, a release, and the client destroyed.
TEST(FtpTransferThreadTest, AHaltCloseReleaseOrDestructionEndsTheRunningTransfer) {
    enum class End { Halt, Close, Release, Destroy };
    for (const End end : {End::Halt, End::Close, End::Release, End::Destroy}) {
        SCOPED_TRACE(int(end));
        FtpServer::Options options;
        options.rate = 64 * 1024;
        auto d = std::make_unique<HostileDownload>(options);
        ASSERT_TRUE(d->Start(QStringLiteral("slow.dss"), Pattern(4 * 1024 * 1024)));
        QElapsedTimer t;
        t.start();
        while (d->ftp.fceGetInteger(0, kFceBytesSoFar) == 0 && t.elapsed() < 30000)
            QThread::msleep(5);
        ASSERT_GT(d->ftp.fceGetInteger(0, kFceBytesSoFar), 0);
        const QString local = d->local.path() + QStringLiteral("/slow.dss");
        switch (end) {
        case End::Halt:
            EXPECT_EQ(d->ftp.AbortTransfer(0), FCE_OK);
            EXPECT_EQ(d->ftp.fceDriver(0), FCE_ERR_HALTED);
            // The connection serves the next request.
            {
                QString list;
                EXPECT_GT(d->ftp.fceGetList(0, 1, list), 0);
            }
            break;
        case End::Close:
            EXPECT_EQ(d->ftp.fceClose(0), FCE_OK);
            // Never taken for a finished file.
            EXPECT_EQ(d->ftp.fceDriver(0), FCE_ERR_HALTED);
            break;
        case End::Release:
            EXPECT_EQ(d->ftp.fceRelease(), FCE_OK);
            break;
        case End::Destroy:
            // Destroyed with the worker running: it is stopped and joined.
            d.reset();
            continue;
        }
        // Nothing writes the file any more.
        const qint64 size = QFileInfo(local).size();
        QThread::msleep(300);
        EXPECT_EQ(QFileInfo(local).size(), size);
        EXPECT_LT(size, 4 * 1024 * 1024);
    }
}

// The listing gives each file's size and time where the server can: MLSD,
// else NLST's names with LIST's facts, else (NLST refused without a folder
// named, as Twisted's server does) LIST's files alone; a folder is not listed
// as a file where the listing tells them apart. A file's size entry is then
// the listing's, without a SIZE; a later look at the file gives its listing
// time in the same kind, so that the two can be held against each other. A
// refusal of NLST is not asked again in the session.
TEST(FtpListingFactsTest, TheListingGivesSizesAndTimesAndLeavesFoldersOut) {
    struct Case {
        const char* what;
        QStringList refused;
        QString sizeReply;
        QStringList names;
        const char* timeKind; // of the listing's time; empty: none
        bool bareNlstRefused = false;
    } cases[] = {
        {"MLSD", {}, QString(), {"a.wav", "b file.wav"}, "modify="},
        {"NLST and LIST", {"MLSD"}, QString(), {"a.wav", "b file.wav"}, "list="},
        {"NLST and LIST, SIZE refused",
         {"MLSD"},
         QStringLiteral("550 SIZE not allowed."),
         {"a.wav", "b file.wav"},
         "list="},
        {"names only", {"MLSD", "LIST"}, QString(), {"a.wav", "b file.wav", "sub"}, ""},
        {"LIST alone, a bare NLST refused", {}, QString(), {"a.wav", "b file.wav"}, "list=", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root, local;
        Put(root.path() + QStringLiteral("/inbox/a.wav"), Pattern(1000));
        Put(root.path() + QStringLiteral("/inbox/b file.wav"), Pattern(2000));
        QDir(root.path()).mkpath(QStringLiteral("inbox/sub"));
        FtpServer::Options options;
        options.refused = c.refused;
        options.sizeReply = c.sizeReply;
        options.logCommands = true;
        options.bareNlstRefused = c.bareNlstRefused;
        FtpServer server(root.path(), options);
        FtpClient ftp;
        LogIn(ftp, server);
        ASSERT_EQ(ftp.fceSetInteger(0, kFcePassiveMode, 1), FCE_OK);
        ASSERT_EQ(ftp.fceSetServerDir(0, QStringLiteral("inbox")), FCE_OK);
        for (int listing = 1; listing <= 2; ++listing) {
            QString list;
            ASSERT_GT(ftp.fceGetList(0, 1, list), 0);
            QStringList names = list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            names.sort();
            EXPECT_EQ(names, c.names);
        }
        EXPECT_EQ(server.Log().count(QStringLiteral("REFUSED NLST")), c.bareNlstRefused ? 1 : 0);

        FtpFileFacts listed;
        const bool withFacts = *c.timeKind != 0;
        EXPECT_EQ(ftp.ListedFacts(0, QStringLiteral("a.wav"), listed),
                  withFacts ? FCE_OK : FCE_ERR_NOT_FOUND);
        QString entry = QStringLiteral("b file.wav");
        ASSERT_GT(ftp.fceGetList(0, 2, entry), 0);
        EXPECT_EQ(FtpClient::fceFileLength(entry, 3, 7), 2000);
        // The listing's size is the entry: no SIZE asked.
        EXPECT_EQ(server.Log().contains(QStringLiteral("CMD SIZE")), !withFacts);
        if (!withFacts) continue;
        EXPECT_EQ(listed.size, std::optional<qint64>(1000));
        EXPECT_TRUE(listed.listed.startsWith(QLatin1String(c.timeKind)))
            << listed.listed.toStdString();
        FtpFileFacts looked;
        ASSERT_EQ(ftp.FileFacts(0, QStringLiteral("a.wav"), looked, listed.listed), FCE_OK);
        EXPECT_EQ(looked.size, std::optional<qint64>(1000));
        EXPECT_EQ(looked.listed, listed.listed);
    }
}

// Where the listing is NLST's names with LIST's facts, a link is left out
// whatever its LIST line shows after the name (" -> " and its target), a
// name that itself holds " -> " included; a file stays listed, and keeps its
// facts, where a link whose line may stand for its name is listed after it
// ("a.wav -> z -> b -> c.wav" comes after "a.wav" in the sorted listing).
TEST(FtpListingFactsTest, LinksAreLeftOutWhateverTheirLineShowsAfterTheName) {
    QTemporaryDir root;
    Put(root.path() + QStringLiteral("/inbox/a.wav"), Pattern(1000));
    Put(root.path() + QStringLiteral("/inbox/b -> c.wav"), Pattern(2000));
    ASSERT_TRUE(QFile::link(QStringLiteral("a.wav"), root.path() + QStringLiteral("/inbox/l.wav")));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("a.wav"), root.path() + QStringLiteral("/inbox/x -> y.wav")));
    ASSERT_TRUE(QFile::link(QStringLiteral("b -> c.wav"),
                            root.path() + QStringLiteral("/inbox/a.wav -> z")));
    FtpServer::Options options;
    options.refused = {QStringLiteral("MLSD")};
    FtpServer server(root.path(), options);
    FtpClient ftp;
    LogIn(ftp, server);
    ASSERT_EQ(ftp.fceSetInteger(0, kFcePassiveMode, 1), FCE_OK);
    ASSERT_EQ(ftp.fceSetServerDir(0, QStringLiteral("inbox")), FCE_OK);
    QString list;
    ASSERT_GT(ftp.fceGetList(0, 1, list), 0);
    QStringList names = list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.wav", "b -> c.wav"}));
    FtpFileFacts facts;
    EXPECT_EQ(ftp.ListedFacts(0, QStringLiteral("l.wav"), facts), FCE_ERR_NOT_FOUND);
    ASSERT_EQ(ftp.ListedFacts(0, QStringLiteral("a.wav"), facts), FCE_OK);
    EXPECT_EQ(facts.size, std::optional<qint64>(1000));
    EXPECT_TRUE(facts.listed.startsWith(QLatin1String("list="))) << facts.listed.toStdString();
}

} // namespace
} // namespace velmora::test
