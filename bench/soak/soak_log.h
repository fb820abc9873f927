#pragma once

// The lines the soak's processes leave for its check: one event a line,
// "<monotonic ns> <pid> <event> [<reference>] [<file name>]", appended with
// one write each so that a kill -9 loses no line already written.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::soak {

inline qint64 NowNs() {
    struct timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class EventLog {
  public:
    explicit EventLog(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                     0644)) {}
    ~EventLog() {
        if (fd_ >= 0) ::close(fd_);
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void Write(const char* event, const QString& reference = QString(),
               const QString& name = QString(), qint64 pid = ::getpid()) const {
        QByteArray line = QByteArray::number(NowNs()) + ' ' + QByteArray::number(pid) + ' ' + event;
        if (!reference.isEmpty()) line += ' ' + reference.toUtf8();
        if (!name.isEmpty()) line += ' ' + name.toUtf8();
        line += '\n';
        if (fd_ >= 0) (void)!::write(fd_, line.constData(), size_t(line.size()));
    }

  private:
    int fd_;
};

// The reference field of a dictation name: the soak writes "S" and the
// dictation's number there, and no action of the soak changes it.
inline QString ReferenceOf(const QString& name) {
    const int underscore = int(name.indexOf(QLatin1Char('_')));
    if (underscore < 0) return QString();
    const QStringList fields = name.left(underscore).split(QLatin1Char(' '));
    return fields.size() == 16 ? fields[13] : QString();
}

inline QString StatusOf(const QString& name) {
    const int underscore = int(name.indexOf(QLatin1Char('_')));
    if (underscore < 0) return QString();
    const QStringList fields = name.left(underscore).split(QLatin1Char(' '));
    return fields.size() == 16 ? fields[14] : QString();
}

} // namespace velmora::soak
