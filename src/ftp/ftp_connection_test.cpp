/*
 * Tries a set of FTP settings and reports the outcome to a view. Run shows the running state,
 * pauses, reads the values, then attaches, connects, and sets the local and the server folder in
 * turn. The first negative code ends the chain and picks the message. The lamp, texts and button
 * are updated before the channel is closed.
 */
#include "ftp/ftp_connection_test.h"

#include "platform/ftp/ftp_client.h"

namespace velmora {

namespace {

const QString kCheckLogIn =
    QStringLiteral("No connection, check Server ID or User Name or Password settings.");

} // namespace

FtpConnectionTest::FtpConnectionTest(ConnectionTestView& view, std::function<void(double)> pause,
                                     std::unique_ptr<FtpClient> session)
    : view_(view), pause_(std::move(pause)),
      session_(session ? std::move(session) : std::make_unique<FtpClient>()) {}

// Defined here, where FtpClient is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
FtpConnectionTest::~FtpConnectionTest() = default;

QString FtpConnectionTest::ErrorText(int code) {
    QString text;
    // A positive return is used as the text's length; zero or less means there is no text.
    const int n = session_->fceErrorText(0, code, text);
    if (n <= 0) return QString();
    text = text.left(n);
    if (text == QLatin1String("Cannot open file.")) return QStringLiteral("Can not open file");
    return text;
}

void FtpConnectionTest::Run(const std::function<ConnectionTestValues()>& values,
                            const QString& localFolder) {
    view_.SetLamp(TestLamp::Running);
    view_.SetTestEnabled(false);
    view_.SetTestResult(QStringLiteral("Testing... please wait."));
    pause_(0.5);
    const ConnectionTestValues v = values();

    QString result;
    QString error;
    // Starts true so that only the last branch, reached when each step succeeded, has to clear it.
    bool failed = true;
    // An attached session is not attached again. A failed attach is kept in code and reported
    // below, but an empty server name is reported ahead of it.
    int code = session_->IsAttached() ? FCE_OK : session_->fceAttach(1);
    if (v.server.isEmpty()) {
        error = QStringLiteral("Server ID has not been set.");
        result = kCheckLogIn;
    } else if (code < 0 || (code = session_->fceConnect(0, v.server, v.user, v.password)) < 0) {
        error = ErrorText(code);
        result = kCheckLogIn;
    } else if ((code = session_->fceSetLocalDir(0, localFolder)) < 0) {
        error = ErrorText(code);
        result = QStringLiteral("No connection, check Work Filters path setting.");
    } else if ((code = session_->fceSetServerDir(0, v.serverDir)) < 0) {
        error = ErrorText(code);
        result = QStringLiteral("No connection, check Server Dir setting.");
    } else {
        failed = false;
        result = QStringLiteral("Connection OK");
    }
    if (failed) view_.SetTestError(error);
    view_.SetTestResult(result);
    view_.SetLamp(failed ? TestLamp::Failed : TestLamp::Passed);
    view_.SetTestEnabled(true);
    // The connection never outlives the test.
    session_->fceClose(0);
}

} // namespace velmora
