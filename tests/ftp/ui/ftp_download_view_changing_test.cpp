// Files that change on the server while the Download view takes them: an
// uploader still writing, a rewrite within the window, a rename, and the
// server's own failures at the looks around the bytes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view_fixture.h"

namespace velmora::test {
namespace {

// An uploader (a real writer process keeping the server file open) adding
// 50,000 bytes every 3, 5 or 10 s, ahead of two whole files: it is never
// placed nor deleted while it writes, it is skipped with its own line, the
// two whole files arrive in the same session, and once the uploader has
// ended it is taken whole after the window. Each row's window is two seconds
// longer than its pause: the rule rests on a window longer than the pause
// holding one of the writes (the program's own window is longer than its
// 30 s stall bound).
TEST_F(FtpDownloadViewTest, AFileStillBeingUploadedIsNeitherPlacedNorDeleted) {
    for (const int pause : {3, 5, 10}) {
        SCOPED_TRACE(pause);
        const std::chrono::seconds settle(pause + 2);
        view_->SetSettleWindow(settle);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        StartServer();
        ServerFile(QStringLiteral("a.wav"), QByteArray(200000, 'a'));
        const QByteArray b = Pattern(100000), c = Pattern(150000);
        ServerFile(QStringLiteral("b.wav"), b);
        ServerFile(QStringLiteral("c.wav"), c);
        // Writes until well past the first session's window.
        const int bursts = (int(settle.count()) + 4) / pause + 2;
        QProcess writer;
        writer.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, time\n"
                                     "with open(sys.argv[1], 'ab') as f:\n"
                                     "    for i in range(int(sys.argv[3])):\n"
                                     "        if i: time.sleep(float(sys.argv[2]))\n"
                                     "        f.write(b'u' * 50000); f.flush()\n"
                                     "        print('wrote', flush=True)\n"),
                      root_.path() + QStringLiteral("/a.wav"), QString::number(pause),
                      QString::number(bursts)});
        ASSERT_TRUE(writer.waitForReadyRead(30000));
        UseProfile({true, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return !state().FtpConnected; }, 120000));
        EXPECT_EQ(writer.state(), QProcess::Running) << "the upload ended before the check";
        EXPECT_TRUE(Shown(QStringLiteral(" FILE SKIPPED: changing: a.wav")));
        EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE: 1 of 3 skipped")));
        EXPECT_EQ(QueueEntries(), (QStringList{"b.wav", "c.wav"}));
        EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
        EXPECT_EQ(ReadAll(queue_ + "c.wav"), c);
        EXPECT_EQ(client_->deleted, (QStringList{"b.wav", "c.wav"}));
        EXPECT_TRUE(OnServer("a.wav"));
        ASSERT_TRUE(writer.waitForFinished(120000));
        const QByteArray whole = ReadAll(root_.path() + QStringLiteral("/a.wav"));
        ASSERT_EQ(whole.size(), 200000 + bursts * 50000);

        // The upload has ended: the next session takes it whole, after
        // telling how long it waits.
        shown_.clear();
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD COMPLETE")); }, 120000));
        EXPECT_EQ(WaitsShown(), 1) << shown_.join(u'|').toStdString();
        EXPECT_TRUE(std::any_of(shown_.cbegin(), shown_.cend(), [](const QString& line) {
            return line.startsWith(QLatin1String(" WAITING ")) &&
                   line.endsWith(QLatin1String(" SECONDS: upload check"));
        })) << shown_.join(u'|').toStdString();
        EXPECT_EQ(QueueEntries(), (QStringList{"a.wav", "b.wav", "c.wav"}));
        EXPECT_TRUE(ReadAll(queue_ + "a.wav") == whole);
        EXPECT_FALSE(OnServer("a.wav"));
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
    }
}

