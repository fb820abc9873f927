#include "platform/core/folder_answer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/vfs.h>

#include "platform/core/own_file_systems.h"

namespace velmora {

namespace {

using Steady = std::chrono::steady_clock;

struct Question {
    QString key;       // the folder, cleaned, without a trailing "/"
    QByteArray native; // the folder as the system spells it
    Steady::time_point deadline;
    bool returned = false; // guarded by the registry's mutex
    bool failed = false;   // returned with a share's failure; guarded as well
    bool left = false;     // a StuckMark's: work left to end on its own
};

// The questions whose thread has not returned. Never destroyed: a thread
// held by a dead share may return after the program's statics are gone.
struct Registry {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::shared_ptr<Question>> open;
    // open.size(), read without the lock by the listings' check.
    std::atomic<int> count{0};
};

Registry& Questions() {
    static Registry* registry = new Registry;
    return *registry;
}

QString KeyOf(const QString& folder) {
    return QDir::cleanPath(folder);
}

// True when `key` is `outer` or lies inside it.
bool Within(const QString& key, const QString& outer) {
    if (key == outer) return true;
    if (outer == QLatin1String("/")) return key.startsWith(QLatin1Char('/'));
    return key.startsWith(outer) && key.size() > outer.size() && key[outer.size()] == u'/';
}

// The question itself, on its own thread: the folder's first entry, as a
// listing of it begins, and its file system's figures, which only the
// server can give: a share's client may answer a listing from what it kept
// (sshfs lists a folder it listed lately while its server is silent).
void Ask(std::shared_ptr<Question> question) {
    int error = 0;
    if (DIR* dir = ::opendir(question->native.constData())) {
        errno = 0;
        if (!::readdir(dir)) error = errno;
        struct statfs figures;
        if (!error && ::fstatfs(::dirfd(dir), &figures) != 0) error = errno;
        ::closedir(dir);
    } else {
        error = errno;
    }
    Registry& r = Questions();
    const std::lock_guard<std::mutex> guard(r.mutex);
    question->returned = true;
    question->failed = IsShareFailure(error);
    r.open.erase(std::remove(r.open.begin(), r.open.end(), question), r.open.end());
    r.count = int(r.open.size());
    r.returned.notify_all();
}

// True when a question to the folder, or one it lies in, is past its
// bound. Under the registry's lock.
bool StuckLocked(const Registry& r, const QString& key, Steady::time_point now) {
    for (const std::shared_ptr<Question>& q : r.open)
        if (q->deadline <= now && Within(key, q->key)) return true;
    return false;
}

} // namespace

bool FolderAnswer::Answers(const QString& folder) {
    return Silent({folder}).isEmpty();
}

bool IsShareFailure(int error) {
    switch (error) {
    case ENOTCONN:
    case EIO:
    case ESTALE:
    case ENODEV:
    case ENXIO:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

QStringList FolderAnswer::Silent(const QStringList& folders, QStringList* failed) {
    Registry& r = Questions();
    QStringList silent;
    std::vector<std::pair<QString, std::shared_ptr<Question>>> asked;
    // This computer's own disks answer, however long a busy machine keeps
    // the question from its turn: only a share is judged by the bound. Told
    // before the questions' lock is taken (the mount table is read).
    QStringList keys;
    for (const QString& folder : folders)
        keys << KeyOf(folder);
    const QList<bool> own = OnThisComputersOwnFileSystems(keys);
    std::unique_lock<std::mutex> lock(r.mutex);
    const Steady::time_point now = Steady::now();
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString& folder = folders[i];
        if (folder.isEmpty()) continue;
        const QString key = KeyOf(folder);
        if (StuckLocked(r, key, now)) {
            silent << folder;
            continue;
        }
        if (own[i]) continue;
        // A question to the same folder under way (asked by a step that
        // let this one in) is waited for, not asked twice.
        const auto same = std::find_if(r.open.begin(), r.open.end(),
                                       [&](const auto& q) { return q->key == key; });
        if (same != r.open.end()) {
            asked.emplace_back(folder, *same);
            continue;
        }
        auto question = std::make_shared<Question>();
        question->key = key;
        question->native = QFile::encodeName(key);
        question->deadline = now + std::chrono::milliseconds(kBoundMs);
        // Listed before its thread starts: the thread takes it out again
        // only once this lock is let go.
        r.open.push_back(question);
        try {
            std::thread(Ask, question).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the step goes on as it would without
            // the question.
            r.open.pop_back();
            continue;
        }
        r.count = int(r.open.size());
        asked.emplace_back(folder, question);
    }
    Steady::time_point last = now;
    for (const auto& [folder, q] : asked)
        last = std::max(last, q->deadline);
    const auto done = [&] {
        const Steady::time_point at = Steady::now();
        return std::all_of(asked.begin(), asked.end(), [&](const auto& a) {
            return a.second->returned || a.second->deadline <= at;
        });
    };
    WaitLettingInterfaceRun(lock, r.returned, done, last);
    for (const auto& [folder, q] : asked) {
        if (q->returned && !q->failed) continue;
        silent << folder;
        if (q->failed && failed) *failed << folder;
    }
    return silent;
}

bool FolderAnswer::Stuck(const QString& folder) {
    Registry& r = Questions();
    if (r.count.load() == 0 || folder.isEmpty()) return false;
    const std::lock_guard<std::mutex> guard(r.mutex);
    return StuckLocked(r, KeyOf(folder), Steady::now());
}

int FolderAnswer::Unreturned() {
    return Questions().count.load();
}

FolderAnswer::StuckMark::StuckMark(const QString& folder) {
    // No folder is no mark (it would stand for every path).
    if (folder.isEmpty()) return;
    auto question = std::make_shared<Question>();
    question->key = KeyOf(folder);
    question->native = QFile::encodeName(question->key);
    // Past its bound from the start: the folder is not asked meanwhile.
    question->deadline = Steady::now();
    question->left = true;
    Registry& r = Questions();
    const std::lock_guard<std::mutex> guard(r.mutex);
    r.open.push_back(question);
    r.count = int(r.open.size());
    question_ = question;
}

FolderAnswer::StuckMark::~StuckMark() {
    if (!question_) return;
    Registry& r = Questions();
    const std::lock_guard<std::mutex> guard(r.mutex);
    const auto question = std::static_pointer_cast<Question>(question_);
    question->returned = true;
    r.open.erase(std::remove(r.open.begin(), r.open.end(), question), r.open.end());
    r.count = int(r.open.size());
    r.returned.notify_all();
}

std::unique_ptr<FolderAnswer::StuckMark> FolderAnswer::MarkStuck(const QString& folder) {
    return std::make_unique<StuckMark>(folder);
}

QStringList FolderAnswer::WorkLeft() {
    Registry& r = Questions();
    const std::lock_guard<std::mutex> guard(r.mutex);
    QStringList folders;
    for (const std::shared_ptr<Question>& q : r.open)
        if (q->left && !folders.contains(q->key)) folders << q->key;
    return folders;
}

void FolderAnswer::AwaitWorkLeft() {
    Registry& r = Questions();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.returned.wait(lock, [&r] {
        return std::none_of(r.open.begin(), r.open.end(),
                            [](const std::shared_ptr<Question>& q) { return q->left; });
    });
}

void RunOffInterfaceThread(const std::function<void()>& work) {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            const std::lock_guard<std::mutex> guard(mutex);
            done = true;
            cv.notify_all();
        });
    } catch (const std::system_error&) {
        work();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        WaitLettingInterfaceRun(lock, cv, [&] { return done; });
    }
    worker.join();
}

