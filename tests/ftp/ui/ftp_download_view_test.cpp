/*
 * Runs the download view of a test window against a test FTP server and checks the results in four
 * places: the window's controls, the status texts gathered in shown_, the queue folder on disk,
 * and the server's own files. Where a server is used it is started and the profile stored before
 * Connect is clicked, as that click logs in and lists the folder before it returns. Downloads go
 * on after the click, so the tests wait for a status text. Actions that must fall in the middle of
 * a listing or a move are run from hooks on the controls or the client.
 */
#include "ftp/ui/ftp_download_view_fixture.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>

namespace velmora::test {
namespace {

// Walks one whole session, connect and disconnect, by the button alone. The profile must be in
// place before the first click, and the size setting too, because the rows get their size prefix
// as the list is filled.
TEST_F(FtpDownloadViewTest, ConnectListsTheFolderWithSizesAndDisconnectEmptiesIt) {
    StartServer();
    ServerFile(QStringLiteral("b.wav"), QByteArray(500000, 'b'));
    ServerFile(QStringLiteral("a.wav"), QByteArray(3000000, 'a'));
    ServerFile(QStringLiteral("0001 0 A 1 1 1 2026 9 5 7 12 0 3 R 0 P_.wav"), "p");
    UseProfile();
    // click() sends the same signals as a user's click, so this also checks that the stored
    // setting follows the box; the rows below depend on it.
    window->chkFtpIncludeBytesInFileList->click();
    EXPECT_TRUE(settings().FtpIncludeMegabytesInList);
    window->bConnect->click();
    EXPECT_TRUE(state().FtpConnected);
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("Disconnect"));
    EXPECT_TRUE(window->bConnect->isEnabled());
    EXPECT_FALSE(window->comboFtpServerNames->isEnabled());
    // A megabyte is 1,000,000 bytes here: 500000 bytes read as 0.50 (1,048,576 would give 0.48)
    // and the one-byte file as 0. The prefix takes part in the order, which is why b.wav comes
    // before a.wav. The caption below adds up the bytes, 3,500,001, to 3.50.
    EXPECT_EQ(Items(window->listFtpList),
              (QStringList{"[0 MB] 0001 0 A 1 1 1 2026 9 5 7 12 0 3 R 0 P_.wav", "[0.50 MB] b.wav",
                           "[3 MB] a.wav"}));
    EXPECT_EQ(window->listFtpList->item(0)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(window->frameFtpFilename->title(),
              QStringLiteral("Files in FTP Folder: 3  [3.50 MB]"));
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" FTP FILE LIST REFRESHED"));
    EXPECT_TRUE(window->cmdFtpListToDownload->isEnabled());
    EXPECT_FALSE(window->bDownload->isEnabled());

    // A Connect pressed while the disconnect pauses is refused visibly: the
    // button is disabled until the disconnect has ended.
    bool enabledDuring = true;
    // The slot runs inside the setText that shows the message, so the button is sampled while the
    // disconnect is still under way. Qt ignores click() on a disabled button; were the button
    // enabled, this click would begin a new connect and the checks of the disconnected state below
    // would show it.
    const QMetaObject::Connection hook = QObject::connect(
        window->eMessage, &QLineEdit::textChanged, window.get(), [&](const QString& text) {
            if (text != QLatin1String(" DISCONNECTED")) return;
            enabledDuring = window->bConnect->isEnabled();
            window->bConnect->click();
        });
    window->bConnect->click();
    // The hook has to go once the disconnect returns, since it would otherwise act on later
    // messages too and it writes to a local of this test.
    QObject::disconnect(hook);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(window->bConnect->isEnabled());
    EXPECT_FALSE(state().FtpConnected);
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("Connect"));
    EXPECT_EQ(window->listFtpList->count(), 0);
    EXPECT_EQ(window->frameFtpFilename->title(), QStringLiteral("Files in FTP Folder: 0"));
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DISCONNECTED"));
    // The connect and the disconnect share this list, so a pause added, dropped or moved in either
    // one changes it.
    EXPECT_EQ(pauses_, (QList<double>{0, 1, 1}));
    EXPECT_TRUE(window->comboFtpServerNames->isEnabled());
}

// The connect shows the arrow pointer while it logs in, whatever pointer an
// earlier step left on the screen; that step still takes its own back.
TEST_F(FtpDownloadViewTest, ConnectShowsTheArrowPointer) {
    StartServer();
    UseProfile();
    // Qt keeps override pointers on a stack. This pushes the wait pointer as an unfinished earlier
    // step would, so the connect has to cover it and not merely leave the pointer alone.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // No pointer shape has the value -1, so if the connecting message never appears the comparison
    // below fails instead of passing by default.
    int shapeWhileConnecting = -1;
    const QMetaObject::Connection hook = QObject::connect(
        window->eMessage, &QLineEdit::textChanged, window.get(), [&](const QString& text) {
            if (!text.startsWith(QLatin1String(" CONNECTING TO: "))) return;
            const QCursor* pointer = QGuiApplication::overrideCursor();
            // Without an override the widgets show their normal pointer, which is counted as the
            // arrow here.
            shapeWhileConnecting = pointer ? int(pointer->shape()) : int(Qt::ArrowCursor);
        });
    window->bConnect->click();
    QObject::disconnect(hook);
    ASSERT_TRUE(state().FtpConnected);
    EXPECT_EQ(shapeWhileConnecting, int(Qt::ArrowCursor));
    // One restore must empty the stack. Had the connect left a pointer of its own behind, this
    // call would take that one off and the wait pointer would still be there.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With no named folder in the list, Connect says so in a box and changes
// nothing else.
TEST_F(FtpDownloadViewTest, ConnectWithNoNamedFolderSaysSo) {
    // No profile is stored and no server started, so the folder combo stays empty; the ASSERT
    // after this makes sure of that before the click, or a real connect would be tried.
    view_->ShowFtpDownloadView();
    ASSERT_TRUE(window->comboFtpServerNames->currentText().isEmpty());
    window->bConnect->click();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Velmora - FTP Connect"));
    EXPECT_EQ(dialogs.shown()[0].text,
              QStringLiteral("There is no named FTP Folder to connect to.\n\n\rName an FTP Folder "
                             "on the Toolbox's FTP SETTINGS page, then click Connect again."));
    EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::Ok);
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(state().FtpConnected);
    // The refusal goes to the box alone; the status line is never written, so no connect was
    // begun.
    EXPECT_TRUE(shown_.isEmpty());
}

