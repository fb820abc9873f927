// What the Download view does when the server or the disk lets it down.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>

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

// A delete whose answer is lost (the server closes the connection after
// deleting, or deletes and never answers within the stall bound) is looked
// at again on a new connection: a file the server no longer has is not told
// as kept. Where the server cannot be reached again, no look says whether it
// still has the file: the last line says it may be kept, and counts it as
// neither deleted nor kept.
TEST_F(FtpDownloadViewTest, ADeleteWhoseAnswerIsLostIsCountedOnlyAsALookSawIt) {
    struct Case {
        const char* what;
        bool closed; // else never answered
        bool reachable;
        const char* line;
    } cases[] = {
        {"closed after deleting, looked at again", true, true, " DOWNLOAD COMPLETE"},
        {"never answered, looked at again", false, true, " DOWNLOAD COMPLETE"},
        {"closed after deleting, server gone", true, false,
         " DOWNLOAD COMPLETE: 1 may be kept on server"},
        {"never answered, server gone", false, false,
         " DOWNLOAD COMPLETE: 1 may be kept on server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_ = std::make_unique<ShapedClient>(std::chrono::seconds(2));
        ASSERT_EQ(client_->fceAttach(1), 0);
        FtpServer::Options options;
        if (c.closed)
            options.closes = {{QStringLiteral("DELE"), 1, true}};
        else
            options.mutes = {{QStringLiteral("DELE"), 1, true}};
        StartServer(options);
        const QByteArray a = Pattern(100000);
        ServerFile(QStringLiteral("a.wav"), a);
        if (!c.reachable) client_->afterDeleting = [this] { server_->Kill(); };
        UseProfile({true, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        EXPECT_EQ(shown_.last(), QLatin1String(c.line)) << shown_.join(u'|').toStdString();
        EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
        // Deleted each time: only the answer was lost.
        EXPECT_FALSE(OnServer("a.wav"));
        EXPECT_EQ(client_->deleted, QStringList{"a.wav"});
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
