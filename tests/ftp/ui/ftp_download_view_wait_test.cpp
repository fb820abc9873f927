// The looks and the waits of the Download view: first looks from the listing,
// what is waited for, a look that goes unanswered, a server's idle limit, the
// staging folder, and a Download pressed as a halted session ends.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "ftp/ftp_file_list.h"
#include "ftp/ftp_profiles.h"
#include "ftp/ftp_status.h"
#include "ftp/ftp_transfer.h"
#include "ftp/ui/ftp_download_view_fixture.h"

namespace velmora::test {
namespace {

// Lets the window run for the time given.
void Idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first looks are the listing's, from when it was read: a queue listed a
// window or more before Download waits for nothing, each file looked at again
// before its bytes; one listed less than a window before waits only the rest.
// A file whose upload went on after the listing and ended before its turn is
// placed, not skipped, after one wait, and fetched once. One whose upload
// goes on throughout waits at the end of the queue once, and is skipped when
// it is still changing then: the session ends, the upload still running.
TEST_F(FtpDownloadViewTest, TheListingsAgeDecidesWhatIsWaited) {
    enum class Grew { Never, BeforeDownload, AfterDownload, Throughout };
    struct Case {
        const char* what;
        int listedBeforeMs; // from the listing to the Download press
        Grew grew;          // z.wav grew after the listing, then stopped
        int waits;          // at most
    } cases[] = {
        {"listed more than a window before", 4500, Grew::Never, 0},
        {"listed less than a window before", 1500, Grew::Never, 1},
        {"an upload that ended after the listing", 4500, Grew::BeforeDownload, 1},
        {"an upload that ended between Download and its turn", 4500, Grew::AfterDownload, 1},
        {"an upload that goes on throughout", 4500, Grew::Throughout, 1},
    };
    view_->SetSettleWindow(std::chrono::seconds(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        FtpServer::Options options;
        options.logCommands = true;
        StartServer(options);
        const QByteArray a = Pattern(200000);
        QByteArray z = Pattern(100000);
        ServerFile(QStringLiteral("a.wav"), a);
        ServerFile(QStringLiteral("z.wav"), z);
        // An uploader adding to z.wav every half second, well within the
        // window, for a minute: far past the session's end (some 10 s),
        // though not for ever, so that a session waiting on it again and
        // again ends, and fails, once it stops.
        QProcess writer;
        if (c.grew == Grew::Throughout) {
            writer.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import sys, time\n"
                                         "with open(sys.argv[1], 'ab') as f:\n"
                                         "    for i in range(120):\n"
                                         "        f.write(b'u' * 1000); f.flush()\n"
                                         "        print('wrote', flush=True)\n"
                                         "        time.sleep(0.5)\n"),
                          root_.path() + QStringLiteral("/z.wav")});
            ASSERT_TRUE(writer.waitForReadyRead(30000));
        }
        UseProfile({false, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return window->listFtpList->count() == 2; }));
        const auto grow = [&] {
            QFile f(root_.path() + QStringLiteral("/z.wav"));
            if (!f.open(QIODevice::Append)) return;
            f.write(Pattern(50000));
            z += Pattern(50000);
        };
        if (c.grew == Grew::BeforeDownload) grow();
        Idle(c.listedBeforeMs);
        // While a.wav downloads, before z.wav's turn.
        const QMetaObject::Connection hook = QObject::connect(
            window->eMessage, &QLineEdit::textChanged, window.get(), [&](const QString& text) {
                if (c.grew == Grew::AfterDownload && text == QLatin1String(" FILE: a.wav")) grow();
            });
        window->cmdFtpListToDownload->click();
        window->bDownload->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
        QObject::disconnect(hook);
        if (c.grew == Grew::Throughout) {
            EXPECT_EQ(writer.state(), QProcess::Running) << "the upload ended before the check";
            writer.kill();
            writer.waitForFinished();
            EXPECT_TRUE(Shown(QStringLiteral(" FILE SKIPPED: changing: z.wav")))
                << shown_.join(u'|').toStdString();
            EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE: 1 of 2 skipped")))
                << shown_.join(u'|').toStdString();
            EXPECT_EQ(QueueEntries(), QStringList{"a.wav"});
            EXPECT_EQ(client_->deleted, QStringList{"a.wav"});
            EXPECT_TRUE(OnServer("z.wav"));
            // Never fetched: it changed at each look before its bytes.
            EXPECT_EQ(server_->Log().count(QStringLiteral("CMD RETR")), 1);
            EXPECT_EQ(WaitsShown(), 1) << shown_.join(u'|').toStdString();
            ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
            server_.reset();
            continue;
        }
        EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE"))) << shown_.join(u'|').toStdString();
        EXPECT_EQ(QueueEntries(), (QStringList{"a.wav", "z.wav"}));
        EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
        EXPECT_EQ(ReadAll(queue_ + "z.wav"), z);
        EXPECT_EQ(client_->deleted, (QStringList{"a.wav", "z.wav"}));
        // Each file fetched once: a file seen changing was not fetched then.
        EXPECT_EQ(server_->Log().count(QStringLiteral("CMD RETR")), 2);
        const int waits = WaitsShown();
        EXPECT_LE(waits, c.waits) << shown_.join(u'|').toStdString();
        if (c.grew != Grew::Never) EXPECT_EQ(waits, 1);
        // Only what was left of the window from the listing.
        for (const QString& line : shown_)
            if (line.startsWith(QLatin1String(" WAITING ")) && c.grew == Grew::Never)
                EXPECT_LT(line.section(u' ', 2, 2).toInt(), 4) << line.toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        server_.reset();
    }
}