// A refused log-in has to undo what the connect changed: the caption, the button, the folder combo
// and the menus all return to their usable state, and the status line keeps the reason.
TEST_F(FtpDownloadViewTest, ABadPasswordShowsTheTextAndLeavesTheProgramDisconnected) {
    StartServer();
    UseProfile({false, false, QStringLiteral("wrong")});
    // The menus are turned off beforehand so that the loop at the end can tell that the failed
    // connect turns them on again; if they were on already, it would pass without anything having
    // been done.
    window->SetWorkMenusEnabled(false);
    // A caption with a mnemonic in it must still start a connect, and the failure must put back
    // this very text and not a plain Connect.
    window->bConnect->setText(QStringLiteral("C&onnect"));
    window->bConnect->click();
    EXPECT_EQ(window->eMessage->text(),
              QStringLiteral(" Log-in refused: check user name and password."));
    EXPECT_FALSE(state().FtpConnected);
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("C&onnect"));
    EXPECT_TRUE(window->bConnect->isEnabled());
    EXPECT_TRUE(window->comboFtpServerNames->isEnabled());
    for (QAction* menu : window->WorkMenus())
        EXPECT_TRUE(menu->isEnabled()) << menu->objectName().toStdString();
    // The password stored above is the word looked for, so no status text along the way, not just
    // the last one, may show it.
    for (const QString& text : shown_)
        EXPECT_FALSE(text.contains(QStringLiteral("wrong"))) << text.toStdString();
}

// An error while listing counts as the end of the session: the view goes back to its disconnected
// state by itself, without a click on Disconnect.
TEST_F(FtpDownloadViewTest, AListingErrorDisconnectsFully) {
    StartServer();
    UseProfile();
    window->bConnect->click();
    ASSERT_TRUE(state().FtpConnected);
    // The server goes away only after the log-in has been checked, so the List click is what meets
    // the dead connection.
    server_->Kill();
    window->bList->click();
    EXPECT_FALSE(state().FtpConnected);
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(window->bList->isEnabled());
    EXPECT_TRUE(window->comboFtpServerNames->isEnabled());
}

TEST_F(FtpDownloadViewTest, TheQueueMovesFilesBothWaysAndSetsWhatIsUsable) {
    window->comboFilterChoice->addItem(QStringLiteral("Default"));
    for (const char* text : {"[1.00 MB] a.wav", "[2.00 MB] b.wav", "[0.50 MB] c P_.wav"})
        window->listFtpList->addItem(QString::fromLatin1(text));
    view_->listFtpList_ItemClick(window->listFtpList->item(1));
    EXPECT_EQ(Items(window->listFtpDownloadList), QStringList{"[2.00 MB] b.wav"});
    EXPECT_EQ(window->frameFtpDownloadList->title(),
              QStringLiteral("Files Queued for Download: 1  [2 MB]"));
    EXPECT_EQ(window->frameFtpFilename->title(),
              QStringLiteral("Files in FTP Folder: 2  [1.50 MB]"));
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DOWNLOAD TO: Default"));
    EXPECT_TRUE(window->bDownload->isEnabled());
    EXPECT_TRUE(window->cmdFtpDownloadToList->isEnabled());

    // Move-all adds to what is queued already and puts the whole queue in order again: b.wav was
    // there first and ends up last. The emptied folder list then goes off together with its
    // move-all button.
    view_->cmdFtpListToDownload_Click();
    EXPECT_EQ(Items(window->listFtpDownloadList),
              (QStringList{"[0.50 MB] c P_.wav", "[1.00 MB] a.wav", "[2.00 MB] b.wav"}));
    EXPECT_FALSE(window->listFtpList->isEnabled());
    EXPECT_FALSE(window->cmdFtpListToDownload->isEnabled());
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DOWNLOAD TO FILTER PATH: Default"));
    EXPECT_EQ(window->frameFtpFilename->title(), QStringLiteral("Files in FTP Folder: 0"));

    // While a download runs the queue refuses clicks.
    window->bDownload->setText(QStringLiteral("Halt"));
    // Only the caption was changed and no transfer runs, so this shows that the view takes the
    // word Halt on the button as the sign of a running download. The row count must stay at 3.
    view_->listFtpDownloadList_ItemClick(window->listFtpDownloadList->item(0));
    EXPECT_EQ(window->listFtpDownloadList->count(), 3);
    window->bDownload->setText(QStringLiteral("Download"));

    // Each click takes its row out of the queue and the next one moves up, so row 0 is fetched
    // anew every time. The third click empties the queue, which must turn the queue side off and
    // clear the status line.
    for (int i = 0; i < 3; ++i)
        view_->listFtpDownloadList_ItemClick(window->listFtpDownloadList->item(0));
    EXPECT_EQ(window->listFtpDownloadList->count(), 0);
    EXPECT_FALSE(window->bDownload->isEnabled());
    EXPECT_FALSE(window->cmdFtpDownloadToList->isEnabled());
    EXPECT_FALSE(window->frameFtpDownloadList->isEnabled());
    EXPECT_EQ(window->eMessage->text(), QString());
    EXPECT_EQ(window->frameFtpDownloadList->title(),
              QStringLiteral("Files Queued for Download: 0"));

    // With the document type chosen the target is a folder named after the FTP folder instead of
    // the filter. The first item added to an empty QComboBox becomes the current one, so Office
    // needs no picking.
    window->comboFtpFileTypesToList->setCurrentIndex(2);
    window->comboFtpServerNames->addItem(QStringLiteral("Office"));
    view_->cmdFtpListToDownload_Click();
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DOWNLOAD TO \\Documents\\Office"));
    // The way back must restore the first state: three rows, the same total of 3.50, move-all
    // usable and nothing to download.
    view_->cmdFtpDownloadToList_Click();
    EXPECT_EQ(window->listFtpList->count(), 3);
    EXPECT_FALSE(window->bDownload->isEnabled());
    EXPECT_TRUE(window->cmdFtpListToDownload->isEnabled());
    EXPECT_EQ(window->frameFtpFilename->title(),
              QStringLiteral("Files in FTP Folder: 3  [3.50 MB]"));
}

