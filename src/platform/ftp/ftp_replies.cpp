#include "platform/ftp/ftp_replies.h"

#include <QList>

namespace velmora::ftp_replies {

// The final line of the reply to the last `verb` command of the dialogue,
// line end and trailing blanks cut ("213 1000"); empty when none came.
QByteArray ReplyTo(const QByteArray& dialogue, QByteArrayView verb) {
    QByteArray reply;
    bool asked = false;
    for (QByteArrayView line : QByteArray(dialogue).split('\n')) {
        if (line.startsWith("> ")) {
            const QByteArrayView command = line.sliced(2);
            asked = command.startsWith(verb) &&
                    (command.size() == verb.size() || command.at(verb.size()) == ' ');
            if (asked) reply.clear();
        } else if (asked && line.startsWith("< ")) {
            const QByteArrayView text = line.sliced(2).trimmed();
            // The last line of a reply: three digits and a blank (or nothing).
            if (text.size() >= 3 && std::all_of(text.begin(), text.begin() + 3, IsDigit) &&
                (text.size() == 3 || text.at(3) == ' ')) {
                reply = text.toByteArray();
                asked = false;
            }
        }
    }
    return reply;
}

namespace {

bool AllDigits(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsDigit);
}

} // namespace

// "213 <bytes>"; anything else is no size.
std::optional<qint64> SizeOfReply(QByteArrayView reply) {
    if (!reply.startsWith("213 ")) return std::nullopt;
    const QByteArrayView digits = reply.sliced(4).trimmed();
    if (!AllDigits(digits) || digits.size() > 18) return std::nullopt;
    return digits.toLongLong();
}

// "213 YYYYMMDDHHMMSS[.fff]"; anything else is no time.
QString TimeOfReply(QByteArrayView reply) {
    if (!reply.startsWith("213 ")) return QString();
    const QByteArrayView text = reply.sliced(4).trimmed();
    const qsizetype dot = text.indexOf('.');
    const QByteArrayView whole = dot < 0 ? text : text.first(dot);
    if (whole.size() != 14 || !AllDigits(whole)) return QString();
    if (dot >= 0 && !AllDigits(text.sliced(dot + 1))) return QString();
    return QString::fromLatin1(text);
}

// The size of a regular file from its LIST line: the Unix form
// ("-rw-r--r-- 1 owner group 1000 Dec 15 06:01 a.wav") or the DOS form
// ("12-15-26  06:01AM  1000 a.wav"). Only one such line counts.
std::optional<qint64> SizeOfListLine(const QByteArray& body) {
    std::optional<qint64> size;
    int found = 0;
    for (const QByteArray& raw : body.split('\n')) {
        const QList<QByteArray> f = raw.simplified().split(' ');
        QByteArray digits;
        if (f.size() >= 9 && f[0].size() == 10 && f[0].startsWith('-'))
            digits = f[4];
        else if (f.size() >= 4 && f[0].size() >= 8 && f[0].at(2) == '-' && f[0].at(5) == '-' &&
                 AllDigits(f[0].left(2)))
            digits = f[2];
        else
            continue;
        ++found;
        if (AllDigits(digits) && digits.size() <= 18) size = digits.toLongLong();
    }
    return found == 1 ? size : std::nullopt;
}

} // namespace velmora::ftp_replies
