#include "ftp/ftp_status.h"

#include "platform/ftp/ftp_client.h"

namespace velmora {

void FtpStatus::Display(const QString& text) {
    box_.SetStatusText(text);
}

void FtpStatus::ShowError(int code) {
    QString text;
    if (client_().fceErrorText(0, code, text) < 1) return;
    Display(u' ' + text);
}

} // namespace velmora