// With the profile's first flag set, Connect goes on to queue and download the folder without
// another click. The second flag, which deletes downloaded files from the server, is off, so all
// three must still be there at the end.
TEST_F(FtpDownloadViewTest, ThreeFilesDownloadInOrderAndTheConnectionCloses) {
    StartServer();
    ServerFile(QStringLiteral("one.wav"), QByteArray(300000, '1'));
    ServerFile(QStringLiteral("two.wav"), QByteArray(200000, '2'));
    ServerFile(QStringLiteral("three.wav"), QByteArray(100000, '3'));
    window->chkFtpIncludeBytesInFileList->setChecked(true);
    UseProfile({true, false, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD COMPLETE")); }));
    // With sizes shown the rows go in the order of their texts.
    EXPECT_EQ(queueCaptions_, (QStringList{"Files Queued for Download: 3  [0.60 MB]",
                                           "Files Queued for Download: 2  [0.50 MB]",
                                           "Files Queued for Download: 1  [0.30 MB]"}));
    // The length of the prefix looked for is 7 characters, both spaces counted, so mid(7) leaves
    // the bare file name.
    QStringList order;
    for (const QString& text : shown_)
        if (text.startsWith(QLatin1String(" FILE: "))) order << text.mid(7);
    // The rows begin with 0.10, 0.20 and 0.30, so the smallest file goes first. The captions fall
    // the same way: 0.60, then 0.50 without three.wav, then 0.30 without two.wav.
    EXPECT_EQ(order, (QStringList{"three.wav", "two.wav", "one.wav"}));
    // The first looks were taken for the whole queue: it waits once, saying
    // so in a line that fits the box and counts down.
    EXPECT_EQ(WaitsShown(), 1) << shown_.join(u'|').toStdString();
    // This is the order of names in the folder and says nothing of the order in which the files
    // arrived.
    EXPECT_EQ(QueueEntries(), (QStringList{"one.wav", "three.wav", "two.wav"}));
    EXPECT_EQ(ReadAll(queue_ + "two.wav"), QByteArray(200000, '2'));
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(state().FtpConnected);
    EXPECT_EQ(window->frameFtpDownloadList->title(),
              QStringLiteral("Files Queued for Download: 0"));
    EXPECT_TRUE(OnServer("one.wav") && OnServer("two.wav") && OnServer("three.wav"));
    EXPECT_TRUE(client_->deleted.isEmpty());
    EXPECT_TRUE(window->eMessage->toolTip().startsWith(QStringLiteral("Transfer Rate:  ")));
}

// Both report folders and the alert settings must be in place before Connect, because the profile
// starts the download at once and the records are written as the files come in.
TEST_F(FtpDownloadViewTest, TheDeleteFlagRemovesVerifiedDownloadsAndTheRecordsNameTheFiles) {
    StartServer();
    ServerFile(QStringLiteral("a.wav"), "first");
    ServerFile(QStringLiteral("b.wav"), "second");
    const QString status = drive.Path(QStringLiteral("Status"));
    ASSERT_TRUE(QDir().mkpath(status));
    state().StatusReportFolder1 = status;
    const QString alerts = drive.Path(QStringLiteral("Kelmor/Clarivost/Pending Email/Velmora"));
    ASSERT_TRUE(QDir().mkpath(alerts));
    state().AlertProgramPresent = true;
    state().AlertOnDownload = true;
    state().AlertToAddress = QStringLiteral("desk@example.org");
    // Sizes are shown so that a row's text and its file name differ; without the prefix the checks
    // below could not tell which of the two a record holds.
    window->chkFtpIncludeBytesInFileList->setChecked(true);
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD COMPLETE")); }));
    EXPECT_EQ(QueueEntries(), (QStringList{"a.wav", "b.wav"}));
    EXPECT_FALSE(OnServer("a.wav"));
    EXPECT_FALSE(OnServer("b.wav"));
    EXPECT_EQ(client_->deleted, (QStringList{"a.wav", "b.wav"}));
    // The name of the last file stays here after the queue has ended; it is not cleared.
    EXPECT_EQ(state().DownloadingFileName, QStringLiteral("b.wav"));

    // One DOWNLOAD record per file naming the file; one alert per file
    // naming the queue's row as listed, its size prefix included.
    QByteArray records;
    // The files are joined whatever their names or number, so the count is of records and does not
    // depend on how they are spread over files.
    for (const QString& f : QDir(status).entryList(QDir::Files))
        records += ReadAll(status + u'/' + f);
    EXPECT_EQ(records.count("DOWNLOAD"), 2) << records.constData();
    EXPECT_TRUE(records.contains("\"a.wav\"")) << records.constData();
    EXPECT_FALSE(records.contains("MB]")) << records.constData();
    QByteArray alertLines;
    for (const QString& f : QDir(alerts).entryList(QDir::Files))
        alertLines += ReadAll(alerts + u'/' + f);
    // Each alert is one line ended by CR LF, so two line ends mean two alerts. The text starts
    // with a quote and then the bracket of the size prefix, which shows that the row is quoted as
    // listed.
    EXPECT_EQ(alertLines.count("\r\n"), 2) << alertLines.constData();
    EXPECT_TRUE(alertLines.contains("b.wav")) << alertLines.constData();
    EXPECT_EQ(alertLines.count(" MB] "), 2) << alertLines.constData();
    EXPECT_TRUE(alertLines.startsWith("\"[")) << alertLines.constData();
}

// Halting in the middle of the queue has a different result for each file: the first is finished
// and gone from the server, the second is broken off, and the third was never begun.
TEST_F(FtpDownloadViewTest, HaltOnTheSecondOfThreeKeepsItOnTheServerAndOutOfTheQueueFolder) {
    FtpServer::Options slow;
    // Slowed so that 2.wav, the largest file, is still arriving when Halt is clicked.
    slow.rate = 100000;
    StartServer(slow);
    ServerFile(QStringLiteral("1.wav"), QByteArray(150000, '1'));
    ServerFile(QStringLiteral("2.wav"), QByteArray(300000, '2'));
    ServerFile(QStringLiteral("3.wav"), QByteArray(150000, '3'));
    // The rows carry no sizes here, so they go 1, 2, 3. With sizes shown, 3.wav at 0.15 would go
    // before 2.wav at 0.30 and the second file would be another one.
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" FILE: 2.wav")); }));
    // While it is written the file carries a hidden staging name, and the
    // routing is told which file is on its way.
    EXPECT_EQ(state().DownloadingFileName, QStringLiteral("2.wav"));
    const QStringList during = QueueEntries();
    ASSERT_EQ(during.size(), 2) << during.join(' ').toStdString();
    EXPECT_EQ(during[0], QStringLiteral("1.wav"));
    EXPECT_TRUE(during[1].startsWith(QStringLiteral(".staging/2.wav.part-")))
        << during[1].toStdString();
    // The same button starts and halts. It goes off at once, so a second click cannot start a
    // download while the transfer is still being stopped; the final message comes only after that.
    window->bDownload->click();
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DOWNLOAD HALTED: please wait"));
    EXPECT_FALSE(window->bDownload->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD HALTED")); }));
    // The staging file of 2.wav must be gone as well. 1.wav has already left the server, which
    // shows that a file is deleted as soon as it is finished and not when the queue ends.
    EXPECT_EQ(QueueEntries(), QStringList{"1.wav"});
    EXPECT_FALSE(OnServer("1.wav"));
    EXPECT_TRUE(OnServer("2.wav"));
    EXPECT_TRUE(OnServer("3.wav"));
    // The file broken off leaves the queue list although it is still on the server; only the file
    // not yet begun stays queued.
    EXPECT_EQ(Items(window->listFtpDownloadList), QStringList{"3.wav"});
    EXPECT_EQ(window->bDownload->text(), QStringLiteral("Download"));
    EXPECT_FALSE(Shown(QStringLiteral(" FILE: 3.wav")));
    // The connection closes a second later.
    ASSERT_TRUE(WaitFor([&] { return window->bConnect->text() == QLatin1String("Connect"); }));
    EXPECT_FALSE(state().FtpConnected);
    // Looked at again after the close, so that nothing is written to the folder between the halt
    // and the end of the connection.
    EXPECT_EQ(QueueEntries(), QStringList{"1.wav"});
}