// A file not taken is told as what happened to it: changed while the queue
// waited, or rewritten at its size where MDTM is refused, or, on a server
// without MLSD whose LIST gives the minute, within the listing's minute at
// the start, middle or end of the window; the queue's second file rewritten
// in place in two halves across the window, or rewritten without a pause
// through the window's end; the first file rewritten before a Download
// pressed late in its window, the rest of it after its download (each
// skipped, the queue goes on, the newer copy kept: the window starts with a
// look to the second, taken as the files are listed); renamed on the server
// (skipped, the queue goes on), a download the server never started (no 150
// reply within the stall bound, as behind an upload lock: skipped, the queue
// goes on), a second look the server closed the connection for, on the
// connection opened again too (skipped, the queue goes on), a second look the
// server never answered, or a server sending more than it announced (the
// session ends). The server keeps it.
TEST_F(FtpDownloadViewTest, AFileNotTakenIsToldAsWhatHappenedToIt) {
    enum class Meanwhile {
        Appended,
        Rewritten,
        RewrittenInTheMinute,
        SecondRewrittenInHalves,
        SecondRewrittenThroughTheEnd,
        RewrittenBeforeALateDownload,
        Renamed,
        RetrHeld,
        LookClosed,
        LookHeld,
        SizeUnderstated
    };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        const char* line;
        QStringList queued;
        // The wait line the change comes at: the first with at most these
        // seconds left (0: the first).
        int atSecondsLeft = 0;
    } cases[] = {
        {"changed", Meanwhile::Appended, " FILE SKIPPED: changing: a.wav", {"b.wav"}},
        // No MDTM: the time of the listing's line, read again, tells.
        {"rewritten at the same size, MDTM refused",
         Meanwhile::Rewritten,
         " FILE SKIPPED: changing: a.wav",
         {"b.wav"}},
        // No MLSD nor MLST (vsftpd's defaults): MDTM, taken as the files are
        // listed.
        {"rewritten within the listing's minute, MLSD refused, at the start of the window",
         Meanwhile::RewrittenInTheMinute,
         " FILE SKIPPED: changing: a.wav",
         {"b.wav"},
         0},
        {"rewritten within the listing's minute, MLSD refused, in the middle of the window",
         Meanwhile::RewrittenInTheMinute,
         " FILE SKIPPED: changing: a.wav",
         {"b.wav"},
         2},
        {"rewritten within the listing's minute, MLSD refused, at the end of the window",
         Meanwhile::RewrittenInTheMinute,
         " FILE SKIPPED: changing: a.wav",
         {"b.wav"},
         1},
        // Its first half while the first file waits, its second while it
        // waits itself.
        {"the second file rewritten in two halves across the window, MLSD refused",
         Meanwhile::SecondRewrittenInHalves,
         " FILE SKIPPED: changing: b.wav",
         {"a.wav"}},
        // From two seconds before the first file's window ends until after
        // the session.
        {"the second file rewritten without a pause through the window's end, MLSD refused",
         Meanwhile::SecondRewrittenThroughTheEnd,
         " FILE SKIPPED: changing: b.wav",
         {"a.wav"},
         2},
        {"the first file rewritten before a Download late in its window, MLSD refused",
         Meanwhile::RewrittenBeforeALateDownload,
         " FILE SKIPPED: changing: a.wav",
         {"b.wav"}},
        {"renamed", Meanwhile::Renamed, " FILE SKIPPED: gone: a.wav", {"b.wav"}},
        {"the server never started the download",
         Meanwhile::RetrHeld,
         " FILE SKIPPED: not sent: a.wav",
         {"b.wav"}},
        {"the server closed the connection at the second look, twice",
         Meanwhile::LookClosed,
         " FILE SKIPPED: server closed: a.wav",
         {"b.wav"}},
        {"the second look timed out",
         Meanwhile::LookHeld,
         " DOWNLOAD NOT CHECKED: kept on server",
         {}},
        {"more than announced",
         Meanwhile::SizeUnderstated,
         " DOWNLOAD TOO LONG: kept on server",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_ = std::make_unique<ShapedClient>(std::chrono::seconds(2));
        ASSERT_EQ(client_->fceAttach(1), 0);
        FtpServer::Options options;
        options.logCommands = true;
        // The listing gives the entries and the first looks: a.wav's second
        // look is the first SIZE.
        if (c.meanwhile == Meanwhile::LookHeld)
            options.holds.push_back({QStringLiteral("SIZE"), 1, -1});
        if (c.meanwhile == Meanwhile::RetrHeld)
            options.holds.push_back({QStringLiteral("RETR"), 1, -1});
        // Once more on the connection opened again.
        if (c.meanwhile == Meanwhile::LookClosed)
            options.closes = {{QStringLiteral("SIZE"), 1}, {QStringLiteral("SIZE"), 2}};
        // A listing that gives no sizes: each look is SIZE's.
        if (c.meanwhile == Meanwhile::Rewritten) options.refused = {QStringLiteral("MDTM")};
        const bool inTheMinute = c.meanwhile >= Meanwhile::RewrittenInTheMinute &&
                                 c.meanwhile <= Meanwhile::RewrittenBeforeALateDownload;
        if (inTheMinute) options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
        // Three seconds to tell its start, middle and end apart.
        const std::chrono::milliseconds settle(inTheMinute ? 3000 : 2000);
        view_->SetSettleWindow(settle);
        if (c.meanwhile == Meanwhile::SizeUnderstated) {
            options.sizeReply = QStringLiteral("213 300000");
            options.refused = {QStringLiteral("MLSD"), QStringLiteral("LIST")};
        }
        StartServer(options);
        const bool second = c.meanwhile == Meanwhile::SecondRewrittenInHalves ||
                            c.meanwhile == Meanwhile::SecondRewrittenThroughTheEnd;
        const QString target = second ? QStringLiteral("b.wav") : QStringLiteral("a.wav");
        const QByteArray a = Pattern(2000000), b = Pattern(100000);
        const QByteArray& data = second ? b : a;
        QByteArray rewritten = data;
        for (qsizetype i = 0; i < rewritten.size(); i += 997)
            rewritten[i] = char(~rewritten[i]);
        ServerFile(QStringLiteral("a.wav"), a);
        ServerFile(QStringLiteral("b.wav"), b);
        const QString onServer = root_.path() + u'/' + target;
        // Ten seconds into a minute an hour ago: LIST shows the minute.
        QDateTime inAMinute = QDateTime::currentDateTime().addSecs(-3600);
        inAMinute.setTime(QTime(inAMinute.time().hour(), inAMinute.time().minute(), 10));
        if (inTheMinute) {
            QFile f(onServer);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(inAMinute, QFileDevice::FileModificationTime));
        }
        // Part of the target rewritten in place, at its size, at a later
        // second of the same minute.
        const auto rewrite = [&](qsizetype from, qsizetype to, int second) {
            QFile f(onServer);
            if (!f.open(QIODevice::ReadWrite) || !f.seek(from)) return;
            f.write(rewritten.mid(from, to - from));
            f.setFileTime(inAMinute.addSecs(second), QFileDevice::FileModificationTime);
        };
        // An uploader rewriting the target in place at its size a tenth at a
        // time, four times a second, each write a second later in the
        // minute, from its go until it has passed over it four times.
        QProcess writer;
        QTemporaryFile newBytes;
        ASSERT_TRUE(newBytes.open());
        newBytes.write(rewritten);
        newBytes.flush();
        if (c.meanwhile == Meanwhile::SecondRewrittenThroughTheEnd) {
            writer.start(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "import os, sys, time\n"
                     "new = open(sys.argv[2], 'rb').read()\n"
                     "base = float(sys.argv[3])\n"
                     "sys.stdin.readline()\n"
                     "with open(sys.argv[1], 'r+b') as f:\n"
                     "    for i in range(40):\n"
                     "        part = i % 10 * len(new) // 10\n"
                     "        f.seek(part); f.write(new[part:part + len(new) // 10]); f.flush()\n"
                     "        os.utime(sys.argv[1], (base, base + 11 + i))\n"
                     "        time.sleep(0.25)\n"),
                 onServer, newBytes.fileName(), QString::number(inAMinute.toSecsSinceEpoch())});
            ASSERT_TRUE(writer.waitForStarted(30000));
        }
        // The runs of wait lines the session has shown so far, and the
        // changes made at them.
        int waitRuns = 0, changes = 0;
        bool waiting = false, acted = false;
        const QMetaObject::Connection hook = QObject::connect(
            window->eMessage, &QLineEdit::textChanged, window.get(), [&](const QString& text) {
                const bool waitLine = text.startsWith(QLatin1String(" WAITING "));
                if (waitLine && !waiting) ++waitRuns;
                waiting = waitLine;
                if (c.meanwhile == Meanwhile::RewrittenBeforeALateDownload) {
                    // The rest of it, once its download is over.
                    if (text == QLatin1String(" FILE: b.wav")) {
                        ++changes;
                        rewrite(a.size() / 2, a.size(), 40);
                    }
                    return;
                }
                if (c.meanwhile == Meanwhile::SecondRewrittenInHalves) {
                    if (waitLine && waitRuns > changes && changes < 2) {
                        ++changes;
                        if (changes == 1) rewrite(0, b.size() / 2, 30);
                        if (changes == 2) rewrite(b.size() / 2, b.size(), 40);
                    }
                    return;
                }
                if (acted || !waitLine) return;
                if (c.atSecondsLeft > 0 && text.section(u' ', 2, 2).toInt() > c.atSecondsLeft)
                    return;
                acted = true;
                if (c.meanwhile > Meanwhile::Renamed) return;
                ++changes;
                if (c.meanwhile == Meanwhile::SecondRewrittenThroughTheEnd) writer.write("go\n");
                if (c.meanwhile == Meanwhile::Appended) {
                    QFile f(onServer);
                    if (f.open(QIODevice::Append)) f.write("more");
                }
                if (c.meanwhile == Meanwhile::Rewritten ||
                    c.meanwhile == Meanwhile::RewrittenInTheMinute) {
                    QFile f(onServer);
                    if (f.open(QIODevice::WriteOnly)) f.write(rewritten);
                    f.setFileTime(inTheMinute ? inAMinute.addSecs(30)
                                              : QDateTime::currentDateTime().addSecs(120),
                                  QFileDevice::FileModificationTime);
                }
                if (c.meanwhile == Meanwhile::Renamed)
                    QFile::rename(onServer, onServer + QStringLiteral(".old"));
            });
        if (c.meanwhile == Meanwhile::RewrittenBeforeALateDownload) {
            // Listed; each file looked at as it is listed. Its first half a
            // quarter of a window later, Download at half the window.
            UseProfile({false, true, {}});
            window->bConnect->click();
            ASSERT_TRUE(WaitFor([&] { return window->listFtpList->count() == 2; }));
            ASSERT_TRUE(
                WaitFor([&] { return server_->Log().count(QStringLiteral("CMD MDTM")) == 2; }));
            WaitFor([] { return false; }, int(settle.count() / 4));
            rewrite(0, a.size() / 2, 30);
            WaitFor([] { return false; }, int(settle.count() / 4));
            window->cmdFtpListToDownload->click();
            window->bDownload->click();
        } else {
            UseProfile({true, true, {}});
            window->bConnect->click();
        }
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
        QObject::disconnect(hook);
        if (c.meanwhile == Meanwhile::SecondRewrittenThroughTheEnd) {
            EXPECT_EQ(writer.state(), QProcess::Running) << "the rewrite ended before the check";
            writer.closeWriteChannel();
            ASSERT_TRUE(writer.waitForFinished(30000));
        }
        EXPECT_EQ(changes, c.meanwhile == Meanwhile::SecondRewrittenInHalves ? 2
                           : c.meanwhile <= Meanwhile::Renamed               ? 1
                                                                             : 0);
        EXPECT_TRUE(Shown(QString::fromLatin1(c.line))) << shown_.join(u'|').toStdString();
        EXPECT_EQ(QueueEntries(), c.queued);
        EXPECT_EQ(client_->deleted, c.queued);
        // The newer copy, whole, on the server.
        EXPECT_EQ(ReadAll(c.meanwhile == Meanwhile::Renamed ? onServer + QStringLiteral(".old")
                                                            : onServer)
                      .left(data.size()),
                  c.meanwhile == Meanwhile::Rewritten || inTheMinute ? rewritten : data);
        // One of two skipped, the queue gone on; or the session ended.
        EXPECT_EQ(Shown(QStringLiteral(" DOWNLOAD COMPLETE: 1 of 2 skipped")), !c.queued.isEmpty());
        EXPECT_FALSE(Shown(QStringLiteral(" FTP CONNECTION LOST: please restart Velmora")));
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
    }
}