// A first look the server does not answer (here within a stall bound of 2 s)
// counts as a look without facts at that time, for the rest of the queue too:
// the queue waits once, and its files are placed unverified, kept on the
// server, as the last line says. So on a server without MLSD whose LIST
// gives the minute, where the first look's MDTM goes unanswered: no file
// whose first look could not be had is deleted.
TEST_F(FtpDownloadViewTest, AFirstLookThatTimesOutStartsNoSecondWait) {
    struct Case {
        const char* what;
        QStringList refused;
        FtpServer::Options::Hold hold;
        int waits;
        QStringList deleted;
        const char* line;
    } cases[] = {
        // A listing without sizes: the queue's first looks come before
        // a.wav's entry.
        {"the first look",
         {"MLSD", "LIST"},
         {"SIZE", 1, -1},
         1,
         {},
         " DOWNLOAD COMPLETE: 2 kept on server"},
        // LIST's minute, and MDTM's time asked as the queue is looked at.
        {"MDTM of the first look",
         {"MLSD", "MLST"},
         {"MDTM", 1, -1},
         1,
         {},
         " DOWNLOAD COMPLETE: 2 kept on server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_ = std::make_unique<ShapedClient>(std::chrono::seconds(2));
        ASSERT_EQ(client_->fceAttach(1), 0);
        FtpServer::Options options;
        options.refused = c.refused;
        options.holds.push_back(c.hold);
        StartServer(options);
        const QByteArray a = Pattern(200000), b = Pattern(100000);
        ServerFile(QStringLiteral("a.wav"), a);
        ServerFile(QStringLiteral("b.wav"), b);
        UseProfile({true, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
        EXPECT_EQ(WaitsShown(), c.waits) << shown_.join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        EXPECT_EQ(shown_.last(), QLatin1String(c.line)) << shown_.join(u'|').toStdString();
        EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
        EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
        EXPECT_TRUE(OnServer("a.wav"));
        EXPECT_EQ(OnServer("b.wav"), c.deleted.isEmpty());
        EXPECT_EQ(client_->deleted, c.deleted);
        server_.reset();
    }
}

// A server that closes a control connection idle for a while (here 2 s,
// against a window of 5 s, as a 10 s limit against the program's 35 s): the
// wait sends NOOP often enough to keep it, or, where the server closes it
// anyway, the second look connects again and takes its look there. A
// Download pressed after the idle limit, within the window, asks for the
// first file again on a new connection. A NOOP refused or met by a close
// ends the keep-alive for that wait (one log-in more, at the next look), and
// never the session. Every file is placed and deleted on the server in the
// one session.
TEST_F(FtpDownloadViewTest, AServerThatClosesAnIdleConnectionStillHasEveryFilePlaced) {
    struct Case {
        const char* what;
        std::chrono::milliseconds keepAlive;
        bool noops;
        int logIns;
        int idleBeforeDownloadMs = 0; // 0: the profile downloads as it connects
        QStringList refused{};
        std::vector<FtpServer::Options::Close> closes{};
    } cases[] = {
        {"kept alive", std::chrono::milliseconds(500), true, 1},
        {"closed by the server, connected again", std::chrono::milliseconds(60000), false, 2},
        {"Download pressed after the idle limit", std::chrono::milliseconds(500), true, 2, 3000},
        // Each wait's NOOP refused (the wait for the listing's second
        // before the first file's bytes one of them): a log-in more each.
        {"a NOOP refused", std::chrono::milliseconds(500), true, -1, 0, {"NOOP"}},
        {"a NOOP met by a close", std::chrono::milliseconds(500), true, 2, 0, {}, {{"NOOP", 1}}},
    };
    view_->SetSettleWindow(std::chrono::seconds(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_ = std::make_unique<ShapedClient>(FtpClient::kStallLimit, c.keepAlive);
        ASSERT_EQ(client_->fceAttach(1), 0);
        FtpServer::Options options;
        options.idleTimeout = 2;
        options.logCommands = true;
        options.refused = c.refused;
        options.closes = c.closes;
        StartServer(options);
        const QByteArray a = Pattern(300000), b = Pattern(200000), d = Pattern(100000);
        ServerFile(QStringLiteral("a.wav"), a);
        ServerFile(QStringLiteral("b.wav"), b);
        ServerFile(QStringLiteral("d.wav"), d);
        UseProfile({c.idleBeforeDownloadMs == 0, true, {}});
        window->bConnect->click();
        if (c.idleBeforeDownloadMs > 0) {
            // The user lists, reads the list, then presses Download.
            ASSERT_TRUE(WaitFor([&] { return window->listFtpList->count() == 3; }));
            WaitFor([] { return false; }, c.idleBeforeDownloadMs);
            window->cmdFtpListToDownload->click();
            window->bDownload->click();
        }
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
        EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE"))) << shown_.join(u'|').toStdString();
        EXPECT_FALSE(Shown(QStringLiteral(" DOWNLOAD HALTED")));
        EXPECT_EQ(QueueEntries(), (QStringList{"a.wav", "b.wav", "d.wav"}));
        EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
        EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
        EXPECT_EQ(ReadAll(queue_ + "d.wav"), d);
        EXPECT_EQ(client_->deleted, (QStringList{"a.wav", "b.wav", "d.wav"}));
        EXPECT_TRUE(QDir(root_.path()).isEmpty());
        const QStringList log = server_->Log();
        EXPECT_EQ(log.contains(QStringLiteral("CMD NOOP")) ||
                      log.contains(QStringLiteral("REFUSED NOOP")),
                  c.noops);
        EXPECT_EQ(log.count(QStringLiteral("CMD PASS")),
                  c.logIns >= 0 ? c.logIns : 1 + log.count(QStringLiteral("REFUSED NOOP")))
            << log.join(u',').toStdString();
        if (c.logIns < 0) EXPECT_GE(log.count(QStringLiteral("REFUSED NOOP")), 1);
        EXPECT_FALSE(Shown(QStringLiteral(" FTP CONNECTION LOST: please restart Velmora")));
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        server_.reset();
    }
}

// On a server without MLSD the listed files are looked at as they are listed,
// one at a time while the window waits for nothing else. A press of the
// user's while such a look waits for the server (held here) is shown at once
// and carried out when the look returns, as pressed, once: Download pressed
// twice is one Download, never Download then Halt. A Disconnect ends the
// look at once.
TEST_F(FtpDownloadViewTest, APressWhileAListedFileIsLookedAtIsCarriedOutWhenTheLookReturns) {
    enum class Press { MoveAll, Download, DownloadTwice, Refresh, Disconnect };
    struct Case {
        const char* what;
        Press press;
        QStringList queued;
        int listings;
    } cases[] = {
        // Then Download, once the queue holds both.
        {"move-all", Press::MoveAll, {"a.wav", "b.wav"}, 1},
        // Both files queued by a click each, which needs no server.
        {"Download", Press::Download, {"a.wav", "b.wav"}, 1},
        {"Download twice", Press::DownloadTwice, {"a.wav", "b.wav"}, 1},
        {"Refresh", Press::Refresh, {}, 2},
        {"Disconnect", Press::Disconnect, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
        FtpServer::Options options;
        options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
        // The first file's look after the listing.
        options.holds.push_back({QStringLiteral("MDTM"), 1, 1.5});
        StartServer(options);
        const QByteArray a = Pattern(200000), b = Pattern(100000);
        ServerFile(QStringLiteral("a.wav"), a);
        ServerFile(QStringLiteral("b.wav"), b);
        // The press comes from the window's own turn while the look waits.
        QElapsedTimer pressed;
        bool pressedWhileWaiting = false, pressShown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!server_->Log().contains(QStringLiteral("HOLD MDTM"))) return;
            poll.stop();
            pressedWhileWaiting = client_->IsWaiting(0);
            pressed.start();
            switch (c.press) {
            case Press::MoveAll:
                window->cmdFtpListToDownload->click();
                break;
            case Press::Download:
            case Press::DownloadTwice:
                while (window->listFtpList->count() > 0)
                    view_->listFtpList_ItemClick(window->listFtpList->item(0));
                window->bDownload->click();
                // Shown at once, while the look still waits.
                pressShown = window->eMessage->text() == FtpPressTakenLine();
                if (c.press == Press::DownloadTwice) window->bDownload->click();
                break;
            case Press::Refresh:
                window->bList->click();
                break;
            case Press::Disconnect:
                window->bConnect->click();
                break;
            }
        });
        poll.start(20);
        UseProfile({false, true, {}});
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return pressed.isValid(); }));
        EXPECT_TRUE(pressedWhileWaiting);
        if (c.press == Press::Download || c.press == Press::DownloadTwice)
            EXPECT_TRUE(pressShown) << shown_.join(u'|').toStdString();
        if (c.press == Press::MoveAll) EXPECT_TRUE(Shown(FtpPressTakenLine()));
        if (c.press == Press::MoveAll) {
            ASSERT_TRUE(WaitFor([&] { return window->listFtpDownloadList->count() == 2; }));
            window->bDownload->click();
        }
        if (c.press == Press::Disconnect) {
            ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
            // Well inside the hold: the look was ended, not waited for.
            EXPECT_LT(pressed.elapsed(), 1500);
        } else if (c.press == Press::Refresh) {
            ASSERT_TRUE(WaitFor([&] {
                return shown_.count(QStringLiteral(" FTP FILE LIST REFRESHED")) == 2;
            })) << shown_.join(u'|').toStdString();
            EXPECT_EQ(window->listFtpList->count(), 2);
            EXPECT_TRUE(state().FtpConnected);
            window->bConnect->click();
        }
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }))
            << shown_.join(u'|').toStdString();
        EXPECT_EQ(shown_.count(QStringLiteral(" REFRESHING FTP FILE LIST")), c.listings);
        EXPECT_EQ(QueueEntries(), c.queued);
        EXPECT_EQ(client_->deleted, c.queued);
        EXPECT_FALSE(Shown(QStringLiteral(" DOWNLOAD HALTED"))) << shown_.join(u'|').toStdString();
        if (!c.queued.isEmpty()) {
            EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE")))
                << shown_.join(u'|').toStdString();
            EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
            EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
        }
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        server_.reset();
    }
}

