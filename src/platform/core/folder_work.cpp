/*
 * Lets a caller hand over file work as a plain call, run either in place or on one thread started
 * at the first need. RunOwned queues a piece and waits on doneCv; Loop takes pieces from the
 * front, runs them with the mutex released and reports through the piece's done mark. That mutex
 * guards the queue, the running piece, the stuck mark and the counter. Once a wait is given up,
 * gaveUp_ stays set and later pieces are refused.
 */
#include "platform/core/folder_work.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/folder_answer.h"
#include "platform/core/interface_waits.h"

namespace velmora {

namespace {

// False while no application object exists, so pieces then run in place.
bool OnInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// Owned jointly by the FolderWork and the lambda its thread runs, so it lives until both have let
// go.
struct FolderWork::Worker {
    struct Piece {
        std::function<void()> work;
        std::exception_ptr failed;
        bool done = false;
    };

    std::mutex mutex;
    std::condition_variable workCv;
    std::condition_variable doneCv;
    // In the order given: a piece asked while another waits (from a turn of
    // the interface inside the wait) runs after it.
    std::deque<std::shared_ptr<Piece>> pieces;
    // The piece running, and the mark that holds its folder as not
    // answering once its wait was given up.
    std::shared_ptr<Piece> running;
    std::unique_ptr<FolderAnswer::StuckMark> left;
    bool stop = false;
    int ran = 0;
    std::thread thread;

    void Loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workCv.wait(lock, [this] { return stop || !pieces.empty(); });
            // A stop ends the loop only with an empty queue: pieces still waiting run first.
            if (pieces.empty()) return;
            running = pieces.front();
            pieces.pop_front();
            lock.unlock();
            try {
                running->work();
            } catch (...) {
                // An exception leaving the thread's function would end the program; it is kept for
                // the caller's thread to rethrow.
                running->failed = std::current_exception();
            }
            lock.lock();
            // done and running change in one hold of the lock, so a finished piece is not taken
            // for a busy one by the destructor.
            running->done = true;
            running.reset();
            ++ran;
            // Let go outside the lock: the mark takes the questions' own.
            std::unique_ptr<FolderAnswer::StuckMark> mark = std::move(left);
            // All are woken because nested waits share doneCv, each looking for its own piece.
            doneCv.notify_all();
            if (mark) {
                lock.unlock();
                mark.reset();
                lock.lock();
            }
        }
    }
};

FolderWork::FolderWork() = default;

FolderWork::FolderWork(const QString& folder, bool onShare) : folder_(folder), onShare_(onShare) {}

FolderWork::~FolderWork() {
    if (!worker_) return;
    bool busy = false;
    {
        const std::lock_guard<std::mutex> guard(worker_->mutex);
        worker_->stop = true;
        busy = worker_->running != nullptr;
        worker_->workCv.notify_all();
    }
    // A piece left to end on its own keeps the thread, and it the worker.
    if (busy)
        worker_->thread.detach();
    else
        worker_->thread.join();
}

bool FolderWork::OnAShare(const QString& folder) {
    // Stuck is asked before the open, which could itself hang on such a folder.
    if (folder.isEmpty() || FolderAnswer::Stuck(folder)) return false;
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool share = !IsThisComputersFileSystem(fd);
    ::close(fd);
    return share;
}

bool FolderWork::RunOwned(std::function<void()> piece) const {
    if (gaveUp_) return false;
    if (!onShare_ || !OnInterfaceThread()) {
        piece();
        return true;
    }
    if (!worker_) {
        auto worker = std::make_shared<Worker>();
        // worker_ is set only after the thread has started, so a failed start leaves it null and
        // the next piece tries again.
        try {
            worker->thread = std::thread([w = worker] { w->Loop(); });
        } catch (const std::system_error&) {
            // No thread to be had: in place, as on this computer's disks.
            piece();
            return true;
        }
        worker_ = std::move(worker);
    }
    Worker& w = *worker_;
    auto asked = std::make_shared<Worker::Piece>();
    asked->work = std::move(piece);
    std::unique_lock<std::mutex> lock(w.mutex);
    w.pieces.push_back(asked);
    w.workCv.notify_all();
    if (!WaitUnlessHalted(lock, w.doneCv, [&asked] { return asked->done; }) && !asked->done) {
        gaveUp_ = true;
        // Under the lock the piece is either still queued or running. If running, Loop has yet to
        // take left, so the mark set here is released when the piece ends.
        const auto queued = std::find(w.pieces.begin(), w.pieces.end(), asked);
        if (queued != w.pieces.end())
            w.pieces.erase(queued); // not begun: it never runs
        else
            w.left = FolderAnswer::MarkStuck(folder_);
        return false;
    }
    lock.unlock();
    if (asked->failed) std::rethrow_exception(asked->failed);
    return true;
}

FolderRead FolderRead::Of(const QString& folder, const QString& pattern, bool askShare) {
    FolderRead read;
    read.names = FileOps::ListFiles(folder, pattern, &read.listed);
    // A folder that could not be listed is not opened a second time; onShare stays false.
    if (read.listed && askShare) read.onShare = FolderWork::OnAShare(folder);
    return read;
}

std::optional<FolderRead> FolderRead::OffInterfaceThread(const QString& folder,
                                                         const QString& pattern, bool askShare) {
    return AskOffInterfaceThread(
        folder, [folder, pattern, askShare] { return Of(folder, pattern, askShare); });
}

// Counts pieces that ended, also by an exception, but none run in place.
int FolderWork::PiecesOffInterfaceThread() const {
    if (!worker_) return 0;
    const std::lock_guard<std::mutex> guard(worker_->mutex);
    return worker_->ran;
}

} // namespace velmora
