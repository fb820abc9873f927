#pragma once

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "platform/core/file_in_use.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace velmora::test {

// Tells which files of a folder have been opened since the watch began. A
// share's server (a FUSE daemon) opens the file it serves for each open
// through the mount: watched in the served folder, the program's first look
// at a file there shows.
class OpenWatch {
  public:
    explicit OpenWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Whether every one of `names` has been opened by now.
    bool Opened(const QStringList& names) {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) opened_.insert(QFile::decodeName(event->name));
                at += sizeof(inotify_event) + event->len;
            }
        }
        for (const QString& name : names)
            if (!opened_.contains(name)) return false;
        return true;
    }

  private:
    int fd_;
    QSet<QString> opened_;
};

// Whether the file at `path` still awaits its second look: a wait for it
// that ended here ended before that look was due.
inline bool AwaitsItsSecondLook(const QString& path) {
    return LookIfFileInUse(path, QStringLiteral("Standard")).secondLookAtNs > 0;
}

// Runs `step`; at each turn of the interface it gives once each of `names`
// in the served folder `backing` has been opened (the step's first looks at
// them), runs `during`. True when such a turn came.
inline bool AfterTheFirstLooks(const QString& backing, const QStringList& names,
                               const std::function<void()>& during,
                               const std::function<void()>& step) {
    OpenWatch watch(backing);
    bool looked = false;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        looked = looked || watch.Opened(names);
        if (looked) during();
    });
    turn.start();
    step();
    turn.stop();
    return looked;
}

} // namespace velmora::test
