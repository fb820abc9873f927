// The waits of the FTP client's requests against the real test server:
// every wait bounded and ended at once when asked, and a connection the
// server closed opened again once, a wait keeping it alive meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/ftp/ftp_client.h"
#include "platform/ftp/ftp_client_fixture.h"
#include "support/ftp_server.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// Every request that waits for the server, held by it: the wait ends within
// the stall limit as a timeout, or at once when the interface asks (the
// abort, a close, a release) while it waits; an ended wait leaves no
// connection that anything could go on with.
TEST(FtpWaitTest, EveryWaitIsBoundedAndEndsAtOnceWhenAsked) {
    struct Request {
        const char* verb; // the command the server holds
        std::function<int(FtpClient&, const QString& host, const QString& local)> call;
        // What the call answers when nothing is asked meanwhile.
        int unasked = FCE_ERR_TIMEOUT;
        QStringList refused; // commands the server refuses
    };
    const auto logIn = [](FtpClient& ftp, const QString& host) {
        const FtpServer::Options o;
        return ftp.fceConnect(0, host, o.user, o.password);
    };
    const auto ready = [&](FtpClient& ftp, const QString& host, const QString& local) {
        return logIn(ftp, host) == FCE_OK && ftp.fceSetLocalDir(0, local) == FCE_OK &&
               ftp.fceSetInteger(0, kFcePassiveMode, 1) == FCE_OK;
    };
    constexpr const char* kPause = "PAUSE";
    bool pausing = false;
    const Request requests[] = {
        {"PASS",
         [&](FtpClient& ftp, const QString& host, const QString&) { return logIn(ftp, host); }},
        {"CWD",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             return ready(ftp, host, local) ? ftp.fceSetServerDir(0, QStringLiteral("inbox"))
                                            : FCE_ERR_INIT;
         }},
        {"MLSD",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             QString list;
             return ready(ftp, host, local) ? ftp.fceGetList(0, 1, list) : FCE_ERR_INIT;
         }},
        // A server without MLSD: the names, then LIST for their facts.
        {"NLST",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             QString list;
             return ready(ftp, host, local) ? ftp.fceGetList(0, 1, list) : FCE_ERR_INIT;
         },
         FCE_ERR_TIMEOUT,
         {"MLSD"}},
        // The names come without their facts when LIST is not answered.
        {"LIST",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             QString list;
             if (!ready(ftp, host, local)) return int(FCE_ERR_INIT);
             const int listed = ftp.fceGetList(0, 1, list);
             return listed > 0 ? int(FCE_OK) : listed;
         },
         FCE_OK,
         {"MLSD"}},
        // The time of the file's listing line, where MDTM gives none.
        {"MLST",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             FtpFileFacts facts;
             return ready(ftp, host, local) ? ftp.FileFacts(0, QStringLiteral("a.dss"), facts)
                                            : FCE_ERR_INIT;
         },
         FCE_ERR_TIMEOUT,
         {"MDTM"}},
        {"SIZE",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             QString entry = QStringLiteral("a.dss");
             return ready(ftp, host, local) ? ftp.fceGetList(0, 2, entry) : FCE_ERR_INIT;
         }},
        // A download the server never opened is told as that.
        {"RETR",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             return ready(ftp, host, local) ? ftp.fceGetFile(0, QStringLiteral("a.dss"))
                                            : FCE_ERR_INIT;
         },
         FCE_ERR_NOT_STARTED},
        {"DELE",
         [&](FtpClient& ftp, const QString& host, const QString& local) {
             return ready(ftp, host, local) ? ftp.fceDelFile(0, QStringLiteral("a.dss"))
                                            : FCE_ERR_INIT;
         }},
        // The library's own pause (the settle gap between two looks), long:
        // nothing is held at the server, and an ended pause shows against
        // the bound below.
        {kPause,
         [&](FtpClient& ftp, const QString& host, const QString& local) -> int {
             if (!ready(ftp, host, local)) return FCE_ERR_INIT;
             pausing = true;
             return ftp.Pause(0, std::chrono::seconds(30));
         }},
    };
    // Nested: a second request on the channel while the first waits is
    // refused, and the first is then ended.
    enum class Ask { Nothing, Abort, Close, Release, Nested };
    for (const Request& r : requests) {
        for (const Ask ask : {Ask::Nothing, Ask::Abort, Ask::Close, Ask::Release, Ask::Nested}) {
            // Unasked, a pause just runs its length.
            if (std::string(r.verb) == kPause && ask == Ask::Nothing) continue;
            SCOPED_TRACE(std::string(r.verb) + " " + std::to_string(int(ask)));
            pausing = false;
            QTemporaryDir root, local;
            Put(root.path() + QStringLiteral("/a.dss"), Pattern(1000));
            QDir(root.path()).mkpath(QStringLiteral("inbox"));
            FtpServer::Options options;
            options.holds.push_back({QString::fromLatin1(r.verb), 1, -1});
            options.refused = r.refused;
            FtpServer server(root.path(), options);
            ASSERT_TRUE(server.IsRunning());
            // Waited for unasked: a limit of 1 s; asked: the program's own
            // limit, well past what an ended wait may take.
            FtpClient ftp(ask == Ask::Nothing ? std::chrono::seconds(1) : FtpClient::kStallLimit);
            ASSERT_EQ(ftp.fceAttach(1), FCE_OK);
            ftp.fceSetInteger(0, kFceAutoDriver, 1);
            bool asked = false, waitingThen = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                const bool held = std::string(r.verb) == kPause
                                      ? pausing
                                      : server.Log().contains(QStringLiteral("HOLD ") + r.verb);
                if (asked || !held) return;
                asked = true;
                waitingThen = ftp.IsWaiting(0);
                switch (ask) {
                case Ask::Nothing:
                    break;
                case Ask::Abort:
                    EXPECT_EQ(ftp.AbortWait(0), FCE_OK);
                    break;
                case Ask::Close:
                    EXPECT_EQ(ftp.fceClose(0), FCE_OK);
                    break;
                case Ask::Release:
                    EXPECT_EQ(ftp.fceRelease(), FCE_OK);
                    break;
                case Ask::Nested: {
                    QString entry = QStringLiteral("a.dss");
                    FtpFileFacts facts;
                    // Still logging in, the channel is not connected yet.
                    const int refusal =
                        std::string(r.verb) == "PASS" ? FCE_ERR_NOT_CONNECTED : FCE_ERR_BUSY;
                    EXPECT_EQ(ftp.fceGetList(0, 2, entry), refusal);
                    EXPECT_EQ(ftp.FileFacts(0, QStringLiteral("a.dss"), facts), refusal);
                    EXPECT_EQ(ftp.AbortWait(0), FCE_OK);
                    break;
                }
                }
            });
            poll.start(10);
            QElapsedTimer t;
            t.start();
            const int result = r.call(ftp, server.Host(), local.path());
            const qint64 ms = t.elapsed();
            poll.stop();
            ASSERT_TRUE(asked) << "the server never held " << r.verb;
            EXPECT_TRUE(waitingThen);
            EXPECT_LT(ms, 20000);
            EXPECT_EQ(result, ask == Ask::Nothing ? r.unasked : FCE_ERR_HALTED);
            if (ask == Ask::Release) {
                EXPECT_FALSE(ftp.IsAttached());
                QString list;
                EXPECT_EQ(ftp.fceGetList(0, 1, list), FCE_ERR_NOT_ATTACHED);
                EXPECT_EQ(ftp.fceAttach(1), FCE_OK);
            } else if (ask != Ask::Nothing) {
                // Nothing more is asked on the connection: it is gone.
                const int logIns = int(server.Log().count(QStringLiteral("CMD PASS")));
                QString list;
                EXPECT_EQ(ftp.fceGetList(0, 1, list), FCE_ERR_NOT_CONNECTED);
                EXPECT_EQ(ftp.fceDelFile(0, QStringLiteral("a.dss")), FCE_ERR_NOT_CONNECTED);
                EXPECT_EQ(ftp.fceGetFile(0, QStringLiteral("a.dss"), QStringLiteral("b.dss")),
                          FCE_ERR_NOT_CONNECTED);
                QThread::msleep(100);
                QCoreApplication::processEvents();
                EXPECT_EQ(server.Log().count(QStringLiteral("CMD PASS")), logIns);
            }
            EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/a.dss")) ||
                        std::string(r.verb) == "DELE");
        }
    }
}