// Download pressed while the files listed are still being looked at (the
// second look held here) looks at the rest of the queue at once: the queue
// waits the window once, from the last of its first looks, and not again as
// each later file reaches the head of the queue.
TEST_F(FtpDownloadViewTest, DownloadPressedBeforeTheListingLooksAreDoneWaitsOnce) {
    FtpServer::Options options;
    options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
    options.holds.push_back({QStringLiteral("MDTM"), 2, 1});
    StartServer(options);
    const QByteArray a = Pattern(30000), b = Pattern(20000), d = Pattern(10000);
    ServerFile(QStringLiteral("a.wav"), a);
    ServerFile(QStringLiteral("b.wav"), b);
    ServerFile(QStringLiteral("d.wav"), d);
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!server_->Log().contains(QStringLiteral("HOLD MDTM"))) return;
        poll.stop();
        pressed = true;
        // Queued by a click each, which needs no server.
        while (window->listFtpList->count() > 0)
            view_->listFtpList_ItemClick(window->listFtpList->item(0));
        window->bDownload->click();
    });
    poll.start(20);
    UseProfile({false, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return pressed; }));
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE"))) << shown_.join(u'|').toStdString();
    EXPECT_EQ(WaitsShown(), 1) << shown_.join(u'|').toStdString();
    EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
    EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
    EXPECT_EQ(ReadAll(queue_ + "d.wav"), d);
    EXPECT_EQ(client_->deleted, (QStringList{"a.wav", "b.wav", "d.wav"}));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
}

