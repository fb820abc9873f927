// What the Download view does when the server or the disk lets it down.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

#include "ftp/ui/ftp_download_view_fixture.h"
#include "support/fault_injection.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace {

TEST_F(FtpDownloadViewTest, AServerKilledMidTransferTakesTheLostPath) {
    for (const DialogAnswer answer : {DialogAnswer::Cancel, DialogAnswer::Ok}) {
        SCOPED_TRACE(answer == DialogAnswer::Ok ? "OK" : "Cancel");
        FtpServer::Options slow;
        slow.rate = 50000;
        StartServer(slow);
        ServerFile(QStringLiteral("big.wav"), QByteArray(2000000, 'b'));
        shown_.clear();
        state().FtpAttached = true;
        dialogs.Answer(answer);
        UseProfile({true, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] {
            const QString count = window->eByteCount->text();
            return !count.isEmpty() && count != QLatin1String("0");
        }));
        server_->Kill();
        ASSERT_TRUE(WaitFor([&] { return dialogs.remainingAnswers() == 0; }));
        EXPECT_TRUE(Shown(QStringLiteral(" FTP CONNECTION LOST: please restart Velmora")));
        ASSERT_FALSE(dialogs.shown().isEmpty());
        EXPECT_EQ(dialogs.shown().last().title,
                  QStringLiteral("Velmora - Try FTP Download again later"));
        EXPECT_TRUE(dialogs.shown().last().text.startsWith(
            QStringLiteral("The FTP Connection was lost.\n\n\rPlease restart Velmora")));
        EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(' ').toStdString();
        EXPECT_FALSE(window->bConnect->isEnabled());
        EXPECT_FALSE(window->bDownload->isEnabled());
        if (answer == DialogAnswer::Ok) {
            EXPECT_EQ(ended_, 1);
            ASSERT_EQ(shell.started.size(), 1);
            EXPECT_EQ(shell.started[0].program,
                      programFolder + "/VelmoraRestartBootstrap/Velmora Restart Bootstrap");
            EXPECT_EQ(shell.started[0].args, QStringList{"1"});
            EXPECT_FALSE(state().FtpAttached);
        } else {
            EXPECT_EQ(ended_, 0);
            EXPECT_TRUE(shell.started.isEmpty());
            for (QAction* menu : window->WorkMenus())
                EXPECT_TRUE(menu->isEnabled());
        }
        server_.reset();
        // The next round connects anew.
        window->bConnect->setText(QStringLiteral("Connect"));
        window->bConnect->setEnabled(true);
        window->listFtpDownloadList->clear();
    }
}

TEST_F(FtpDownloadViewTest, HaltEndsTheFileUnderWayAndKeepsItOnTheServer) {
    FtpServer::Options slow;
    slow.rate = 50000;
    StartServer(slow);
    const qint64 size = 5000000;
    ServerFile(QStringLiteral("long.wav"), QByteArray(size, 'l'));
    KeepRecords();
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] {
        const QString count = window->eByteCount->text();
        return !count.isEmpty() && count != QLatin1String("0");
    }));
    window->bDownload->click();
    // Well before the file could have come in whole.
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD HALTED")); }, 30000));
    QString bytes;
    for (const QString& text : shown_)
        if (text.startsWith(QLatin1String(" BYTES TRANSFERRED: "))) bytes = text.mid(20);
    bytes.remove(u',');
    EXPECT_LT(bytes.section(u' ', 0, 0).toLongLong(), size) << bytes.toStdString();
    EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(' ').toStdString();
    EXPECT_TRUE(OnServer("long.wav"));
    EXPECT_TRUE(client_->deleted.isEmpty());
    EXPECT_EQ(window->bDownload->text(), QStringLiteral("Download"));
    // Nothing arrived, so nothing tells of an arrival.
    EXPECT_FALSE(FolderText(statusFolder_).contains("DOWNLOAD"))
        << FolderText(statusFolder_).constData();
    EXPECT_TRUE(FolderText(alertFolder_).isEmpty()) << FolderText(alertFolder_).constData();
}