// The delete flag is on throughout, so a name wrongly accepted would cost the server its file as
// well as write outside the queue folder.
TEST_F(FtpDownloadViewTest, CraftedNamesAreRefusedAndNothingIsWritten) {
    StartServer();
    ServerFile(QStringLiteral("x"), "outside");
    for (const char* crafted : {"../x", "a/b", "..", "a\\b"}) {
        SCOPED_TRACE(crafted);
        // The listing text is set on the client, so names that could not be plain entries of a
        // folder still reach the view just as written.
        client_->listing = QString::fromLatin1(crafted) + QStringLiteral("\r\n");
        // Without this the DISCONNECTED of the round before would satisfy the wait and the checks
        // would run too early.
        shown_.clear();
        UseProfile({true, true, {}});
        window->bConnect->click();
        // A name beginning with "." is not even listed.
        const bool dotted = crafted[0] == '.';
        if (dotted) {
            ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" FTP FILE LIST REFRESHED")); }));
            EXPECT_TRUE(Shown(QStringLiteral(" FILES LEFT ON SERVER: 1 starting \".\"")));
            EXPECT_EQ(window->listFtpList->count(), 0);
            // Nothing was queued for a dotted name, so no download ends the session and the test
            // has to disconnect by itself. The other names are listed, refused as the queue
            // reaches them, and the session then closes alone.
            window->bConnect->click();
        }
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
        // The two kinds of refusal exclude each other: "../x" and ".." are left out while listing,
        // "a/b" and "a\b" are stopped at the download.
        EXPECT_EQ(Shown(QStringLiteral(" FILE NAME REFUSED: kept on server")), !dotted);
        EXPECT_TRUE(QueueEntries().isEmpty());
        EXPECT_TRUE(client_->deleted.isEmpty());
        EXPECT_TRUE(OnServer("x"));
    }
    // A file written under a climbing name would not show in the queue folder, so the places
    // outside it are looked at too, with hidden files included.
    const QStringList outside =
        QDir(programFolder + "/Files/PendingProcessing").entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(programFolder + "/x"));
}

TEST_F(FtpDownloadViewTest, AFileThatIsNotWhatWasListedStaysOnTheServer) {
    StartServer();
    ServerFile(QStringLiteral("a.wav"), "server copy");
    // The client now tells of 999 bytes while the file has 11. A transfer that ends without an
    // error is thus not enough: the sizes must agree before the file is kept or the server's copy
    // deleted.
    client_->entrySize = 999;
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }));
    EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD INCOMPLETE: kept on server")));
    EXPECT_TRUE(OnServer("a.wav"));
    EXPECT_TRUE(client_->deleted.isEmpty());
    EXPECT_EQ(QueueEntries(), QStringList{});
}