// A look after the listing that goes unanswered (within a stall bound of 2 s
// here) ends those looks: no other file is looked at, so that no press waits
// behind a thousand stall bounds; a press right after it is carried out at
// once.
TEST_F(FtpDownloadViewTest, TheListingLooksEndWhenOneGoesUnanswered) {
    client_ = std::make_unique<ShapedClient>(std::chrono::seconds(2));
    ASSERT_EQ(client_->fceAttach(1), 0);
    FtpServer::Options options;
    options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
    options.holds.push_back({QStringLiteral("MDTM"), 1, -1});
    StartServer(options);
    for (const char* name : {"a.wav", "b.wav", "d.wav"})
        ServerFile(QLatin1String(name), Pattern(10000));
    UseProfile({false, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return server_->Log().contains(QStringLiteral("HOLD MDTM")); }));
    // The stall bound twice over.
    Idle(4000);
    EXPECT_EQ(server_->Log().count(QStringLiteral("CMD MDTM")), 1)
        << server_->Log().join(u',').toStdString();
    window->cmdFtpListToDownload->click();
    EXPECT_EQ(window->listFtpDownloadList->count(), 3);
    EXPECT_FALSE(Shown(FtpPressTakenLine()));
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
}

// A new listing takes its own first looks: a file changed between two
// listings is looked at anew after the second, so that a Download a window
// after it waits for nothing and takes the file as it is now.
TEST_F(FtpDownloadViewTest, ANewListingTakesItsOwnFirstLooks) {
    FtpServer::Options options;
    options.refused = {QStringLiteral("MLSD"), QStringLiteral("MLST")};
    options.logCommands = true;
    StartServer(options);
    QByteArray a = Pattern(100000);
    const QByteArray b = Pattern(50000);
    ServerFile(QStringLiteral("a.wav"), a);
    ServerFile(QStringLiteral("b.wav"), b);
    const std::chrono::milliseconds settle(2000);
    view_->SetSettleWindow(settle);
    UseProfile({false, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return server_->Log().count(QStringLiteral("CMD MDTM")) == 2; }));
    {
        QFile f(root_.path() + QStringLiteral("/a.wav"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(Pattern(5000));
        a += Pattern(5000);
    }
    window->bList->click();
    ASSERT_TRUE(WaitFor([&] { return server_->Log().count(QStringLiteral("CMD MDTM")) == 4; }))
        << server_->Log().join(u',').toStdString();
    Idle(int(settle.count()) + 500);
    window->cmdFtpListToDownload->click();
    window->bDownload->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE"))) << shown_.join(u'|').toStdString();
    EXPECT_EQ(WaitsShown(), 0) << shown_.join(u'|').toStdString();
    EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
    EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
    EXPECT_EQ(client_->deleted, (QStringList{"a.wav", "b.wav"}));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
}

// Of a long listing without MLSD only the list's first rows are looked at as
// it is listed; a file queued from further down is looked at next, so that a
// window after it was queued its Download waits for nothing.
TEST_F(FtpDownloadViewTest, AFileQueuedFromFarDownALongListIsLookedAtNext) {
    QByteArray listing;
    for (int i = 0; i < FtpDownloadView::kRowsLookedAtWhenListed; ++i)
        listing += QStringLiteral("a%1.wav\r\n").arg(i, 6, 10, QLatin1Char('0')).toLatin1();
    listing += "zzz.wav\r\n";
    FtpServer::Options options;
    // Names only from the listing (MLSD refused): the names above are not
    // on the server, and each costs a look.
    options.listing = listing;
    StartServer(options);
    const QByteArray z = Pattern(100000);
    ServerFile(QStringLiteral("zzz.wav"), z);
    const std::chrono::milliseconds settle(2000);
    view_->SetSettleWindow(settle);
    UseProfile({false, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] {
        return window->listFtpList->count() == FtpDownloadView::kRowsLookedAtWhenListed + 1;
    }));
    QListWidgetItem* last = window->listFtpList->item(window->listFtpList->count() - 1);
    ASSERT_EQ(last->text(), QStringLiteral("zzz.wav"));
    view_->listFtpList_ItemClick(last);
    // A window and a half after it was queued.
    Idle(int(settle.count() * 3 / 2));
    window->bDownload->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE"))) << shown_.join(u'|').toStdString();
    EXPECT_EQ(WaitsShown(), 0) << shown_.join(u'|').toStdString();
    EXPECT_EQ(ReadAll(queue_ + "zzz.wav"), z);
    EXPECT_FALSE(OnServer("zzz.wav"));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
}