bool RunOffInterfaceThreadUnlessHalted(const QString& folder, std::function<void()> work) {
    // Shared with the thread, which may outlive the caller.
    struct Left {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::function<void()> work;
        std::unique_ptr<FolderAnswer::StuckMark> mark;
    };
    auto left = std::make_shared<Left>();
    left->work = std::move(work);
    std::thread worker;
    try {
        worker = std::thread([left] {
            left->work();
            std::unique_ptr<FolderAnswer::StuckMark> mark;
            {
                const std::lock_guard<std::mutex> guard(left->mutex);
                left->done = true;
                mark = std::move(left->mark);
                left->cv.notify_all();
            }
        });
    } catch (const std::system_error&) {
        left->work();
        return true;
    }
    std::unique_lock<std::mutex> lock(left->mutex);
    if (WaitUnlessHalted(lock, left->cv, [&] { return left->done; })) {
        lock.unlock();
        worker.join();
        return true;
    }
    left->mark = FolderAnswer::MarkStuck(folder);
    lock.unlock();
    worker.detach();
    return false;
}

void ReleaseOffInterfaceThread(QStringList&& names) {
    // A short list costs less to free here than a thread costs to start.
    constexpr qsizetype kFewNames = 1000;
    if (names.size() < kFewNames) {
        names = QStringList();
        return;
    }
    try {
        std::thread([held = std::exchange(names, QStringList())]() mutable {
            held = QStringList();
        }).detach();
    } catch (const std::system_error&) {
        names = QStringList();
    }
}

} // namespace velmora