// Without sizes a row is the server name itself, brackets and all; with
// sizes only the prefix goes.
TEST_F(FtpDownloadViewTest, ANameWithABracketIsTakenWhole) {
    for (const bool withSize : {false, true}) {
        SCOPED_TRACE(withSize ? "with sizes" : "without sizes");
        shown_.clear();
        StartServer();
        const QStringList names{"[1] a.wav", "a.wav", "a]b.wav"};
        for (const QString& name : names)
            ServerFile(name, "bytes of " + name.toUtf8());
        window->chkFtpIncludeBytesInFileList->setChecked(withSize);
        UseProfile({true, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD COMPLETE")); }));
        for (const QString& name : names) {
            EXPECT_TRUE(Shown(QStringLiteral(" FILE: ") + name)) << name.toStdString();
            EXPECT_EQ(ReadAll(queue_ + name), "bytes of " + name.toUtf8()) << name.toStdString();
            EXPECT_FALSE(OnServer(name)) << name.toStdString();
            QFile::remove(queue_ + name);
        }
        EXPECT_EQ(client_->deleted.size(), 3) << client_->deleted.join('|').toStdString();
        EXPECT_TRUE(dialogs.shown().isEmpty());
        client_->deleted.clear();
        ASSERT_TRUE(WaitFor([&] { return !state().FtpConnected; }));
        server_.reset();
    }
}

TEST_F(FtpDownloadViewTest, AHaltPressedWhileTheServerCopyGoesStopsBeforeTheNextFile) {
    StartServer();
    ServerFile(QStringLiteral("a.wav"), QByteArray(100000, 'a'));
    ServerFile(QStringLiteral("b.wav"), QByteArray(100000, 'b'));
    client_->whileDeleting = [this] { window->bDownload->click(); };
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD HALTED")); }));
    // The first file is whole and in place, its server copy gone; the second
    // was never asked for.
    EXPECT_EQ(QueueEntries(), QStringList{"a.wav"});
    EXPECT_EQ(ReadAll(queue_ + "a.wav"), QByteArray(100000, 'a'));
    EXPECT_FALSE(OnServer("a.wav"));
    EXPECT_TRUE(OnServer("b.wav"));
    EXPECT_EQ(client_->deleted, QStringList{"a.wav"});
    EXPECT_FALSE(Shown(QStringLiteral(" FILE: b.wav")));
    EXPECT_EQ(Items(window->listFtpDownloadList), QStringList{"b.wav"});
    EXPECT_TRUE(window->bDownload->isEnabled());
    EXPECT_EQ(window->bDownload->text(), QStringLiteral("Download"));
}

// A server whose SIZE answer is short, or that cuts a download short and
// calls it complete, keeps its file and nothing is placed. One that gives no
// size that can be read (refused, "213 abc", "213 ") gets its files
// downloaded unchecked and kept on the server, and the session goes on to
// the next file; where its LIST line gives the size, they are checked by it.
// A file placed whose server copy stays (placed unchecked, or its DELE
// refused) is told in the last line where the profile deletes downloaded
// files: the next session fetches it again. A DELE whose answer is lost (the
// server closes the connection in its place) is looked at again on a new
// connection: a file the server no longer has is not told as kept. Where the
// profile keeps them, the line is as ever.
TEST_F(FtpDownloadViewTest, ASizeAnswerThatIsShortOrRefusedNeverDeletesTheServerCopy) {
    struct Case {
        const char* sizeReply;
        QStringList refused;
        qint64 cutAfter;
        bool announceSize;
        const char* message;
        QStringList queued;
        bool deleted;
        bool profileDeletes = true;
        std::vector<FtpServer::Options::Close> closes{};
    } cases[] = {
        // The listing gives no sizes: each look is SIZE's.
        {"213 10", {"MLSD", "LIST"}, -1, false, " DOWNLOAD TOO LONG: kept on server", {}, false},
        {"550 SIZE not allowed.",
         {"LIST", "MLSD", "MLST"},
         -1,
         false,
         " DOWNLOAD COMPLETE: 2 kept on server",
         {"a.wav", "b.wav"},
         false},
        {"213 abc",
         {"LIST", "MLSD", "MLST"},
         -1,
         false,
         " DOWNLOAD COMPLETE: 2 kept on server",
         {"a.wav", "b.wav"},
         false},
        {"213 ",
         {"LIST", "MLSD", "MLST"},
         -1,
         false,
         " DOWNLOAD COMPLETE: 2 kept on server",
         {"a.wav", "b.wav"},
         false},
        {"550 SIZE not allowed.",
         {"LIST", "MLSD", "MLST"},
         -1,
         false,
         " DOWNLOAD COMPLETE",
         {"a.wav", "b.wav"},
         false,
         false},
        // The size from the LIST line, or from MLSD and MLST.
        {"550 SIZE not allowed.",
         {"MLSD", "MLST"},
         -1,
         false,
         " DOWNLOAD COMPLETE",
         {"a.wav", "b.wav"},
         true},
        {"550 SIZE not allowed.", {}, -1, false, " DOWNLOAD COMPLETE", {"a.wav", "b.wav"}, true},
        // Checked, and the server refuses to delete.
        {"",
         {"DELE"},
         -1,
         false,
         " DOWNLOAD COMPLETE: 2 kept on server",
         {"a.wav", "b.wav"},
         false},
        // Each DELE's answer lost: after the delete, or in its place.
        {"",
         {},
         -1,
         false,
         " DOWNLOAD COMPLETE",
         {"a.wav", "b.wav"},
         true,
         true,
         {{"DELE", 1, true}, {"DELE", 2, true}}},
        {"",
         {},
         -1,
         false,
         " DOWNLOAD COMPLETE: 2 kept on server",
         {"a.wav", "b.wav"},
         false,
         true,
         {{"DELE", 1}, {"DELE", 2}}},
        {"550 SIZE not allowed.",
         {},
         100000,
         false,
         " DOWNLOAD INCOMPLETE: kept on server",
         {},
         false},
        {"550 SIZE not allowed.",
         {"LIST", "MLSD", "MLST"},
         100000,
         true,
         " DOWNLOAD INCOMPLETE: kept on server",
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 refused %2 cut %3 announced %4 deletes %5 closes %6")
                         .arg(QLatin1String(c.sizeReply), c.refused.join(u' '))
                         .arg(c.cutAfter)
                         .arg(c.announceSize)
                         .arg(c.profileDeletes)
                         .arg(c.closes.empty()              ? 0
                              : c.closes.front().afterDoing ? 2
                                                            : 1)
                         .toStdString());
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        FtpServer::Options options;
        options.sizeReply = QString::fromLatin1(c.sizeReply);
        options.refused = c.refused;
        options.cutAfter = c.cutAfter;
        options.announceSize = c.announceSize;
        options.closes = c.closes;
        StartServer(options);
        ServerFile(QStringLiteral("a.wav"), QByteArray(300000, 'a'));
        ServerFile(QStringLiteral("b.wav"), QByteArray(200000, 'b'));
        UseProfile({true, c.profileDeletes, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QLatin1String(c.message)); }))
            << shown_.join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return !state().FtpConnected; }));
        // The queue's last line is the session's.
        if (!c.queued.isEmpty()) EXPECT_EQ(shown_.last(), QLatin1String(c.message));
        EXPECT_EQ(QueueEntries(), c.queued);
        for (const QString& name : c.queued)
            EXPECT_EQ(ReadAll(queue_ + name),
                      QByteArray(name == "a.wav" ? 300000 : 200000, name.at(0).toLatin1()));
        EXPECT_EQ(OnServer("a.wav") && OnServer("b.wav"), !c.deleted);
        // A delete is asked for a checked file only, where the profile asks.
        const bool checked =
            c.deleted || c.refused.contains(QStringLiteral("DELE")) || !c.closes.empty();
        EXPECT_EQ(client_->deleted.size(), checked ? 2 : 0)
            << client_->deleted.join(' ').toStdString();
        EXPECT_FALSE(Shown(QStringLiteral(" DOWNLOAD COMPLETE")) && c.queued.isEmpty());
        // A file already cut short is not waited for.
        if (c.cutAfter >= 0) EXPECT_EQ(WaitsShown(), 0) << shown_.join(u'|').toStdString();
        EXPECT_TRUE(dialogs.shown().isEmpty());
        EXPECT_FALSE(Shown(QStringLiteral(" FTP CONNECTION LOST: please restart Velmora")));
        server_.reset();
    }
}