// Something else under the staging folder's name in the queue folder: a file
// is moved aside under a numbered name, whole, and the downloads go on; what
// cannot be moved aside is told as what it is.
TEST_F(FtpDownloadViewTest, AFileInTheStagingFoldersPlaceIsMovedAsideAndKept) {
    StartServer();
    const QByteArray a = Pattern(100000);
    ServerFile(QStringLiteral("a.wav"), a);
    {
        QFile f(queue_ + QStringLiteral(".staging"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's");
    }
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD COMPLETE"))) << shown_.join(u'|').toStdString();
    EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
    EXPECT_EQ(ReadAll(queue_ + ".staging_1"), "someone's");
    EXPECT_TRUE(QFileInfo(queue_ + ".staging").isDir());
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));

    // A link there is not moved: the session says why it cannot write.
    ServerFile(QStringLiteral("b.wav"), a);
    QDir(queue_ + ".staging").removeRecursively();
    ASSERT_TRUE(QFile::link(queue_ + ".staging_1", queue_ + ".staging"));
    shown_.clear();
    dialogs.Answer(DialogAnswer::Ok);
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    EXPECT_TRUE(Shown(QStringLiteral(" CANNOT WRITE FILE: .staging not a folder")))
        << shown_.join(u'|').toStdString();
    EXPECT_TRUE(OnServer("b.wav"));
    EXPECT_EQ(ReadAll(queue_ + ".staging_1"), "someone's");
    EXPECT_EQ(dialogs.remainingAnswers(), 0);
}

