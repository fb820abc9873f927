#include "worklists/entry_questions.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <vector>

#include "intake/aux_length_file.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"

namespace velmora {

namespace {
// The entries a thread of questions takes at a time: one meeting of the
// threads for a batch, not for each entry. A walk that caught up with the
// questions waits for half their lead, for the same reason.
constexpr qsizetype kBatch = 16;
} // namespace

struct EntryQuestions::Shared {
    Shared(const QStringList& list, Rules r)
        : entries(list), rules(std::move(r)), answers(size_t(list.size())),
          answeredIn(size_t(list.size()), 0) {}

    // Shared with the walk's own listing; let go off the interface thread.
    // Read only through at(): a non-const access would detach the shared
    // list, from several threads at once.
    QStringList entries;
    const Rules rules;

    std::mutex mutex;
    // The walk waits on walkCv, the questions on workCv; each side is woken
    // only when what it waits for may have come.
    std::condition_variable walkCv;
    std::condition_variable workCv;
    // Guarded by the mutex. `era` counts the walk's turns of the interface
    // (from 1): an answer counts only in the era its question began in
    // (answeredIn). The answers of the entries before `answered` hold; the
    // questions keep at most kAhead entries ahead of `taken`, the entry the
    // walk is at.
    std::vector<EntryAnswers> answers;
    std::vector<quint64> answeredIn;
    quint64 era = 1;
    qsizetype answered = 0;
    qsizetype next = 0; // the entry to ask next
    bool stop = false;
    // While the walk waits: the count of answers that wakes it.
    qsizetype wakeAt = -1;
    // Told without the lock, at every entry: the entry the walk is at, and,
    // while the questions wait, ahead by kAhead, the entry that wakes them.
    std::atomic<qsizetype> taken{0};
    std::atomic<qsizetype> resumeAt{std::numeric_limits<qsizetype>::max()};
    // The paths being tested: the test holds its file for a moment, and a
    // second test of it then would find it taken.
    std::vector<QString> testing;
    int waitingToTest = 0;

    bool Test(const QString& path) const { return IsFileInUse(path, rules.fileInUseTestMode); }

    EntryAnswers Ask(const QString& name) const {
        const QString path = rules.folder + name;
        EntryAnswers a;
        a.size = FileOps::RegularFileSize(path);
        if (a.size < 0 || (a.size == 0 && rules.dropsEmptyFiles)) return a;
        if (rules.mayList && !rules.mayList(name)) return a;
        a.inUse = Test(path);
        if (!a.inUse) a.storedLengthMs = AuxLengthFile::Read(rules.sourceFolder, name);
        a.asked = true;
        return a;
    }

    bool Tested(const QStringList& paths) const {
        return std::any_of(paths.begin(), paths.end(), [&](const QString& p) {
            return std::find(testing.begin(), testing.end(), p) != testing.end();
        });
    }

    // Asks the questions of `paths` with nobody else testing any of them
    // (`lock` held on entry and on return, let go meanwhile).
    template <typename Questions>
    void Alone(std::unique_lock<std::mutex>& lock, const QStringList& paths, Questions questions) {
        if (Tested(paths)) {
            ++waitingToTest;
            workCv.wait(lock, [&] { return !Tested(paths); });
            --waitingToTest;
        }
        testing.insert(testing.end(), paths.begin(), paths.end());
        lock.unlock();
        questions();
        lock.lock();
        for (const QString& p : paths)
            testing.erase(std::find(testing.begin(), testing.end(), p));
        if (waitingToTest) workCv.notify_all();
    }

