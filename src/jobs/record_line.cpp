#include "jobs/record_line.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/text_codec.h"

namespace velmora {

QString CleanRecordItem(const QString& item) {
    QString out = item;
    for (QChar& c : out) {
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return out;
}

QByteArray RecordLine(const QStringList& items) {
    QByteArray line;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) line += ',';
        line += '"' + ToCp1252(CleanRecordItem(items[i])) + '"';
    }
    return line + "\r\n";
}

QString RecordBaseName(const QString& path) {
    const qsizetype cut =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

bool AppendRecordLine(const QString& path, const QByteArray& line) {
    const QByteArray name = QFile::encodeName(path);
    // A link in a shared folder must not steer the line into another file.
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // Never a second write for a rest: it could land after another
    // workstation's line.
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return written == line.size() && closed;
}

} // namespace velmora
