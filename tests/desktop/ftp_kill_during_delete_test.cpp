// The whole program at the Download view, worked through the display: a
// dictation placed from an FTP folder whose delete the program is waiting
// for when it is killed (SIGKILL, the program in a process of its own) has
// one DOWNLOAD status record and one e-mail alert in all. The next start,
// reaching the same server folder under another spelling of the profile
// ("localhost" for the address, "/" for the log-in folder), does not place
// it again, writes no second record or alert, and deletes it on the server.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "ftp/ftp_profiles.h"
#include "ftp/ftp_transfer.h"
#include "jobs/email_alert.h"
#include "platform/ftp/ftp_client.h"
#include "seat_fixture.h"
#include "startup/startup_steps.h"
#include "support/ftp_server.h"

namespace velmora::test {
namespace {

// Names the program folder to the child that runs the first session.
constexpr char kChildProgram[] = "VELMORA_FTP_KILL_CHILD_PROGRAM";

// The Download view chosen on the menu bar, and Connect clicked, through the
// display; the profile to connect with picked first where one is named.
void ConnectByClicks(DisplayInput& input, frmMain& w, const QString& profile = QString()) {
    QMenuBar* bar = w.menuBar();
    input.Click(bar, bar->actionGeometry(w.mnuViewFtp).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.bConnect->isVisible(); }, 30000))
        << "the Download view did not show";
    if (!profile.isEmpty() && w.comboFtpServerNames->currentText() != profile) {
        const int at = w.comboFtpServerNames->findText(profile);
        ASSERT_GE(at, 0);
        // The list opened by a click, the folder chosen by keys.
        input.Click(w.comboFtpServerNames);
        for (int i = w.comboFtpServerNames->currentIndex(); i < at; ++i)
            input.Type(Qt::Key_Down);
        input.Type(Qt::Key_Return);
        ASSERT_EQ(w.comboFtpServerNames->currentText(), profile);
    }
    input.Click(w.bConnect);
}

// The first session, in a process of its own: the program started on the
// folder the test names, the Download view worked by clicks, and left to run
// until it is killed.
TEST(FtpKillChild, DISABLED_DownloadsUntilKilled) {
    const QString program = qEnvironmentVariable(kChildProgram);
    ASSERT_FALSE(program.isEmpty());
    SystemClock clock;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    MediaOutputs nullOutputs;
    nullOutputs.audio = QStringLiteral("null");
    nullOutputs.video = QStringLiteral("null");
    VelmoraProgram velmora(program, clock, dialogs, shell, nullOutputs);
    RunProgram(velmora, 600000, [](VelmoraProgram&, frmMain& w) {
        DisplayInput input;
        QString why;
        ASSERT_TRUE(input.Open(&why)) << why.toStdString();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
        ConnectByClicks(input, w);
    });
}

class FtpKillTest : public SeatTest {
  protected:
    void SetUp() override {
        SeatTest::SetUp();
        if (HasFatalFailure()) return;
        // The profiles' passwords are kept under a key of this configuration.
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // Alerts of downloads to an address, the alert program there.
        WriteOldFile(AlertProgramPath());
        ASSERT_TRUE(QDir().mkpath(EmailAlertFolder()));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "alerts");
            db.setDatabaseName(SettingsDatabase::LivePath(program));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral(
                "UPDATE GeneralSettings SET EmailTo = 'office@example.org', EmailDownload = 1")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("alerts"));
    }
    void TearDown() override {
        if (child_.state() != QProcess::NotRunning) {
            child_.kill();
            child_.waitForFinished(30000);
        }
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        SeatTest::TearDown();
    }
    // Profile `number` named `name` on the server under `host` ("%1" the
    // port) and `folder`: it lists and downloads on Connect and deletes.
    void Profile(int number, const QString& name, const QString& host, const QString& folder) {
        SettingsDatabase database;
        ASSERT_TRUE(database.Open(SettingsDatabase::LivePath(program)));
        FtpProfile p = OfficeFtpProfile(*server_);
        p.FtpServerName = name;
        p.FtpServerID = host.arg(server_->Port());
        p.FtpServerDir = folder;
        p.FtpPassiveModeCheck = true;
        ASSERT_TRUE(FtpProfiles(database).Write(number, p));
    }
    QString StatusFolder() const {
        return drive.Root() + QStringLiteral("/Kelmor/Parcelry/Intake Paths/Tallywright/File "
                                             "Status Data/1");
    }
    static int Count(const QString& folder, const QByteArray& text) {
        int n = 0;
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            n += int(ReadAll(folder + u'/' + f).count(text));
        return n;
    }
    int Records() const { return Count(StatusFolder(), "\"DOWNLOAD\""); }
    int Alerts() const { return Count(EmailAlertFolder(), "\"DOWNLOAD ("); }
    // Copies of the dictation the program placed: in the FTP queue, or
    // moved on into the source folder.
    int Copies(const QString& name) const {
        int n = 0;
        for (const char* folder : {"/Files/PendingProcessing/FtpQueue", "/Files/InQueue"})
            for (const QString& f : QDir(program + folder).entryList(QDir::Files))
                n += f.startsWith(name.left(name.size() - 4)) ? 1 : 0;
        return n;
    }

    std::unique_ptr<FtpServer> server_;
    QProcess child_;
    QByteArray oldConfig_;
};