// A failure is told as what it is. A file gone from the server since the
// listing, or a listed name that is a folder there, is skipped with a line
// and the queue goes on; a queue folder that cannot take the file (here: a
// file size limit, as a full disk) stops the queue with a box saying so; none
// is a lost connection.
TEST_F(FtpDownloadViewTest, AFileGoneOrNotAFileIsSkippedAndAFullDiskStopsTheQueue) {
    struct Case {
        const char* name;
        QString listing; // in the server's place; empty: the folder's own
        bool folder;     // "sub.wav" is a folder on the server
        bool diskFull;
        QStringList shownLines, queued;
        bool boxShown;
        QStringList refused; // a listing that cannot tell a folder from a file
    } cases[] = {
        {"gone since the listing",
         QStringLiteral("gone.wav\r\na.wav\r\n"),
         false,
         false,
         {QStringLiteral(" FILE SKIPPED: not a file: gone.wav"),
          QStringLiteral(" DOWNLOAD COMPLETE: 1 of 2 skipped")},
         {QStringLiteral("a.wav")},
         false},
        {"a folder, names only",
         QString(),
         true,
         false,
         {QStringLiteral(" FILE SKIPPED: not a file: sub.wav"),
          QStringLiteral(" DOWNLOAD COMPLETE: 1 of 2 skipped")},
         {QStringLiteral("a.wav")},
         false,
         {QStringLiteral("MLSD"), QStringLiteral("LIST")}},
        // A listing that tells folders from files lists no folder.
        {"a folder",
         QString(),
         true,
         false,
         {QStringLiteral(" DOWNLOAD COMPLETE")},
         {"a.wav"},
         false},
        {"a folder, MLSD refused",
         QString(),
         true,
         false,
         {QStringLiteral(" DOWNLOAD COMPLETE")},
         {QStringLiteral("a.wav")},
         false,
         {QStringLiteral("MLSD")}},
        {"none of the queue on the server",
         QStringLiteral("gone.wav\r\nlost.wav\r\n"),
         false,
         false,
         {QStringLiteral(" FILE SKIPPED: not a file: gone.wav"),
          QStringLiteral(" FILE SKIPPED: not a file: lost.wav"),
          QStringLiteral(" NOTHING DOWNLOADED: 2 skipped")},
         {},
         false},
        {"a full disk",
         QString(),
         false,
         true,
         {QStringLiteral(" CANNOT WRITE FILE: disk full or read-only"),
          QStringLiteral(" DISCONNECTED")},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        client_->deleted.clear();
        client_->listing = c.listing;
        FtpServer::Options options;
        options.refused = c.refused;
        StartServer(options);
        ServerFile(QStringLiteral("a.wav"), Pattern(300000));
        if (c.folder) ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("sub.wav")));
        if (c.boxShown) dialogs.Answer(DialogAnswer::Ok);
        const qsizetype boxesBefore = dialogs.shown().size();
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.diskFull)
            client_->beforeGetFile = [] {
                rlimit small{};
                ::getrlimit(RLIMIT_FSIZE, &small);
                small.rlim_cur = 100000;
                ::setrlimit(RLIMIT_FSIZE, &small);
            };
        UseProfile({true, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(c.shownLines.last()); }));
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        client_->beforeGetFile = nullptr;
        ASSERT_TRUE(WaitFor([&] { return !state().FtpConnected; }));
        for (const QString& line : c.shownLines)
            EXPECT_TRUE(Shown(line)) << line.toStdString();
        EXPECT_EQ(QueueEntries(), c.queued);
        EXPECT_EQ(client_->deleted, c.queued);
        EXPECT_EQ(OnServer(QStringLiteral("a.wav")), c.queued.isEmpty());
        // Nothing placed is never told as a complete download.
        EXPECT_FALSE(Shown(QStringLiteral(" DOWNLOAD COMPLETE")) && c.queued.isEmpty());
        EXPECT_FALSE(Shown(QStringLiteral(" FTP CONNECTION LOST: please restart Velmora")));
        EXPECT_EQ(dialogs.remainingAnswers(), 0);
        EXPECT_EQ(dialogs.shown().size() - boxesBefore, c.boxShown ? 1 : 0);
        if (c.boxShown)
            EXPECT_EQ(dialogs.shown().last().title,
                      QStringLiteral("Velmora - FTP Download Stopped"));
        // Connect is usable again.
        EXPECT_TRUE(window->bConnect->isEnabled());
        EXPECT_EQ(window->bConnect->text(), QStringLiteral("Connect"));
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
    }
}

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

