#include "ftp/ftp_status.h"

#include "platform/ftp/ftp_client.h"

namespace velmora {

QString FtpWaitLine(qint64 seconds) {
    return seconds == 1 ? QStringLiteral(" WAITING 1 SECOND: upload check")
                        : QStringLiteral(" WAITING %1 SECONDS: upload check").arg(seconds);
}

void FtpStatus::Display(const QString& text) {
    box_.SetStatusText(text);
}

void FtpStatus::ShowError(int code) {
    QString text;
    if (client_().fceErrorText(0, code, text) < 1) return;
    Display(u' ' + text);
}

} // namespace velmora