// Halt during the wait, then Download at once: the halted session ends as
// it says (its disconnect a second later), the Download is refused with the
// halt's own line, and the captions match the session throughout.
TEST_F(FtpDownloadViewTest, HaltThenDownloadAtOnceLeavesTheViewAsItsCaptionsSay) {
    StartServer();
    ServerFile(QStringLiteral("a.wav"), Pattern(100000));
    ServerFile(QStringLiteral("b.wav"), Pattern(100000));
    bool halted = false, pressedAgain = false;
    const QMetaObject::Connection hook = QObject::connect(
        window->eMessage, &QLineEdit::textChanged, window.get(), [&](const QString& text) {
            if (!halted && text.startsWith(QLatin1String(" WAITING "))) {
                halted = true;
                QTimer::singleShot(0, [this] { window->bDownload->click(); });
            }
            if (halted && !pressedAgain && text == QLatin1String(" DOWNLOAD HALTED")) {
                pressedAgain = true;
                QTimer::singleShot(0, [this] {
                    EXPECT_TRUE(window->bDownload->isEnabled());
                    window->bDownload->click();
                });
            }
        });
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
    QObject::disconnect(hook);
    ASSERT_TRUE(pressedAgain);
    // The refused press said so, after the halt.
    const qsizetype haltedAt = shown_.indexOf(QStringLiteral(" DOWNLOAD HALTED"));
    ASSERT_GE(haltedAt, 0);
    EXPECT_EQ(shown_.indexOf(QStringLiteral(" DOWNLOAD HALTED: please wait"), haltedAt),
              haltedAt + 1)
        << shown_.join(u'|').toStdString();
    EXPECT_FALSE(Shown(QStringLiteral(" Not connected."))) << shown_.join(u'|').toStdString();
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(state().FtpConnected);
    EXPECT_EQ(window->bDownload->text(), QStringLiteral("Download"));
    EXPECT_TRUE(QueueEntries().isEmpty()) << QueueEntries().join(' ').toStdString();
    EXPECT_TRUE(OnServer("a.wav") && OnServer("b.wav"));
}

// The list shows the size the listing gave where the server refuses SIZE
// (MLSD's, or the LIST line's), and no folder where the listing tells them
// apart.
TEST_F(FtpDownloadViewTest, TheListShowsTheListingsSizesAndNoFolders) {
    struct Case {
        const char* what;
        QStringList refused;
        QStringList items;
    } cases[] = {
        {"MLSD", {}, {"[0.30 MB] a.wav", "[1 MB] b.wav"}},
        {"NLST and LIST", {"MLSD"}, {"[0.30 MB] a.wav", "[1 MB] b.wav"}},
        // Names only: the sizes are unknown and a folder cannot be told.
        {"names only", {"MLSD", "LIST"}, {"[0.00 MB] a.wav", "[0.00 MB] b.wav", "[0.00 MB] sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options;
        options.sizeReply = QStringLiteral("550 SIZE not allowed.");
        options.refused = c.refused;
        StartServer(options);
        ServerFile(QStringLiteral("a.wav"), Pattern(300000));
        ServerFile(QStringLiteral("b.wav"), Pattern(1000000));
        ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("sub")));
        window->chkFtpIncludeBytesInFileList->setChecked(true);
        UseProfile();
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return window->listFtpList->count() > 0; }));
        QStringList items = Items(window->listFtpList);
        items.sort();
        EXPECT_EQ(items, c.items);
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
        server_.reset();
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
    }
}