// A Halt pressed while the placed file is being flushed to the disk (a flush
// made slow here) lets the interface run until the flush returns: a timer of
// the window keeps ticking through it, and the halt takes effect then.
TEST_F(FtpDownloadViewTest, AHaltDuringASlowFlushKeepsTheInterfaceRunning) {
    StartServer();
    ServerFile(QStringLiteral("a.wav"), Pattern(100000));
    std::atomic<bool> flushing{false}, halted{false}, releasedByTicks{false};
    std::atomic<int> ticksAfterHalt{0};
    // The flush of the file returns only once the window has ticked five
    // times after the Halt (or after 20 s, which fails the test).
    SetSyncFault([&](const QString& path) {
        if (!IsFtpStagingName(QFileInfo(path).fileName())) return 0;
        flushing = true;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            if (ticksAfterHalt >= 5) {
                releasedByTicks = true;
                break;
            }
            QThread::msleep(5);
        }
        flushing = false;
        return 0;
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (halted && flushing) ++ticksAfterHalt;
        if (flushing && !halted) {
            halted = true;
            window->bDownload->click();
        }
    });
    tick.start(20);
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD HALTED")); }));
    tick.stop();
    SetSyncFault(nullptr);
    EXPECT_TRUE(halted);
    EXPECT_TRUE(releasedByTicks) << "the window stood still while the flush ran";
    // The halted file is not placed and stays on the server.
    EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(' ').toStdString();
    EXPECT_TRUE(OnServer("a.wav"));
    EXPECT_TRUE(client_->deleted.isEmpty());
}