// A file written in the second its first look and its download fall in, and
// rewritten in place at its size while its bytes come: a stamp to the second
// proves nothing of its own second, so the bytes are asked for only more than
// a second after the look they are held against, and the rewrite shows in
// the look after them. The newer copy stays on the server, whole, and nothing
// mixed is placed. With MLSD (the listing's time) and without (MDTM's, taken
// as the queue is looked at).
TEST_F(FtpDownloadViewTest, NoByteIsTakenWithinTheStampsSecondOfItsLook) {
    for (const bool mlsd : {true, false}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "MDTM");
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        FtpServer::Options options;
        // The file's bytes take a second to come.
        options.rate = 200000;
        if (!mlsd) options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
        StartServer(options);
        const QByteArray a = Pattern(200000);
        QByteArray rewritten = a;
        for (qsizetype i = 0; i < rewritten.size(); i += 97)
            rewritten[i] = char(~rewritten[i]);
        UseProfile({true, true, {}});
        // Written as a second starts, listed and downloaded at once.
        while (QDateTime::currentMSecsSinceEpoch() % 1000 > 20)
            QThread::usleep(500);
        ServerFile(QStringLiteral("a.wav"), a);
        const QString onServer = root_.path() + QStringLiteral("/a.wav");
        client_->beforeGetFile = [&] {
            QTimer::singleShot(100, window.get(), [&] {
                QFile f(onServer);
                if (f.open(QIODevice::ReadWrite)) f.write(rewritten);
            });
        };
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
        client_->beforeGetFile = nullptr;
        EXPECT_EQ(ReadAll(onServer), rewritten);
        EXPECT_TRUE(Shown(QStringLiteral(" FILE SKIPPED: changing: a.wav")))
            << shown_.join(u'|').toStdString();
        EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(u' ').toStdString();
        EXPECT_TRUE(client_->deleted.isEmpty());
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
    }
}

