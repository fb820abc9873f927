#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmora::ftp_replies {

constexpr bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The final line of the reply to the last `verb` command of the dialogue,
// line end and trailing blanks cut ("213 1000"); empty when none came.
QByteArray ReplyTo(const QByteArray& dialogue, QByteArrayView verb);
// "213 <bytes>"; anything else is no size.
std::optional<qint64> SizeOfReply(QByteArrayView reply);
// "213 YYYYMMDDHHMMSS[.fff]"; anything else is no time.
QString TimeOfReply(QByteArrayView reply);
// The size of a regular file from its LIST line (Unix or DOS form); only one
// such line counts.
std::optional<qint64> SizeOfListLine(const QByteArray& body);

} // namespace velmora::ftp_replies