// A disconnect asked for in the last turn of the interface as a file ends
// (the exit presses Connect then) drops the file: not placed, no DELE.
TEST_F(FtpDownloadViewTest, ADisconnectAskedAsAFileEndsKeepsItOnTheServer) {
    FtpServer::Options slow;
    slow.rate = 200000;
    StartServer(slow);
    ServerFile(QStringLiteral("a.wav"), Pattern(300000));
    // The rate goes into the tool tip just before the last progress turn.
    struct AtRate : QObject {
        std::function<void()> act;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::ToolTipChange && act &&
                static_cast<QWidget*>(o)->toolTip().startsWith(QLatin1String("Transfer Rate")))
                QTimer::singleShot(0, std::exchange(act, nullptr));
            return QObject::eventFilter(o, e);
        }
    } atRate;
    atRate.act = [this] { view_->bConnect_Click(); };
    window->eMessage->installEventFilter(&atRate);
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
    window->eMessage->removeEventFilter(&atRate);
    EXPECT_FALSE(atRate.act);
    EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(' ').toStdString();
    EXPECT_TRUE(OnServer("a.wav"));
    EXPECT_TRUE(client_->deleted.isEmpty());
    EXPECT_FALSE(Shown(QStringLiteral(" DOWNLOAD COMPLETE")));
}

// Names beginning with "." (an uploader's temporary or hidden file, one
// shaped like the program's staging names) are neither listed, downloaded
// nor deleted, and the status box says so once.
TEST_F(FtpDownloadViewTest, NamesBeginningWithADotAreNeitherTakenNorDeleted) {
    StartServer();
    for (const char* name : {".hidden.wav", ".x.wav.part-abc123", "a.wav"})
        ServerFile(QString::fromLatin1(name), QByteArray("bytes of ") + name);
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD COMPLETE")); }));
    EXPECT_EQ(shown_.count(QStringLiteral(" FILES LEFT ON SERVER: 2 starting \".\"")), 1);
    EXPECT_EQ(QueueEntries(), QStringList{"a.wav"});
    EXPECT_EQ(client_->deleted, QStringList{"a.wav"});
    EXPECT_TRUE(OnServer(".hidden.wav"));
    EXPECT_TRUE(OnServer(".x.wav.part-abc123"));
}

TEST_F(FtpDownloadViewTest, AServerThatGoesSilentTakesTheLostPathAndLeavesNoPartialFile) {
    client_ = std::make_unique<ShapedClient>(std::chrono::seconds(2));
    ASSERT_EQ(client_->fceAttach(1), 0);
    FtpServer::Options silent;
    silent.stallAfter = 100000;
    StartServer(silent);
    ServerFile(QStringLiteral("big.wav"), QByteArray(1000000, 'b'));
    dialogs.Answer(DialogAnswer::Cancel);
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return dialogs.remainingAnswers() == 0; }));
    EXPECT_TRUE(Shown(QStringLiteral(" FTP CONNECTION LOST: please restart Velmora")));
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown().last().title,
              QStringLiteral("Velmora - Try FTP Download again later"));
    EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(' ').toStdString();
    EXPECT_TRUE(OnServer("big.wav"));
    EXPECT_TRUE(client_->deleted.isEmpty());
}

} // namespace
} // namespace velmora::test