// A file whose looks cannot prove that the bytes taken are the server's whole
// file is placed and never deleted from the server, told as kept: on a server
// answering one MDTM for every file, in 1970 or in 2099, where its LIST shows
// the files' real minutes (no wait is made for such a time). One file's MDTM
// refused leaves the other file its seconds, and that one is held against
// its LIST minute: the queue waits that minute out once, and both are
// deleted.
TEST_F(FtpDownloadViewTest, AFileWhoseStampsCannotProveItIsNeverDeleted) {
    struct Case {
        const char* what;
        QStringList refused;
        QString mdtm;
        const char* line;
        QStringList onServer;
    } cases[] = {
        {"one MDTM for all, 1970",
         {"MLSD", "MLST"},
         QStringLiteral("213 19700101000000"),
         " DOWNLOAD COMPLETE: 2 kept on server",
         {"a.wav", "b.wav"}},
        {"one MDTM for all, 2099",
         {"MLSD", "MLST"},
         QStringLiteral("213 20990101000000"),
         " DOWNLOAD COMPLETE: 2 kept on server",
         {"a.wav", "b.wav"}},
        {"the first file's MDTM refused",
         {"MLSD", "MLST", "MDTM@1"},
         QString(),
         " DOWNLOAD COMPLETE",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        FtpServer::Options options;
        options.refused = c.refused;
        options.mdtmReply = c.mdtm;
        options.logCommands = true;
        StartServer(options);
        const QByteArray a = Pattern(200000), b = Pattern(100000);
        ServerFile(QStringLiteral("a.wav"), a);
        ServerFile(QStringLiteral("b.wav"), b);
        UseProfile({true, true, {}});
        window->bConnect->click();
        // A minute waited out, at most.
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }, 180000));
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        EXPECT_EQ(shown_.last(), QLatin1String(c.line)) << shown_.join(u'|').toStdString();
        EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
        EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
        for (const QString& name : {QStringLiteral("a.wav"), QStringLiteral("b.wav")})
            EXPECT_EQ(OnServer(name), c.onServer.contains(name)) << name.toStdString();
        // One wait: the minute, counted down before the first file; else
        // the settle window's rest after it (a time that cannot be the
        // file's is not waited for).
        EXPECT_EQ(WaitsShown(), 1) << shown_.join(u'|').toStdString();
        const bool minute = c.refused.contains(QStringLiteral("MDTM@1"));
        EXPECT_EQ(Shown(FtpWaitLine(30)), minute) << shown_.join(u'|').toStdString();
        if (minute) EXPECT_TRUE(server_->Log().contains(QStringLiteral("REFUSED MDTM")));
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
    }
}

} // namespace
} // namespace velmora::test
