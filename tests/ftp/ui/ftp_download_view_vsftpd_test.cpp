// The Download view against vsftpd as offices run it, at its defaults: LIST
// gives the minute, MDTM the second, there is no MLSD or MLST. The rows of the
// test server's tests that vsftpd can play: the first looks and what is
// waited, a file rewritten within its second, links and folders, a refused
// delete, and MDTM denied (LIST's minute alone).
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "ftp/ftp_status.h"
#include "ftp/ui/ftp_download_view_fixture.h"
#include "support/vsftpd_server.h"

namespace velmora::test {
namespace {

// By hand, another server already running may stand in for vsftpd: the
// environment variable VELMORA_TEST_OTHER_FTPD names it as
// "host:port|user|password|server folder|that folder on this computer"
// (rows that need vsftpd's own settings are skipped then).
class FtpDownloadViewVsftpdTest : public FtpDownloadViewTest {
  protected:
    void SetUp() override {
        other_ = qEnvironmentVariable("VELMORA_TEST_OTHER_FTPD").split(u'|');
        if (other_.size() != 5) other_.clear();
        if (const QString missing = VsftpdServer::Missing(); other_.isEmpty() && !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        FtpDownloadViewTest::SetUp();
    }
    void TearDown() override {
        FtpDownloadViewTest::TearDown();
        vsftpd_.reset();
    }
    bool Other() const { return !other_.isEmpty(); }
    // A vsftpd of its own (or the other server, emptied), and the profile
    // that reaches it.
    void StartVsftpd(const QStringList& extra = {}, ProfileOptions profile = {}) {
        if (Other()) {
            QDir files(other_[4]);
            for (const QString& name : files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System)) {
                if (!files.remove(name)) QDir(files.filePath(name)).removeRecursively();
            }
            UseProfileAt(other_[0], other_[1], other_[2], other_[3], profile);
            return;
        }
        vsftpd_.reset();
        place_ = std::make_unique<QTemporaryDir>();
        vsftpd_ = std::make_unique<VsftpdServer>(place_->path(), extra);
        ASSERT_TRUE(vsftpd_->IsRunning());
        UseProfileAt(vsftpd_->Host(), vsftpd_->User(), vsftpd_->Password(), vsftpd_->Folder(),
                     profile);
    }
    QString Files() const { return Other() ? other_[4] : vsftpd_->FilesPath(); }
    QString OnVsftpd(const QString& name) const { return Files() + u'/' + name; }
    // The server's commands, where it logs them (vsftpd).
    QStringList ServerLog() const { return vsftpd_ ? vsftpd_->Log() : QStringList(); }
    void VsftpdFile(const QString& name, const QByteArray& data) {
        QFile f(OnVsftpd(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        ASSERT_TRUE(StampOnAnOddSecond(f.fileName()));
    }
    void ClearQueue() {
        for (const QString& name : QueueEntries())
            QFile::remove(queue_ + name);
        shown_.clear();
        client_->deleted.clear();
    }
    // A session to its end.
    void AwaitDisconnect(int ms = 60000) {
        ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral(" DISCONNECTED")); }, ms))
            << shown_.join(u'|').toStdString();
        ASSERT_TRUE(WaitFor([&] { return window->bConnect->isEnabled(); }));
    }

    std::unique_ptr<QTemporaryDir> place_;
    std::unique_ptr<VsftpdServer> vsftpd_;
    QStringList other_;
};

void Idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first looks are taken as the folder is listed (MDTM, for LIST gives the
// minute): a queue listed a window before Download waits for nothing, one
// listed less waits what is left, once; a file whose upload ended after the
// listing is placed whole, at most one wait, though the listing gave its
// older size. Each file is fetched once and deleted.
TEST_F(FtpDownloadViewVsftpdTest, TheListingsAgeDecidesWhatIsWaited) {
    struct Case {
        const char* what;
        int listedBeforeMs;
        bool grew;
        int waits; // at most
    } cases[] = {
        {"listed more than a window before", 4500, false, 0},
        {"listed less than a window before", 1500, false, 1},
        {"an upload that ended after the listing", 4500, true, 1},
    };
    view_->SetSettleWindow(std::chrono::seconds(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearQueue();
        StartVsftpd({}, {false, true, {}});
        const QByteArray a = Pattern(200000);
        QByteArray z = Pattern(100000);
        VsftpdFile(QStringLiteral("a.wav"), a);
        VsftpdFile(QStringLiteral("z.wav"), z);
        window->bConnect->click();
        ASSERT_TRUE(WaitFor([&] { return window->listFtpList->count() == 2; }));
        if (c.grew) {
            QFile f(OnVsftpd(QStringLiteral("z.wav")));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(Pattern(50000));
            z += Pattern(50000);
        }
        Idle(c.listedBeforeMs);
        window->cmdFtpListToDownload->click();
        window->bDownload->click();
        AwaitDisconnect();
        EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE"))
            << shown_.join(u'|').toStdString();
        EXPECT_EQ(QueueEntries(), (QStringList{"a.wav", "z.wav"}));
        EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
        EXPECT_EQ(ReadAll(queue_ + "z.wav"), z);
        EXPECT_EQ(client_->deleted, (QStringList{"a.wav", "z.wav"}));
        EXPECT_TRUE(QDir(Files()).isEmpty());
        if (!Other())
            EXPECT_EQ(ServerLog().count(QStringLiteral("CMD RETR")), 2)
                << ServerLog().join(u',').toStdString();
        // The grown file's first look may be the one taken after the listing
        // (it saw the file grown): it waits once at most.
        EXPECT_LE(WaitsShown(), c.waits) << shown_.join(u'|').toStdString();
    }
}

// A link and a folder in the server folder are not listed, and stay; a file
// written as a second starts and rewritten in place at its size while its
// bytes come (vsftpd sending 200 KB a second) is not placed, and the newer
// copy stays on the server.
TEST_F(FtpDownloadViewVsftpdTest, LinksAreLeftAndAFileRewrittenInItsSecondIsNotTaken) {
    // (Another server sends the file at once: the rewrite then comes after
    // the bytes, and shows at the look after them all the same.)
    StartVsftpd({QStringLiteral("anon_max_rate=200000")}, {true, true, {}});
    const QByteArray d = Pattern(5000);
    VsftpdFile(QStringLiteral("d.wav"), d);
    ASSERT_EQ(::symlink("d.wav", QFile::encodeName(OnVsftpd(QStringLiteral("link.wav")))), 0);
    ASSERT_TRUE(QDir().mkpath(OnVsftpd(QStringLiteral("sub.wav"))));
    const QByteArray a = Pattern(200000);
    QByteArray rewritten = a;
    for (qsizetype i = 0; i < rewritten.size(); i += 97)
        rewritten[i] = char(~rewritten[i]);
    while (QDateTime::currentMSecsSinceEpoch() % 1000 > 20)
        QThread::usleep(500);
    {
        QFile f(OnVsftpd(QStringLiteral("a.wav")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(a);
    }
    client_->beforeGetFile = [&] {
        if (window->listFtpDownloadList->count() == 0 ||
            !window->listFtpDownloadList->item(0)->text().endsWith(QLatin1String("a.wav")))
            return;
        QTimer::singleShot(100, window.get(), [&] {
            QFile f(OnVsftpd(QStringLiteral("a.wav")));
            if (f.open(QIODevice::ReadWrite)) f.write(rewritten);
        });
    };
    window->bConnect->click();
    AwaitDisconnect();
    client_->beforeGetFile = nullptr;
    EXPECT_TRUE(Shown(QStringLiteral(" FILE SKIPPED: changing: a.wav")))
        << shown_.join(u'|').toStdString();
    EXPECT_EQ(QueueEntries(), QStringList{"d.wav"});
    EXPECT_EQ(ReadAll(queue_ + "d.wav"), d);
    EXPECT_EQ(ReadAll(OnVsftpd(QStringLiteral("a.wav"))), rewritten);
    EXPECT_EQ(client_->deleted, QStringList{"d.wav"});
    EXPECT_TRUE(QFileInfo(OnVsftpd(QStringLiteral("link.wav"))).isSymLink());
    EXPECT_TRUE(QFileInfo(OnVsftpd(QStringLiteral("sub.wav"))).isDir());
    EXPECT_FALSE(client_->deleted.contains(QStringLiteral("link.wav")));
}

// vsftpd refusing deletes (anonymous users may not delete): the files placed
// stay on the server, told as kept, and the next session, after a new start
// of the program too, knows them by their looks (MDTM's second, as they were
// placed), fetches none, asks their delete again on the same connection,
// and leaves them there as kept on the server, with no DOWNLOAD record or
// alert; a file rewritten there since is placed again.
TEST_F(FtpDownloadViewVsftpdTest, AFileWhoseDeleteIsRefusedIsNotPlacedAgain) {
    // (By hand: another server refusing deletes, VELMORA_TEST_OTHER_FTPD_KEEPS
    // set.)
    if (Other() && qEnvironmentVariableIsEmpty("VELMORA_TEST_OTHER_FTPD_KEEPS"))
        GTEST_SKIP() << "vsftpd's own setting";
    KeepRecords();
    StartVsftpd({QStringLiteral("anon_other_write_enable=NO")}, {true, true, {}});
    VsftpdFile(QStringLiteral("a.wav"), Pattern(30000));
    VsftpdFile(QStringLiteral("b.wav"), Pattern(20000));
    window->bConnect->click();
    AwaitDisconnect();
    EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE: 2 kept on server"))
        << shown_.join(u'|').toStdString();
    EXPECT_EQ(QueueEntries(), (QStringList{"a.wav", "b.wav"}));
    ClearQueue();
    MakeView();
    UseProfileAt(Other() ? other_[0] : vsftpd_->Host(), Other() ? other_[1] : vsftpd_->User(),
                 Other() ? other_[2] : vsftpd_->Password(), Other() ? other_[3] : vsftpd_->Folder(),
                 {true, true, {}});
    window->bConnect->click();
    AwaitDisconnect();
    EXPECT_EQ(shown_.last(), QStringLiteral(" NOTHING NEW: 2 kept on server"))
        << shown_.join(u'|').toStdString();
    EXPECT_TRUE(QueueEntries().isEmpty());
    EXPECT_EQ(FolderText(statusFolder_).count("DOWNLOAD"), 2);
    EXPECT_EQ(FolderText(alertFolder_).count("\r\n"), 2);
    EXPECT_TRUE(Shown(QStringLiteral(" DELETE RETRIED: kept: a.wav")))
        << shown_.join(u'|').toStdString();
    if (!Other()) {
        EXPECT_EQ(ServerLog().count(QStringLiteral("CMD RETR")), 2);
        // A log-in a session: the refused deletes kept the connection.
        EXPECT_EQ(ServerLog().count(QStringLiteral("CMD PASS")), 2);
    }
    ClearQueue();
    VsftpdFile(QStringLiteral("b.wav"), Pattern(21000));
    window->bConnect->click();
    AwaitDisconnect();
    EXPECT_EQ(QueueEntries(), QStringList{"b.wav"});
    EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE: 2 kept on server"))
        << shown_.join(u'|').toStdString();
}

// A file deleted on vsftpd is let go of at once: the same recording uploaded
// again under its name, size and time (MDTM's second) is placed again.
TEST_F(FtpDownloadViewVsftpdTest, AFileDeletedThenUploadedAgainAsItWasIsPlaced) {
    StartVsftpd({}, {true, true, {}});
    const QByteArray a = Pattern(30000);
    VsftpdFile(QStringLiteral("a.wav"), a);
    const QDateTime time = QFileInfo(OnVsftpd(QStringLiteral("a.wav"))).lastModified();
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        ClearQueue();
        window->bConnect->click();
        AwaitDisconnect();
        EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE"))
            << shown_.join(u'|').toStdString();
        EXPECT_EQ(QueueEntries(), QStringList{"a.wav"});
        EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
        EXPECT_TRUE(QDir(Files()).isEmpty());
        VsftpdFile(QStringLiteral("a.wav"), a);
        QFile f(OnVsftpd(QStringLiteral("a.wav")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
}

// vsftpd with MDTM denied: a file's only time is LIST's minute. The queue
// counts the minute down once, before its first file's bytes, and then every
// file is proven and deleted in that session.
TEST_F(FtpDownloadViewVsftpdTest, WithMdtmDeniedTheMinuteIsWaitedOnceAndEveryFileDeleted) {
    // (By hand: another server refusing MDTM, MLSD and MLST,
    // VELMORA_TEST_OTHER_FTPD_LIST_ONLY set.)
    if (Other() && qEnvironmentVariableIsEmpty("VELMORA_TEST_OTHER_FTPD_LIST_ONLY"))
        GTEST_SKIP() << "vsftpd's own setting";
    StartVsftpd({QStringLiteral("cmds_denied=MDTM")}, {true, true, {}});
    const QByteArray a = Pattern(30000), b = Pattern(20000);
    VsftpdFile(QStringLiteral("a.wav"), a);
    VsftpdFile(QStringLiteral("b.wav"), b);
    window->bConnect->click();
    AwaitDisconnect(180000);
    EXPECT_EQ(shown_.last(), QStringLiteral(" DOWNLOAD COMPLETE"))
        << shown_.join(u'|').toStdString();
    EXPECT_EQ(WaitsShown(), 1) << shown_.join(u'|').toStdString();
    EXPECT_EQ(ReadAll(queue_ + "a.wav"), a);
    EXPECT_EQ(ReadAll(queue_ + "b.wav"), b);
    EXPECT_TRUE(QDir(Files()).isEmpty());
    if (!Other()) EXPECT_TRUE(ServerLog().contains(QStringLiteral("CMD MDTM")));
}

} // namespace
} // namespace velmora::test