TEST_F(FtpKillTest, AKillDuringADeleteLeavesOneRecordAndOneAlert) {
    QTemporaryDir root;
    const QString name = Dictation(7);
    WriteSineWav(root.path() + u'/' + name, 8000, 2000);
    ASSERT_TRUE(StampOnAnOddSecond(root.path() + u'/' + name));
    FtpServer::Options options;
    // The first delete is never answered: the program waits for it.
    options.holds = {{QStringLiteral("DELE"), 1, -1}};
    options.logCommands = true;
    server_ = std::make_unique<FtpServer>(root.path(), options);
    ASSERT_TRUE(server_->IsRunning());
    Profile(1, QStringLiteral("Office"), QStringLiteral("127.0.0.1:%1"), QString());
    Profile(2, QStringLiteral("Office Again"), QStringLiteral("localhost:%1"), QStringLiteral("/"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildProgram), program);
    child_.setProcessEnvironment(env);
    child_.setProcessChannelMode(QProcess::ForwardedChannels);
    child_.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=FtpKillChild.*"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child_.waitForStarted(30000));
    // The program's session waits its settle window before it places the
    // file, then asks the delete.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return server_->Log().contains(QStringLiteral("HOLD DELE")) ||
                   child_.state() == QProcess::NotRunning;
        },
        int(std::chrono::milliseconds(kFtpSettleWindow).count()) + 180000))
        << server_->Log().join(u',').toStdString();
    ASSERT_EQ(child_.state(), QProcess::Running) << "the program ended before its delete";
    child_.kill();
    ASSERT_TRUE(child_.waitForFinished(30000));
    EXPECT_EQ(child_.exitStatus(), QProcess::CrashExit);
    // Written as it was placed, before its delete.
    EXPECT_EQ(Records(), 1) << StatusFolder().toStdString();
    EXPECT_EQ(Alerts(), 1);
    EXPECT_EQ(Copies(name), 1);
    EXPECT_TRUE(QFile::exists(root.path() + u'/' + name));

    // The next start, through the other profile.
    bool ended = false;
    const int exitCode = Run([&](VelmoraProgram&, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        QStringList shown;
        QObject::connect(w.eMessage, &QLineEdit::textChanged,
                         [&](const QString& text) { shown << text; });
        ConnectByClicks(input, w, QStringLiteral("Office Again"));
        if (::testing::Test::HasFatalFailure()) return;
        ended = QTest::qWaitFor(
            [&] {
                return shown.contains(QStringLiteral(" DISCONNECTED")) && w.bConnect->isEnabled();
            },
            120000);
        EXPECT_TRUE(ended) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown.value(shown.size() - 1),
                  QStringLiteral(" NOTHING NEW: 1 already downloaded"))
            << shown.join(u'|').toStdString();
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(Records(), 1) << StatusFolder().toStdString();
    EXPECT_EQ(Alerts(), 1);
    EXPECT_EQ(Copies(name), 1);
    EXPECT_FALSE(QFile::exists(root.path() + u'/' + name));
    // The server tells its commands in order; the second session's last is
    // its QUIT.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_->Log().contains(QStringLiteral("CMD QUIT")); },
                                60000));
    EXPECT_EQ(server_->Log().count(QStringLiteral("CMD RETR")), 1);
}

} // namespace
} // namespace velmora::test
