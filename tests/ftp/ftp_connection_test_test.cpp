/*
 * Runs the connection test with a real FTP client against a local server and checks what the user
 * would see. The client writes down its connect and close calls, the frame records lamps, texts
 * and button states, and the pause is a callback that takes no time. Run disables the button,
 * lights the lamp, pauses, reads the values and then tries the log-in, the local folder and the
 * server folder, stopping at the first failure. The last test covers the status box, which turns
 * client error codes into text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include "ftp/ftp_connection_test.h"
#include "ftp/ftp_status.h"
#include "platform/ftp/ftp_client.h"
#include "support/ftp_server.h"
#include "support/unwritable_folder.h"

namespace velmora::test {
namespace {

// The real client, with the calls the test makes written down.
class RecordingClient : public FtpClient {
  public:
    int fceConnect(int channel, const QString& host, const QString& user,
                   const QString& password) override {
        // Written down before the real call, so a refused log-in is in the list too.
        calls << QStringLiteral("fceConnect(%1)").arg(channel);
        return FtpClient::fceConnect(channel, host, user, password);
    }
    int fceClose(int channel) override {
        calls << QStringLiteral("fceClose(%1)").arg(channel);
        return FtpClient::fceClose(channel);
    }
    QStringList calls;
};

class RecordedTestFrame : public ConnectionTestView {
  public:
    void SetLamp(TestLamp lamp) override { lamps << lamp; }
    void SetTestResult(const QString& text) override { result = text; }
    void SetTestError(const QString& text) override { error = text; }
    void SetTestEnabled(bool enabled) override { enabledSteps << enabled; }
    QList<TestLamp> lamps;
    QString result;
    // A start value other than empty shows whether an error text was set at all; a passing run
    // must leave it.
    QString error = QStringLiteral("untouched");
    QList<bool> enabledSteps;
};

class ConnectionTestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The only folder on the server, which is why "/out" in the cases below cannot be entered.
        QDir(root_.path()).mkpath(QStringLiteral("in"));
        QDir(local_.path()).mkpath(QStringLiteral("source"));
        server_ = std::make_unique<FtpServer>(root_.path());
        ASSERT_TRUE(server_->IsRunning());
        auto client = std::make_unique<RecordingClient>();
        // The pointer is taken before the client is moved into test_, which owns it from then on.
        // It is valid only as long as test_ lives.
        client_ = client.get();
        test_ = std::make_unique<FtpConnectionTest>(
            frame_, [this](double seconds) { pauses << seconds; }, std::move(client));
    }
    QString Source() const { return local_.path() + QStringLiteral("/source/"); }

    // The first is the root of the server, the second stands for the user's own disk. Declared
    // first, both outlive the server and the test.
    QTemporaryDir root_, local_;
    std::unique_ptr<FtpServer> server_;
    RecordedTestFrame frame_;
    RecordingClient* client_ = nullptr;
    std::unique_ptr<FtpConnectionTest> test_;
    QList<double> pauses;
};

TEST_F(ConnectionTestTest, OutcomesOfEachStep) {
    const QString user = server_->Settings().user;
    const QString pass = server_->Settings().password;
    const QString logIn =
        QStringLiteral("No connection, check Server ID or User Name or Password settings.");
    struct Case {
        const char* what;
        ConnectionTestValues values;
        QString local;
        QString error;
        QString result;
        // Whether a log-in is tried. It is true for a missing local folder as well, because that
        // is looked at only after the log-in.
        bool connects;
    } cases[] = {
        {"empty server",
         {QString(), user, pass, QStringLiteral("/in")},
         Source(),
         QStringLiteral("Server ID has not been set."),
         logIn,
         false},
        {"bad login",
         {server_->Host(), user, QStringLiteral("wrong"), QStringLiteral("/in")},
         Source(),
         QStringLiteral("Log-in refused: check user name and password."),
         logIn,
         true},
        {"missing local folder",
         {server_->Host(), user, pass, QStringLiteral("/in")},
         local_.path() + QStringLiteral("/gone/"),
         QStringLiteral("Cannot find local folder."),
         QStringLiteral("No connection, check Work Filters path setting."),
         true},
        {"bad server folder",
         {server_->Host(), user, pass, QStringLiteral("/out")},
         Source(),
         QStringLiteral("Cannot change to server folder."),
         QStringLiteral("No connection, check Server Dir setting."),
         true},
        {"ok",
         {server_->Host(), user, pass, QStringLiteral("/in")},
         Source(),
         QStringLiteral("untouched"),
         QStringLiteral("Connection OK"),
         true},
        {"root",
         {server_->Host(), user, pass, QStringLiteral("/")},
         Source(),
         QStringLiteral("untouched"),
         QStringLiteral("Connection OK"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning keeps the same object, which test_ still refers to, and only empties its
        // records.
        frame_ = RecordedTestFrame();
        client_->calls.clear();
        pauses.clear();
        test_->Run([&c] { return c.values; }, c.local);
        // The expected result text decides the expected lamp, so a new passing case must use
        // exactly this text.
        const bool ok = c.result == QLatin1String("Connection OK");
        EXPECT_EQ(frame_.lamps,
                  (QList<TestLamp>{TestLamp::Running, ok ? TestLamp::Passed : TestLamp::Failed}));
        EXPECT_EQ(frame_.result, c.result);
        EXPECT_EQ(frame_.error, c.error);
        // The button has to come back after a failure too, or the user could not try again.
        EXPECT_EQ(frame_.enabledSteps, (QList<bool>{false, true}));
        // One pause per run, even when the server name is empty, since the values are read only
        // after it.
        EXPECT_EQ(pauses, QList<double>{0.5});
        // Always closed at the end, also when no log-in was tried.
        QStringList calls;
        if (c.connects) calls << QStringLiteral("fceConnect(0)");
        calls << QStringLiteral("fceClose(0)");
        EXPECT_EQ(client_->calls, calls);
    }
}

TEST_F(ConnectionTestTest, AnUnwritableLocalFolderReadsCanNotOpenFile) {
    // The folder exists, so the check for a missing folder passes and the failure comes from
    // opening a file in it.
    UnwritableFolder locked(local_.path(), local_.path() + QStringLiteral("/source"));
    // An account that ignores folder permissions can still write here; the case cannot be set up
    // then and is skipped.
    if (!locked.IsUnwritable()) GTEST_SKIP() << "the folder stays writable here";
    test_->Run(
        [this] {
            return ConnectionTestValues{server_->Host(), server_->Settings().user,
                                        server_->Settings().password, QStringLiteral("/in")};
        },
        Source());
    // The wording differs from the " Cannot open file." that FtpStatus shows below; the two texts
    // are separate.
    EXPECT_EQ(frame_.error, QStringLiteral("Can not open file"));
    EXPECT_EQ(frame_.result, QStringLiteral("No connection, check Work Filters path setting."));
}

TEST_F(ConnectionTestTest, TheValuesAreReadWhenThePauseEnds) {
    // The server starts out empty and is filled in by the pause callback. Values read before the
    // pause would end in "Server ID has not been set."
    ConnectionTestValues values{QString(), server_->Settings().user, server_->Settings().password,
                                QStringLiteral("/in")};
    auto test = std::make_unique<FtpConnectionTest>(
        frame_, [&](double) { values.server = server_->Host(); });
    test->Run([&values] { return values; }, Source());
    EXPECT_EQ(frame_.result, QStringLiteral("Connection OK"));
}

class RecordedStatusBox : public FtpStatusBox {
  public:
    void SetStatusText(const QString& text) override { texts << text; }
    QStringList texts;
};

TEST(FtpStatusTest, DisplayAndShowError) {
    FtpClient client;
    RecordedStatusBox box;
    // The client is handed over as a function that returns a reference, so FtpStatus asks for it
    // and does not own it.
    FtpStatus status(box, [&client]() -> FtpClient& { return client; });
    status.Display(QStringLiteral(" CONNECTED"));
    // An empty text is passed on and clears the box; it is not skipped.
    status.Display(QString());
    status.ShowError(FCE_ERR_NETWORK);
    status.ShowError(FCE_ERR_OPEN_FILE);
    // A code without a text leaves the box alone.
    status.ShowError(-99);
    // Zero has no text either, so six calls leave only four entries. Error texts get a leading
    // space, while Display passes its text on unchanged.
    status.ShowError(0);
    EXPECT_EQ(box.texts, (QStringList{QStringLiteral(" CONNECTED"), QString(),
                                      QStringLiteral(" Cannot reach network (unknown server)."),
                                      QStringLiteral(" Cannot open file.")}));
}

} // namespace
} // namespace velmora::test