TEST_F(FtpDownloadViewTest, AFileOfTheSameNameInTheQueueFolderIsKeptAndTheQueueGoesOn) {
    StartServer();
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        ServerFile(QString::fromLatin1(name), QByteArray("server ") + name);
    // Another spelling, other bytes, and the very same bytes.
    WriteOldFile(queue_ + "A.WAV", "mine");
    WriteOldFile(queue_ + "b.wav", "mine too");
    WriteOldFile(queue_ + "b_1.wav", "and mine");
    // These bytes must equal what the loop above puts on the server, the word "server " and the
    // name; any difference would make this a clash and add a d_1.wav.
    WriteOldFile(queue_ + "d.wav", "server d.wav");
    UseProfile({true, true, {}});
    window->bConnect->click();
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DOWNLOAD COMPLETE")); }));
    // Names are compared without regard to case, so a.wav gives way to A.WAV and becomes a_1.wav.
    // The number goes up until a name is free, so b.wav becomes b_2.wav. The same bytes need no
    // second copy, so d.wav stays single.
    EXPECT_EQ(QueueEntries(),
              (QStringList{"A.WAV", "a_1.wav", "b.wav", "b_1.wav", "b_2.wav", "c.wav", "d.wav"}));
    EXPECT_EQ(ReadAll(queue_ + "A.WAV"), QByteArray("mine"));
    EXPECT_EQ(ReadAll(queue_ + "a_1.wav"), QByteArray("server a.wav"));
    EXPECT_EQ(ReadAll(queue_ + "b.wav"), QByteArray("mine too"));
    EXPECT_EQ(ReadAll(queue_ + "b_1.wav"), QByteArray("and mine"));
    EXPECT_EQ(ReadAll(queue_ + "b_2.wav"), QByteArray("server b.wav"));
    EXPECT_EQ(ReadAll(queue_ + "d.wav"), QByteArray("server d.wav"));
    // Every download is kept, so every server copy may go.
    EXPECT_EQ(client_->deleted, (QStringList{"a.wav", "b.wav", "c.wav", "d.wav"}));
    // One box, once, names the files kept under another name.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title,
              QStringLiteral("Velmora - Downloaded File Kept Beside Another"));
    // d.wav is not named, since it was not kept under another name.
    EXPECT_TRUE(dialogs.shown()[0].text.endsWith(
        QStringLiteral("\n\n\ra.wav as a_1.wav\nb.wav as b_2.wav")))
        << dialogs.shown()[0].text.toStdString();
    EXPECT_FALSE(state().FtpConnected);
}

