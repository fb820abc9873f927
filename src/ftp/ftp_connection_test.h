#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace velmora {

class FtpClient;

enum class TestLamp { Rest, Running, Passed, Failed };

// The test frame of the FTP SETTINGS page.
class ConnectionTestView {
  public:
    virtual ~ConnectionTestView() = default;
    virtual void SetLamp(TestLamp lamp) = 0;
    virtual void SetTestResult(const QString& text) = 0;
    virtual void SetTestError(const QString& text) = 0;
    virtual void SetTestEnabled(bool enabled) = 0;
};

// What the test tries, read from the page's boxes when the pause ends.
struct ConnectionTestValues {
    QString server;
    QString user;
    QString password;
    QString serverDir;
};

// Test Connection: logs in, sets the local and the server folder, reports
// the first step that fails and always closes again. It runs on a session
// of its own, never on the channel of the main window's connection.
class FtpConnectionTest {
  public:
    // session: the client the test attaches and uses (a fresh one when
    // null).
    FtpConnectionTest(ConnectionTestView& view, std::function<void(double)> pause,
                      std::unique_ptr<FtpClient> session = nullptr);
    ~FtpConnectionTest();

    // From the yellow lamp on; the profile has been saved before.
    // localFolder: ActiveSourceFolder.
    void Run(const std::function<ConnectionTestValues()>& values, const QString& localFolder);
    // The library's text of a code as the page shows it.
    QString ErrorText(int code);

  private:
    ConnectionTestView& view_;
    std::function<void(double)> pause_;
    std::unique_ptr<FtpClient> session_;
};

} // namespace velmora