// A connection the server closes (its idle limit, a 421 in place of an
// answer) is opened again by the next request, with the session's log-in and
// folder: a look, a listing, a size or a download is asked once more there,
// and told as closed only when that fails too; a download only while none of
// its bytes was written. A DELE after such a close deletes the file of the
// session's folder, never one of the log-in folder. A wait keeps the
// connection from the idle limit with NOOP; a NOOP refused or met by a close
// ends that for the wait (never the wait itself), so the next request logs in
// again at most once, and a later wait keeps the new connection alive.
TEST(FtpClosedConnectionTest, AClosedConnectionIsOpenedAgainOnceAndAWaitKeepsItAlive) {
    enum class Ask { Facts, Listing, Size, Delete, Pause, Download };
    struct Case {
        const char* what;
        double idleLimit;                              // seconds; 0: none
        std::vector<FtpServer::Options::Close> closes; // 421 in place of these answers
        Ask ask;
        int result;
        int logIns;            // in all, the first included
        QStringList refused{}; // commands the server refuses
        qint64 dropAfter = -1; // a download's bytes before the server goes
        int noops = -1;        // NOOPs the waits send; below 0: two or more
        int waits = 1;         // on one session, each with a look after it
    } cases[] = {
        {"a look after the idle limit", 1, {}, Ask::Facts, FCE_OK, 2},
        {"a look answered 421", 0, {{"SIZE", 1}}, Ask::Facts, FCE_OK, 2},
        {"a look answered 421 twice", 0, {{"SIZE", 1}, {"SIZE", 2}}, Ask::Facts, FCE_ERR_CLOSED, 2},
        {"a listing after the idle limit", 1, {}, Ask::Listing, FCE_OK, 2},
        {"a size answered 421", 0, {{"SIZE", 1}}, Ask::Size, FCE_OK, 2},
        {"a delete after the idle limit", 1, {}, Ask::Delete, FCE_OK, 2},
        {"a wait longer than the idle limit", 1, {}, Ask::Pause, FCE_OK, 1},
        {"a wait whose NOOP is refused", 1, {}, Ask::Pause, FCE_OK, 2, {"NOOP"}, -1, 1},
        {"a wait whose NOOP meets a close", 0, {{"NOOP", 1}}, Ask::Pause, FCE_OK, 2, {}, -1, 1},
        {"a wait after one whose NOOP was refused",
         1,
         {},
         Ask::Pause,
         FCE_OK,
         2,
         {"NOOP@1"},
         -1,
         -1,
         2},
        {"a download after the idle limit", 1, {}, Ask::Download, FCE_OK, 2},
        {"a download answered 421", 0, {{"RETR", 1}}, Ask::Download, FCE_OK, 2},
        {"a download answered 421 twice",
         0,
         {{"RETR", 1}, {"RETR", 2}},
         Ask::Download,
         FCE_ERR_CLOSED,
         2},
        {"a download cut off after its first bytes",
         0,
         {},
         Ask::Download,
         FCE_ERR_LOST,
         1,
         {},
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root, local;
        const QByteArray data = Pattern(1000);
        Put(root.path() + QStringLiteral("/inbox/a.dss"), data);
        // The same name in the log-in folder: another file.
        Put(root.path() + QStringLiteral("/a.dss"), Pattern(2000));
        FtpServer::Options options;
        options.idleTimeout = c.idleLimit;
        options.closes = c.closes;
        options.refused = c.refused;
        options.dropAfter = c.dropAfter;
        options.logCommands = true;
        FtpServer server(root.path(), options);
        FtpClient ftp(FtpClient::kStallLimit, std::chrono::milliseconds(300));
        LogIn(ftp, server);
        ASSERT_EQ(ftp.fceSetLocalDir(0, local.path()), FCE_OK);
        ASSERT_EQ(ftp.fceSetInteger(0, kFcePassiveMode, 1), FCE_OK);
        ASSERT_EQ(ftp.fceSetServerDir(0, QStringLiteral("inbox")), FCE_OK);
        const auto logIns = [&] { return int(server.Log().count(QStringLiteral("CMD PASS"))); };
        if (c.idleLimit > 0 && c.ask != Ask::Pause) {
            // Past the limit the server says 421 and closes.
            QThread::msleep(int(c.idleLimit * 1000) + 1000);
        }
        int result = FCE_OK;
        switch (c.ask) {
        case Ask::Facts: {
            FtpFileFacts facts;
            result = ftp.FileFacts(0, QStringLiteral("a.dss"), facts);
            if (c.result == FCE_OK) {
                EXPECT_EQ(facts.size, std::optional<qint64>(1000));
                EXPECT_FALSE(facts.modified.isEmpty());
            }
            break;
        }
        case Ask::Listing: {
            QString list;
            result = ftp.fceGetList(0, 1, list) > 0 ? FCE_OK : FCE_ERR_SERVER;
            EXPECT_EQ(list, QStringLiteral("a.dss\r\n"));
            break;
        }
        case Ask::Size: {
            QString entry = QStringLiteral("a.dss");
            result = ftp.fceGetList(0, 2, entry) > 0 ? FCE_OK : FCE_ERR_SERVER;
            EXPECT_EQ(FtpClient::fceFileLength(entry, 3, 7), 1000);
            break;
        }
        case Ask::Delete: {
            // A delete is not asked twice: the one that met the close is told
            // so, and deletes nothing; the next is the first on a new
            // connection.
            EXPECT_EQ(ftp.fceDelFile(0, QStringLiteral("a.dss")), FCE_ERR_CLOSED);
            EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/inbox/a.dss")));
            result = ftp.fceDelFile(0, QStringLiteral("a.dss"));
            // The session's folder is taken again before the delete.
            EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/inbox/a.dss")));
            EXPECT_EQ(ReadAll(root.path() + QStringLiteral("/a.dss")), Pattern(2000));
            break;
        }
        case Ask::Pause: {
            for (int wait = 0; wait < c.waits; ++wait) {
                SCOPED_TRACE(wait);
                result = ftp.Pause(0, std::chrono::milliseconds(int(c.idleLimit * 1000) + 1500));
                // The connection lived through the wait: no new log-in.
                FtpFileFacts facts;
                EXPECT_EQ(ftp.FileFacts(0, QStringLiteral("a.dss"), facts), FCE_OK);
                EXPECT_EQ(facts.size, std::optional<qint64>(1000));
            }
            const qsizetype noops = server.Log().count(QStringLiteral("CMD NOOP")) +
                                    server.Log().count(QStringLiteral("REFUSED NOOP"));
            if (c.noops < 0)
                EXPECT_GE(noops, 2);
            else
                EXPECT_EQ(noops, c.noops);
            break;
        }
        case Ask::Download: {
            ASSERT_EQ(ftp.fceSetInteger(0, kFceAutoDriver, 0), FCE_OK);
            result = ftp.fceGetFile(0, QStringLiteral("a.dss"));
            QElapsedTimer t;
            t.start();
            if (result == FCE_OK)
                while ((result = ftp.fceDriver(0)) > 0 && t.elapsed() < 60000)
                    QThread::msleep(5);
            // The file of the session's folder, whole; or no byte twice.
            const QByteArray got = ReadAll(local.path() + QStringLiteral("/a.dss"));
            if (c.result == FCE_OK)
                EXPECT_TRUE(got == data);
            else
                EXPECT_TRUE(got == data.left(qMax<qint64>(0, c.dropAfter))) << got.size();
            break;
        }
        }
        EXPECT_EQ(result, c.result);
        // The server's log as far as it has told it.
        QThread::msleep(100);
        QCoreApplication::processEvents();
        EXPECT_EQ(logIns(), c.logIns) << server.Log().join(u',').toStdString();
    }
}

} // namespace
} // namespace velmora::test
