/*
 * Mounts a FUSE file system whose requests are never answered, so that calls into the folder hang
 * as on a dead disk. Closing the daemon's descriptor ends it, done by the destructor or by a
 * watchdog thread once the limit has passed.
 */
#include "support/dead_mount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/core/folder_answer.h"

namespace velmora::test {

// Shared by the object and its watchdog thread; once that thread runs, the mutex guards fd, and -1
// means ended.
struct DeadMount::State {
    QByteArray mountPoint;
    QString refusal;
    bool mounted = false;
    std::mutex mutex;
    std::condition_variable ended;
    int fd = -1; // the daemon's end of the connection; closing it ends it
    std::thread watchdog;

    // May be called twice: fd becomes -1 under the lock, so a descriptor number reused meanwhile
    // is never closed.
    void End() {
        const std::lock_guard<std::mutex> guard(mutex);
        if (fd >= 0) ::close(fd);
        fd = -1;
        ended.notify_all();
    }
};

DeadMount::DeadMount(const QString& folder, int limitMs) : state_(std::make_shared<State>()) {
    State& s = *state_;
    QDir().mkpath(folder);
    s.mountPoint = QFile::encodeName(QDir::cleanPath(folder));
    // Without O_CLOEXEC a child process could inherit the descriptor and keep the connection alive
    // after End.
    s.fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (s.fd < 0) {
        s.refusal = QStringLiteral("no /dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // The daemon reads nothing, not even the kernel's first request: every
    // call into the mount waits for an answer that never comes.
    const QByteArray options = "fd=" + QByteArray::number(s.fd) +
                               ",rootmode=40000,user_id=" + QByteArray::number(::getuid()) +
                               ",group_id=" + QByteArray::number(::getgid()) + ",allow_other";
    if (::mount("velmora-dead", s.mountPoint.constData(), "fuse.velmora", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        s.refusal = QStringLiteral("no mount: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(s.fd);
        s.fd = -1;
        return;
    }
    s.mounted = true;
    s.watchdog = std::thread([state = state_, limitMs] {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->ended.wait_for(lock, std::chrono::milliseconds(limitMs),
                                  [&] { return state->fd < 0; }))
            return;
        // End takes the same mutex, so holding it here would deadlock.
        lock.unlock();
        state->End();
    });
}

DeadMount::~DeadMount() {
    State& s = *state_;
    // Ending comes first: it wakes the watchdog for the join and releases hung calls, which then
    // get up to 10 seconds (1000 times 10 ms) to return.
    s.End();
    if (s.watchdog.joinable()) s.watchdog.join();
    // The program's questions fail at once now the daemon is gone.
    for (int i = 0; i < 1000 && FolderAnswer::Unreturned() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (s.mounted) ::umount2(s.mountPoint.constData(), MNT_DETACH);
}

// Tells whether mounting succeeded; it stays true after the watchdog has ended the connection.
bool DeadMount::Mounted() const {
    return state_->mounted;
}

QString DeadMount::Refusal() const {
    return state_->refusal;
}

} // namespace velmora::test
