#pragma once

#include <QString>

#include <functional>

namespace velmora {

class FtpClient;

// The status box's line for a wait of `seconds` still to go before the
// second look; short enough for the box at the window's design size.
QString FtpWaitLine(qint64 seconds);

// The FTP status box of the Download view.
class FtpStatusBox {
  public:
    virtual ~FtpStatusBox() = default;
    virtual void SetStatusText(const QString& text) = 0;
};

// Display and ShowError: the two ways the FTP side writes its status box.
class FtpStatus {
  public:
    // client: the program's FTP client, looked up at each call.
    FtpStatus(FtpStatusBox& box, std::function<FtpClient&()> client)
        : box_(box), client_(std::move(client)) {}

    // Shows the text as it is (an empty text empties the box).
    void Display(const QString& text);
    // Shows " " + the library's text of the error code; a code without a
    // text leaves the box as it is.
    void ShowError(int code);

  private:
    FtpStatusBox& box_;
    std::function<FtpClient&()> client_;
};

} // namespace velmora