// What a long folder list is filled with arrives a slice at a time, the
// window running in between. Whatever runs meanwhile finds a list that is
// not whole: it cannot be clicked, queued or downloaded from, it is not shown
// as listed, and a disconnect or another listing ends the fill.
TEST_F(FtpDownloadViewTest, ALongListingIsFilledWithTheWindowRunningAndNothingTakesAHalfList) {
    // Large enough that the fill takes more than one slice; the hook below relies on the event
    // loop running between the first rows and the last.
    constexpr int kNames = 20000;
    ServeLongListing(kNames);
    // The starting values would fail the checks, and -1 rows marks a case that never looked, so
    // the checks on the half-filled list are skipped for it.
    struct Seen {
        int rows = -1;
        bool listEnabled = true, moveAllEnabled = true, downloadEnabled = true;
        QString caption, status;
    };
    struct Case {
        const char* name;
        // What runs once the first rows are in, before the list is whole.
        std::function<void(Seen&)> meanwhile;
        int listed;         // rows of the folder list at the end
        int refreshedShown; // times " FTP FILE LIST REFRESHED" was shown
        bool connected;
    };
    const auto look = [&](Seen& seen) {
        frmMain& w = *window;
        seen = {w.listFtpList->count(),
                w.listFtpList->isEnabled(),
                w.cmdFtpListToDownload->isEnabled(),
                w.bDownload->isEnabled(),
                w.frameFtpFilename->title(),
                w.eMessage->text()};
    };
    const Case cases[] = {
        {"clicks, move-all and Download are refused",
         [&](Seen& seen) {
             // Taken before the three calls, so what is seen is the view's own state and not an
             // effect of theirs.
             look(seen);
             // The handlers are called directly because Qt passes no clicks on to disabled
             // controls. The view must refuse by its own check as well, or a call from elsewhere
             // would work on a half-filled list.
             view_->listFtpList_ItemClick(window->listFtpList->item(0));
             view_->cmdFtpListToDownload_Click();
             view_->bDownload_Click();
         },
         kNames, 1, true},
        {"Disconnect", [&](Seen&) { window->bConnect->click(); }, 0, 0, false},
        {"the disconnect delay", [&](Seen&) { view_->tmrFTPDisconnectDelay_Timer(); }, 0, 0, false},
        {"another file type lists the folder again",
         [&](Seen&) {
             // setCurrentIndex does not send the signal of a user's pick, so the handler is called
             // by hand.
             window->comboFtpFileTypesToList->setCurrentIndex(1);
             view_->comboFtpFileTypesToList_Click();
         },
         kNames / 10, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->comboFtpFileTypesToList->setCurrentIndex(0);
        shown_.clear();
        Seen seen;
        bool fired = false;
        // rowsInserted comes while the list is still adding rows. The zero timer puts the action
        // off to the next turn of the event loop, so a disconnect does not clear the list from
        // inside its own insertion.
        const QMetaObject::Connection hook = QObject::connect(
            window->listFtpList->model(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
                // Only the first insertion sets the timer; later slices, and the second listing of
                // the file-type case, would otherwise run the action again.
                if (std::exchange(fired, true)) return;
                QTimer::singleShot(0, window.get(), [&] { c.meanwhile(seen); });
            });
        // Returns once the fill is whole or has been ended, with the event loop running inside it.
        // The action therefore runs while seen, fired and c, which it holds by reference, still
        // exist.
        window->bConnect->click();
        QObject::disconnect(hook);
        ASSERT_TRUE(fired);
        if (seen.rows >= 0) {
            EXPECT_GT(seen.rows, 0);
            EXPECT_LT(seen.rows, kNames);
            EXPECT_FALSE(seen.listEnabled);
            EXPECT_FALSE(seen.moveAllEnabled);
            EXPECT_FALSE(seen.downloadEnabled);
            EXPECT_EQ(seen.caption, QStringLiteral("Files in FTP Folder: 0"));
            EXPECT_EQ(seen.status, QStringLiteral(" REFRESHING FTP FILE LIST"));
        }
        EXPECT_EQ(window->listFtpList->count(), c.listed);
        EXPECT_EQ(window->listFtpDownloadList->count(), 0);
        // Once for a fill that reached its end, also when another file type restarted it, and not
        // at all for one that was cut short.
        EXPECT_EQ(shown_.count(QStringLiteral(" FTP FILE LIST REFRESHED")), c.refreshedShown);
        // contains on a string list compares whole texts, so this matches a message with no filter
        // name after the colon.
        EXPECT_FALSE(shown_.contains(QStringLiteral(" DOWNLOAD TO FILTER PATH: ")));
        EXPECT_EQ(state().FtpConnected, c.connected);
        if (c.connected) {
            EXPECT_EQ(window->frameFtpFilename->title(),
                      QStringLiteral("Files in FTP Folder: %1").arg(c.listed));
            EXPECT_TRUE(window->listFtpList->isEnabled());
            EXPECT_TRUE(window->cmdFtpListToDownload->isEnabled());
            const QStringList rows = Items(window->listFtpList);
            // The rows must already be as the sorter would put them, so filling in slices may not
            // change the order of the whole list.
            EXPECT_EQ(rows, SortedPriorityFirst(rows));
            EXPECT_EQ(window->listFtpList->item(0)->foreground().color(), QColor(Qt::red));
            // Every case has to end disconnected, since the same button starts the next one and
            // would otherwise disconnect instead. The ASSERT below guards this.
            window->bConnect->click();
        } else {
            EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DISCONNECTED"));
            EXPECT_EQ(window->frameFtpFilename->title(), QStringLiteral("Files in FTP Folder: 0"));
        }
        ASSERT_FALSE(state().FtpConnected);
    }
}

// The names of a slow listing arrive with the window running. A file-type
// change meanwhile is applied by that listing's own fill, and a Disconnect
// ends it; neither is taken for a lost connection.
TEST_F(FtpDownloadViewTest, WhatTheUserDoesWhileTheNamesArriveIsNotALostConnection) {
    constexpr int kNames = 2000;
    QByteArray listing;
    // One name in ten carries the P mark: number 10 ends in P_.wav and number 11 in 0_.wav. The
    // second file type therefore leaves 200 of the 2000.
    for (int i = 0; i < kNames; ++i)
        listing += QStringLiteral("%1 0 Author-1 1 15 2026 9 0 R1 0 %2_.wav\r\n")
                       .arg(i, 6, 10, QLatin1Char('0'))
                       .arg(i % 10 == 0 ? QStringLiteral("P") : QStringLiteral("0"))
                       .toLatin1();
    FtpServer::Options options;
    options.listing = listing;
    // Slowed, so the names are still on their way when the user acts.
    options.rate = 60000;
    StartServer(options);
    UseProfile();
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        int listed;
        bool connected;
    };
    const Case cases[] = {
        {"another file type",
         [&] {
             window->comboFtpFileTypesToList->setCurrentIndex(1);
             view_->comboFtpFileTypesToList_Click();
         },
         kNames / 10, true},
        {"Disconnect", [&] { window->bConnect->click(); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->comboFtpFileTypesToList->setCurrentIndex(0);
        shown_.clear();
        // Set before the click, as the listing runs inside it. The hook is empty again once it has
        // run, which the check after the click uses to tell that the listing took place.
        client_->whileListing = c.meanwhile;
        window->bConnect->click();
        EXPECT_FALSE(client_->whileListing) << "the listing never ran";
        EXPECT_EQ(state().FtpConnected, c.connected);
        EXPECT_EQ(window->listFtpList->count(), c.listed);
        // One refresh even when the type changes on the way: the listing already running applies
        // the new type when it fills, and no second one is started.
        EXPECT_EQ(shown_.count(QStringLiteral(" REFRESHING FTP FILE LIST")), 1);
        EXPECT_EQ(shown_.count(QStringLiteral(" FTP FILE LIST REFRESHED")), c.connected ? 1 : 0);
        // Acting in the middle of a listing must not surface as a failure, so each text is
        // searched for such words in any letter case.
        for (const QString& text : shown_)
            EXPECT_FALSE(text.contains(QLatin1String("ERROR"), Qt::CaseInsensitive) ||
                         text.contains(QLatin1String("busy"), Qt::CaseInsensitive))
                << text.toStdString();
        if (c.connected) {
            EXPECT_EQ(window->frameFtpFilename->title(),
                      QStringLiteral("Files in FTP Folder: %1").arg(c.listed));
            window->bConnect->click();
        } else {
            EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DISCONNECTED"));
        }
        ASSERT_FALSE(state().FtpConnected);
    }
}

// Moving a long list into the queue goes a slice at a time too: the queue is
// not downloaded from before it is whole, and a disconnect meanwhile leaves
// both lists empty.
TEST_F(FtpDownloadViewTest, ALongListMovedIntoTheQueueIsNotTakenHalfWay) {
    constexpr int kNames = 20000;
    ServeLongListing(kNames);
    window->comboFilterChoice->addItem(QStringLiteral("Default"));
    // Both rounds start from a fresh connect and a full folder list; the first leaves nothing
    // connected behind, or the second click on Connect would disconnect.
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "Disconnect meanwhile" : "Download meanwhile");
        window->bConnect->click();
        ASSERT_EQ(window->listFtpList->count(), kNames);
        // Cleared after the connect, so only texts from the move and what happens during it are
        // judged.
        shown_.clear();
        bool fired = false, downloadEnabled = true;
        const QMetaObject::Connection hook = QObject::connect(
            window->listFtpDownloadList->model(), &QAbstractItemModel::rowsInserted, window.get(),
            [&] {
                if (std::exchange(fired, true)) return;
                QTimer::singleShot(0, window.get(), [&] {
                    // The button is read before the handlers are called, and the disconnect comes
                    // last, so both refusals are tried while the queue is still growing. An
                    // accepted row click would take a row out, and the full count at the end would
                    // not be reached.
                    downloadEnabled = window->bDownload->isEnabled();
                    view_->bDownload_Click();
                    view_->listFtpDownloadList_ItemClick(window->listFtpDownloadList->item(0));
                    if (disconnect) window->bConnect->click();
                });
            });
        // Returns when the queue is whole or the disconnect has ended the move, so the locals
        // captured by the timer are still there when it fires.
        view_->cmdFtpListToDownload_Click();
        QObject::disconnect(hook);
        ASSERT_TRUE(fired);
        EXPECT_FALSE(downloadEnabled);
        // value(0) is used because the queue is empty after a disconnect: it then gives a default
        // text, where direct indexing would be out of range.
        EXPECT_FALSE(
            shown_.contains(QStringLiteral(" FILE: ") +
                            FtpItemFileName(Items(window->listFtpDownloadList).value(0), false)));
        for (const QString& text : shown_)
            EXPECT_FALSE(text.startsWith(QLatin1String(" FILE: "))) << text.toStdString();
        if (disconnect) {
            EXPECT_EQ(window->listFtpDownloadList->count(), 0);
            EXPECT_EQ(window->listFtpList->count(), 0);
            EXPECT_FALSE(window->bDownload->isEnabled());
            EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DISCONNECTED"));
        } else {
            // No row may be lost or left behind between the two lists: all 20000 are queued and
            // the folder list is empty.
            EXPECT_EQ(window->listFtpDownloadList->count(), kNames);
            EXPECT_EQ(window->listFtpList->count(), 0);
            EXPECT_TRUE(window->bDownload->isEnabled());
            EXPECT_EQ(window->frameFtpDownloadList->title(),
                      QStringLiteral("Files Queued for Download: %1").arg(kNames));
            EXPECT_EQ(window->eMessage->text(),
                      QStringLiteral(" DOWNLOAD TO FILTER PATH: Default"));
            EXPECT_EQ(window->listFtpDownloadList->item(0)->foreground().color(), QColor(Qt::red));
            window->bConnect->click();
        }
        ASSERT_FALSE(state().FtpConnected);
    }
}