// Every line the status box shows is shown whole in the window as it is
// shown, at its design size and with its style's font (in two lines or a
// smaller font where one line of the box's own font is too short): the
// connection's, listing's and transfer's own texts, with a host of forty
// letters and its port as Connect shows it; the library's error texts as the
// box rewords them; the wait line for every count the window's wait can
// show, each skip line naming a file of a dozen letters, each line that ends
// a session, and the queue's last line with counts of up to three digits (up
// to two where it has two counts).
TEST_F(FtpDownloadViewTest, EveryLineOfTheDownloadFitsTheStatusBoxOfTheShownWindow) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QStringList lines;
    // Connect shows the profile's Server ID as the user typed it: a host the
    // resolver refuses at once, so that the connection fails fast.
    const QString host = QStringLiteral("ftp.northwest-regional-transcrib.invalid");
    ASSERT_EQ(host.size(), 40);
    client_ = std::make_unique<ShapedClient>(std::chrono::seconds(2));
    ASSERT_EQ(client_->fceAttach(1), 0);
    FtpProfile p;
    p.FtpServerName = QStringLiteral("Northwest Regional");
    p.FtpServerID = host + QStringLiteral(":2121");
    p.FtpServerUserID = QStringLiteral("clerk");
    p.FtpServerPassword = QStringLiteral("pass");
    ASSERT_TRUE(FtpProfiles(database()).Write(1, p));
    settings().FtpServerSelection = QStringLiteral("0");
    view_->ShowFtpDownloadView();
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->text() == QLatin1String("Connect"); }));
    const QString connecting =
        QStringLiteral(" CONNECTING TO: ") + p.FtpServerID + QStringLiteral(", please wait");
    ASSERT_TRUE(Shown(connecting)) << shown_.join(u'|').toStdString();
    lines << connecting;
    for (const char* text :
         {" CANNOT ATTACH: to FTP Client Module", " CONNECTED", " DISCONNECTED", " NOT CONNECTED",
          " REFRESHING FTP FILE LIST", " FTP FILE LIST REFRESHED", " NO FILES AVAILABLE",
          " NO FILES AVAILABLE: that meet the selected file types", " FILE LENGTH:  2147483648",
          " FILE: a-growing.wav", " BYTES TRANSFERRED: 2,147,483,648 bytes  100%",
          " DOWNLOAD HALTED: please wait", " DOWNLOAD HALTED", " DOWNLOAD COMPLETE",
          " FTP CONNECTION LOST: please restart Velmora", " DOWNLOAD TO FILTER PATH: Default",
          " DOWNLOAD TO: Default", " DOWNLOAD TO \\Documents\\Northwest Regional",
          " DOWNLOAD TO: \\Documents\\Northwest Regional"})
        lines << QLatin1String(text);
    // The library's texts, as the box shows them (three reworded).
    for (int code = FCE_ERR_INIT; code >= FCE_ERR_NOT_STARTED; --code) {
        QString text;
        ASSERT_GT(client_->fceErrorText(0, code, text), 0) << code;
        lines << RewordFtpStatus(u' ' + text);
    }
    const qint64 longest =
        std::chrono::duration_cast<std::chrono::seconds>(kFtpSettleWindow).count();
    for (const qint64 seconds : {qint64(1), qint64(2), qint64(10), longest}) {
        SCOPED_TRACE(seconds);
        const QString line = FtpWaitLine(seconds);
        EXPECT_TRUE(line.contains(QString::number(seconds))) << line.toStdString();
        lines << line;
    }
    // A dictation's name, as the download names it on its line.
    const QString dictation = QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 "
                                             "X-1001 0 P_.wav");
    lines << QStringLiteral(" FILE: ") + dictation
          << FtpSkipLine(FtpSkipReason::Changing, dictation);
    const QString name = QStringLiteral("a-growing.wav");
    for (const FtpSkipReason reason :
         {FtpSkipReason::Changing, FtpSkipReason::Gone, FtpSkipReason::Closed,
          FtpSkipReason::NotSent, FtpSkipReason::NotAFile}) {
        const QString line = FtpSkipLine(reason, name);
        EXPECT_TRUE(line.startsWith(QLatin1String(" FILE SKIPPED: "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(": ") + name)) << line.toStdString();
        lines << line;
    }
    for (const FtpStopReason reason :
         {FtpStopReason::NotChecked, FtpStopReason::TooLong, FtpStopReason::Incomplete,
          FtpStopReason::Failed, FtpStopReason::NameRefused, FtpStopReason::StagingNotFolder,
          FtpStopReason::CannotWrite})
        lines << FtpStopLine(reason);
    struct Counts {
        int placed, skipped, kept, mayBeKept;
        const char* line;
    } counts[] = {
        {3, 0, 0, 0, " DOWNLOAD COMPLETE"},
        {1, 998, 0, 0, " DOWNLOAD COMPLETE: 998 of 999 skipped"},
        {999, 0, 999, 0, " DOWNLOAD COMPLETE: 999 kept on server"},
        {99, 99, 99, 0, " DOWNLOAD COMPLETE: 99 skipped, 99 kept"},
        {0, 999, 0, 0, " NOTHING DOWNLOADED: 999 skipped"},
        {999, 0, 0, 999, " DOWNLOAD COMPLETE: 999 may be kept on server"},
        {99, 0, 99, 99, " DOWNLOAD COMPLETE: 99 kept, 99 may be kept"},
        {99, 99, 0, 99, " DOWNLOAD COMPLETE: 99 skipped, 99 may be kept"},
        {99, 99, 99, 99, " DOWNLOAD COMPLETE: 99 skipped, 99 kept, 99 may be kept"},
    };
    for (const Counts& c : counts) {
        EXPECT_EQ(FtpQueueEndLine(c.placed, c.skipped, c.kept, c.mayBeKept), QLatin1String(c.line));
        lines << QLatin1String(c.line);
    }
    // Files left on the server as placed before.
    struct Already {
        int placed, skipped, kept, mayBeKept, already;
        const char* line;
    } already[] = {
        {0, 0, 0, 0, 999, " NOTHING NEW: 999 already downloaded"},
        {3, 0, 0, 0, 999, " DOWNLOAD COMPLETE: 999 already downloaded"},
        {99, 0, 99, 0, 999, " DOWNLOAD COMPLETE: 99 kept on server, 999 already downloaded"},
        {0, 999, 0, 0, 999, " NOTHING DOWNLOADED: 999 skipped, 999 already downloaded"},
        {99, 99, 99, 99, 999,
         " DOWNLOAD COMPLETE: 99 skipped, 99 kept, 99 may be kept, 999 already downloaded"},
    };
    for (const Already& c : already) {
        EXPECT_EQ(FtpQueueEndLine(c.placed, c.skipped, c.kept, c.mayBeKept, c.already),
                  QLatin1String(c.line));
        lines << QLatin1String(c.line);
    }
    // The memory of placed files not kept: told in words of their own, at
    // the end of every last line.
    for (const FtpMemoryTrouble trouble :
         {FtpMemoryTrouble::CannotRead, FtpMemoryTrouble::CannotWrite}) {
        const QString told = FtpNotRememberedLine(trouble);
        EXPECT_TRUE(told.contains(QLatin1String("NOT REMEMBERED"))) << told.toStdString();
        lines << told;
        for (const Already& c : already) {
            const QString line =
                FtpQueueEndLine(c.placed, c.skipped, c.kept, c.mayBeKept, c.already, trouble);
            EXPECT_TRUE(line.startsWith(QLatin1String(c.line))) << line.toStdString();
            EXPECT_TRUE(line.contains(QLatin1String(", not remembered: "))) << line.toStdString();
            lines << line;
        }
        lines << FtpQueueEndLine(3, 0, 0, 0, 0, trouble);
    }
    for (const FtpDeleteOutcome outcome :
         {FtpDeleteOutcome::Deleted, FtpDeleteOutcome::Kept, FtpDeleteOutcome::MayBeKept}) {
        const QString line = FtpRetriedDeleteLine(outcome, dictation);
        EXPECT_TRUE(line.startsWith(QLatin1String(" DELETE RETRIED: "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(": ") + dictation)) << line.toStdString();
        lines << line;
    }
    lines << FtpLeftOnServerLine(999, 0) << FtpLeftOnServerLine(0, 999)
          << FtpLeftOnServerLine(999, 999) << FtpPressTakenLine();
    lines.removeDuplicates();
    for (const QString& line : lines)
        EXPECT_TRUE(FitsStatusBox(line)) << line.toStdString();

    // Shown in the window: a skip line naming a dictation, longer than the
    // box's one line, in two lines, each inside the box.
    const QString skipped = FtpSkipLine(FtpSkipReason::Changing, dictation);
    status_->Display(skipped);
    const StatusLineBox::Layout layout = window->eMessage->LayoutFor(skipped);
    ASSERT_EQ(layout.lines.size(), 2) << layout.pixelSize;
    EXPECT_EQ(window->eMessage->text(), skipped);

    // A name longer than the box holds in any way: the line's start, which
    // says what happened, stays in view.
    const QString longLine = FtpSkipLine(FtpSkipReason::Changing, QString(200, u'n') + ".wav");
    ASSERT_FALSE(FitsStatusBox(longLine));
    status_->Display(longLine);
    EXPECT_EQ(window->eMessage->text(), longLine);
    EXPECT_EQ(window->eMessage->cursorPosition(), 0);
}

} // namespace
} // namespace velmora::test