    void Run() {
        const qsizetype n = entries.size();
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            const qsizetype last = qMin(n, taken + kAhead);
            if (next >= last) {
                if (next < n) {
                    resumeAt = qMin<qsizetype>(resumeAt, next - kAhead + kAhead / 4);
                    workCv.wait(lock, [&] { return stop || next < taken + kAhead; });
                } else {
                    workCv.wait(lock);
                }
                continue;
            }
            const qsizetype from = next;
            const qsizetype to = qMin(last, from + kBatch);
            next = to;
            const quint64 begun = era;
            QStringList paths;
            for (qsizetype i = from; i < to; ++i)
                paths << rules.folder + entries.at(i);
            EntryAnswers batch[kBatch];
            Alone(lock, paths, [&] {
                for (qsizetype i = from; i < to; ++i)
                    batch[i - from] = Ask(entries.at(i));
            });
            // Asked again from where the walk is, after the interface ran.
            if (era != begun) continue;
            for (qsizetype i = qMax(from, answered); i < to; ++i) {
                answers[size_t(i)] = batch[i - from];
                answeredIn[size_t(i)] = begun;
            }
            while (answered < n && answeredIn[size_t(answered)] == era)
                ++answered;
            if (wakeAt >= 0 && answered >= wakeAt) walkCv.notify_all();
        }
    }

    // Waits under `lock`, the interface running, until `count` entries are
    // answered.
    void WaitFor(std::unique_lock<std::mutex>& lock, qsizetype count) {
        wakeAt = count;
        WaitLettingInterfaceRun(lock, walkCv, [&] { return answered >= count; });
        wakeAt = -1;
    }
};

EntryQuestions::EntryQuestions(const QStringList& entries, Rules rules)
    : shared_(std::make_shared<Shared>(entries, std::move(rules))) {
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned wanted =
        unsigned(qMin<qsizetype>(kMostThreads, 1 + entries.size() / kPerThread));
    const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, wanted);
    for (unsigned t = 0; t < count; ++t) {
        try {
            threads_.emplace_back([shared = shared_] { shared->Run(); });
        } catch (const std::system_error&) {
            // Fewer threads, or none: the walk then asks each question itself.
            break;
        }
    }
}

EntryQuestions::~EntryQuestions() {
    if (threads_.empty()) return;
    {
        const std::lock_guard<std::mutex> guard(shared_->mutex);
        shared_->stop = true;
        shared_->workCv.notify_all();
    }
    // The question asked at the time may take a while (a share): the
    // interface runs meanwhile.
    RunOffInterfaceThread([this] {
        for (std::thread& t : threads_)
            t.join();
    });
    ReleaseOffInterfaceThread(std::move(shared_->entries));
}

EntryAnswers EntryQuestions::Answers(qsizetype index) {
    Shared& s = *shared_;
    if (threads_.empty()) return s.Ask(s.entries.at(index));
    s.taken = index;
    // Questions waiting for the walk to come nearer go on (told under the
    // lock, which they wait with).
    if (index >= s.resumeAt) {
        const std::lock_guard<std::mutex> guard(s.mutex);
        s.resumeAt = std::numeric_limits<qsizetype>::max();
        s.workCv.notify_all();
    }
    // Answers published before the walk last met the questions hold until
    // the walk itself asks again (InterfaceRan): no meeting for them.
    if (index < answeredSeen_) return s.answers[size_t(index)];
    std::unique_lock<std::mutex> lock(s.mutex);
    // Entries the walk passed over (names its renames gave) need no answer.
    if (s.answered < index) {
        s.answered = index;
        s.next = qMax(s.next, index);
        while (s.answered < s.entries.size() && s.answeredIn[size_t(s.answered)] == s.era)
            ++s.answered;
    }
    if (s.answered <= index) {
        // The questions may wait for the walk to come nearer, their mark
        // for waking passed by an earlier wake: told again whenever the walk
        // waits for them.
        s.resumeAt = std::numeric_limits<qsizetype>::max();
        s.workCv.notify_all();
        const qsizetype count = qMin(index + kAhead / 2, s.entries.size());
        s.WaitFor(lock, count);
    }
    answeredSeen_ = s.answered;
    return s.answers[size_t(index)];
}

void EntryQuestions::InterfaceRan(qsizetype next) {
    Shared& s = *shared_;
    if (threads_.empty()) return;
    const std::lock_guard<std::mutex> guard(s.mutex);
    ++s.era;
    s.next = s.answered = s.taken = answeredSeen_ = next;
    s.resumeAt = std::numeric_limits<qsizetype>::max();
    s.workCv.notify_all();
}

} // namespace velmora