// Follows each name in three forms: the bytes on the server, the text shown in the window, and the
// file name in the queue folder. The last two are the same text, while the delete must still hit
// the entry with the original bytes.
TEST_F(FtpDownloadViewTest, ServerNamesAreShownReadableAndTakenAndDeletedAsListed) {
    FtpServer::Options options;
    options.rawNames = true;
    const QByteArray longName = QByteArray(10000, 'n') + ".wav";
    // The 10004-byte name stands only in the listing and leads to the file long.wav, since common
    // file systems do not take a name that long.
    options.aliases.emplace_back(longName, "long.wav");
    const QByteArray rawRoot = QFile::encodeName(root_.path()) + '/';
    // Names of raw bytes, UTF-8 or not.
    const auto put = [&](const QByteArray& name, const QByteArray& data) {
        // Opened by raw bytes, because a QString path could not carry a lone 0xE9 byte unchanged.
        // O_EXCL makes a name used twice fail instead of overwriting the first file.
        const int fd = ::open((rawRoot + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        // An ASSERT inside a lambda leaves only the lambda; the test itself goes on after this
        // failure.
        ASSERT_GE(fd, 0) << name.toStdString();
        EXPECT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
        ::close(fd);
    };
    const auto onServer = [&](const QByteArray& name) {
        struct stat st;
        // lstat asks about the entry itself and does not follow a link, so the answer is whether
        // the name is still there.
        return ::lstat((rawRoot + name).constData(), &st) == 0;
    };
    // A lone 0xE9 is not valid UTF-8 and is read as Latin-1, giving é. Spaces at either end are
    // part of the name and must survive. The long name is cut to 240 characters: 235 letters, a
    // tilde as the mark of the cut, and the extension.
    struct Case {
        QByteArray onServer;
        QString shown;
    } cases[] = {
        {"caf\xe9.wav", QStringLiteral("caf\u00e9.wav")},
        {"  lead.wav", QStringLiteral("  lead.wav")},
        {"trail.wav  ", QStringLiteral("trail.wav  ")},
        {"long.wav", QString(235, u'n') + QStringLiteral("~.wav")},
    };
    // A right-to-left override, a next-line character and a carriage return. Such characters can
    // make a name look like another or break its line on screen, so these files are neither listed
    // nor fetched and must all be on the server at the end.
    const QByteArray refused[] = {"rtl\xe2\x80\xaevaw.exe", "next\xc2\x85line.wav", "a.wav\rb.wav"};
    for (const Case& c : cases)
        put(c.onServer, "from " + c.onServer);
    for (const QByteArray& name : refused)
        put(name, "hidden");
    StartServer(options);
    window->chkFtpIncludeBytesInFileList->setChecked(true);
    UseProfile({true, true, {}});
    window->bConnect->click();
    // The names refused are told as the folder is listed, and at the end.
    const QString last = QStringLiteral(" DOWNLOAD COMPLETE: 3 names refused");
    // A session of four files and three refused names; a loaded machine
    // may take many times its few seconds.
    ASSERT_TRUE(WaitFor([&] { return Shown(last); }, 300000)) << shown_.join(u'|').toStdString();
    EXPECT_TRUE(Shown(QStringLiteral(" FILES LEFT ON SERVER: 3 names refused")));
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        expected << c.shown;
        EXPECT_TRUE(Shown(QStringLiteral(" FILE: ") + c.shown));
        EXPECT_EQ(ReadAll(queue_ + c.shown), "from " + c.onServer);
        EXPECT_FALSE(onServer(c.onServer));
        // The client is asked to delete by the name as shown, while the check before this one
        // looks for the original bytes; both holding proves that the shown name leads back to the
        // right entry.
        EXPECT_TRUE(client_->deleted.contains(c.shown));
    }
    expected.sort();
    // Joined into one string, so a failure prints both lists readably. The sort is needed because
    // the cases are not in the order of the folder.
    EXPECT_EQ(QueueEntries().join(u'|').toStdString(), expected.join(u'|').toStdString());
    EXPECT_EQ(client_->deleted.size(), int(std::size(cases)));
    for (const QByteArray& name : refused)
        EXPECT_TRUE(onServer(name)) << name.toStdString();
}

// Goes through the view's start without a server: which folders are listed, how a stored selection
// that does not fit is handled, the rewording of a status text, and what each combo stores.
TEST_F(FtpDownloadViewTest, TheViewListsTheFoldersInUseAndTheStatusBoxRewords) {
    // The spelling Ftp3 alone counts as a folder not in use and is left out. FTP3 and ftp3 are
    // listed, so the comparison minds letter case.
    const char* names[] = {"Ftp3", "FTP3", "ftp3", "Office"};
    for (int k = 1; k <= 4; ++k) {
        FtpProfile p;
        p.FtpServerName = QString::fromLatin1(names[k - 1]);
        ASSERT_TRUE(FtpProfiles(database()).Write(k, p));
    }
    // Points past the end of the list; the view must fall back to the first entry.
    settings().FtpServerSelection = QStringLiteral("7");
    view_->ShowFtpDownloadView();
    QStringList listed;
    for (int i = 0; i < window->comboFtpServerNames->count(); ++i)
        listed << window->comboFtpServerNames->itemText(i);
    EXPECT_FALSE(listed.contains(QStringLiteral("Ftp3")));
    EXPECT_TRUE(listed.contains(QStringLiteral("FTP3")));
    EXPECT_TRUE(listed.contains(QStringLiteral("ftp3")));
    EXPECT_EQ(window->comboFtpServerNames->currentIndex(), 0);
    EXPECT_FALSE(window->frameFtp->isHidden());
    EXPECT_TRUE(window->frameInQueue->isHidden());
    EXPECT_EQ(window->eMessage->toolTip(), QStringLiteral("FTP Folder Status"));
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    EXPECT_EQ(window->WidthTwips(), 9330);

    // The rewording happens within setText, so whoever sets this text finds the other one in the
    // box straight afterwards. The text need only contain the known phrase, as the words after it
    // show.
    window->eMessage->setText(QStringLiteral(" Cannot find PASV port, again"));
    EXPECT_EQ(window->eMessage->text(),
              QStringLiteral(" FTP CONNECTION TIMED-OUT: can not find PASV port"));

    // A pick stores the folder and the file-type choice follows the stored
    // pointer.
    state().FtpFileTypeIndex = 2;
    window->comboFtpServerNames->setCurrentIndex(1);
    view_->comboFtpServerNames_Click();
    EXPECT_EQ(settings().FtpServerSelection, QStringLiteral("1"));
    EXPECT_EQ(window->comboFtpFileTypesToList->currentText(), QStringLiteral("DOCUMENT FILES"));
    EXPECT_EQ(window->eMessage->text(), QString());
    // The other direction: here the user's choice changes the pointer, both in memory and in the
    // database, where a folder pick only reads it.
    window->comboFtpFileTypesToList->setCurrentIndex(1);
    view_->comboFtpFileTypesToList_Click();
    EXPECT_EQ(state().FtpFileTypeIndex, 1);
    EXPECT_EQ(StoredField(QStringLiteral("FtpFileTypePointer")), QStringLiteral("1"));
}

// A folder pick writes the folder's own file-type text into the type combo;
// it stays only while the stored choice is none of the three entries.
TEST_F(FtpDownloadViewTest, AFolderPickBringsItsFileTypeTextAndTypedFolderTextIsNotKept) {
    const char* names[] = {"Office", "Home"};
    for (int k = 1; k <= 2; ++k) {
        FtpProfile p;
        p.FtpServerName = QString::fromLatin1(names[k - 1]);
        ASSERT_TRUE(FtpProfiles(database()).Write(k, p));
    }
    QSqlQuery q(database().Connection());
    // The rows must have been written before this, since an UPDATE that matches no row also
    // succeeds and would leave the text unset.
    ASSERT_TRUE(q.exec("UPDATE FtpSettings SET FtpListFileDefinition = 'P_' "
                       "WHERE FtpServerName = 'Home'"));
    settings().FtpServerSelection = QStringLiteral("0");
    view_->ShowFtpDownloadView();
    QComboBox* folders = window->comboFtpServerNames;
    QComboBox* types = window->comboFtpFileTypesToList;
    // Looked up by text, so the cases do not depend on the order in which the view lists the
    // folders.
    const int home = folders->findText(QStringLiteral("Home"));
    const int office = folders->findText(QStringLiteral("Office"));
    ASSERT_GE(home, 0);
    ASSERT_GE(office, 0);

    // The entries are 0 to 2, so 3 stands for no entry and lets the folder's own text stay: P_ for
    // Home and an empty text for Office, which has none. With 1 or 0 stored, the entry's name
    // replaces the folder's text.
    const struct {
        int typeIndex;
        int folder;
        const char* shown;
    } cases[] = {
        {3, home, "P_"}, {3, office, ""}, {1, home, "PRIORITY FILES"}, {0, office, "ALL FILES"}};
    for (const auto& c : cases) {
        // Set before each pick, because the pick reads it to decide which text remains.
        state().FtpFileTypeIndex = c.typeIndex;
        folders->setCurrentIndex(c.folder);
        view_->comboFtpServerNames_Click();
        EXPECT_EQ(types->currentText(), QString::fromLatin1(c.shown)) << c.typeIndex << c.folder;
    }

    // Letters typed into the folder combo give the saved folder back.
    folders->setCurrentIndex(home);
    view_->comboFtpServerNames_Click();
    // A plain QComboBox would jump to the entry beginning with the typed letter, here Office. The
    // event is sent straight to the combo, so the result does not depend on the window being
    // active.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, QStringLiteral("O"));
    QCoreApplication::sendEvent(folders, &typed);
    EXPECT_EQ(folders->currentIndex(), home);
    EXPECT_EQ(settings().FtpServerSelection, QString::number(home));
    // The keys are passed on to txtFocus, so further typing does not reach the combo.
    EXPECT_EQ(window->focusWidget(), window->txtFocus);
}

} // namespace
} // namespace velmora::test
