#include "platform/core/folder_work.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"

namespace velmora {

namespace {

bool OnInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

struct FolderWork::Worker {
    struct Piece {
        const std::function<void()>* work = nullptr;
        std::exception_ptr failed;
        bool done = false;
    };

    std::mutex mutex;
    std::condition_variable workCv;
    std::condition_variable doneCv;
    // In the order given: a piece asked while another waits (from a turn of
    // the interface inside the wait) runs after it.
    std::deque<Piece*> pieces;
    bool stop = false;
    int ran = 0;
    std::thread thread;

    void Loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workCv.wait(lock, [this] { return stop || !pieces.empty(); });
            if (pieces.empty()) return;
            Piece* piece = pieces.front();
            pieces.pop_front();
            lock.unlock();
            try {
                (*piece->work)();
            } catch (...) {
                piece->failed = std::current_exception();
            }
            lock.lock();
            piece->done = true;
            ++ran;
            doneCv.notify_all();
        }
    }
};

FolderWork::FolderWork() = default;

FolderWork::FolderWork(bool onShare) : onShare_(onShare) {}

FolderWork::~FolderWork() {
    if (!worker_) return;
    {
        const std::lock_guard<std::mutex> guard(worker_->mutex);
        worker_->stop = true;
        worker_->workCv.notify_all();
    }
    // Every piece was waited for: the thread is idle.
    worker_->thread.join();
}

bool FolderWork::OnAShare(const QString& folder) {
    if (folder.isEmpty() || FolderAnswer::Stuck(folder)) return false;
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool share = !IsThisComputersFileSystem(fd);
    ::close(fd);
    return share;
}

void FolderWork::Run(const std::function<void()>& piece) const {
    if (!onShare_ || !OnInterfaceThread()) {
        piece();
        return;
    }
    if (!worker_) {
        auto worker = std::make_unique<Worker>();
        try {
            worker->thread = std::thread([w = worker.get()] { w->Loop(); });
        } catch (const std::system_error&) {
            // No thread to be had: in place, as on this computer's disks.
            piece();
            return;
        }
        worker_ = std::move(worker);
    }
    Worker& w = *worker_;
    Worker::Piece asked;
    asked.work = &piece;
    std::unique_lock<std::mutex> lock(w.mutex);
    w.pieces.push_back(&asked);
    w.workCv.notify_all();
    WaitLettingInterfaceRun(lock, w.doneCv, [&asked] { return asked.done; });
    lock.unlock();
    if (asked.failed) std::rethrow_exception(asked.failed);
}

int FolderWork::PiecesOffInterfaceThread() const {
    if (!worker_) return 0;
    const std::lock_guard<std::mutex> guard(worker_->mutex);
    return worker_->ran;
}

} // namespace velmora
