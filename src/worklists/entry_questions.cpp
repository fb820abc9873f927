#include "worklists/entry_questions.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <vector>

#include <time.h>

#include "intake/aux_length_file.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"

namespace velmora {

namespace {
// The most entries a thread of questions takes at a time: one meeting of
// the threads for a batch, not for each entry. Near the walk a thread takes
// fewer, so that the walk never waits for a long batch to end.
constexpr qsizetype kBatch = 16;
// The answers kept: those of the entries the questions may run ahead to,
// and as many again, so that an answer is never written over before the
// walk has passed its entry (a list of 100,000 keeps no more).
constexpr qsizetype kKept = 2 * EntryQuestions::kAhead;

qint64 MonotonicNs() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

struct EntryQuestions::Shared {
    Shared(const QStringList& list, Rules r)
        : entries(list), rules(std::move(r)), answers(size_t(kKept)), entryOf(size_t(kKept), -1),
          askedIn(size_t(kKept), 0) {}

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
    // Guarded by the mutex. The answer of entry i sits at i % kKept, for
    // entry entryOf there, asked in the walk's turn of the interface
    // askedIn (`era` counts them, from 1). The questions ask from `next`,
    // at most `lead` entries ahead of `taken`, the entry the walk is at.
    std::vector<EntryAnswers> answers;
    std::vector<qsizetype> entryOf;
    std::vector<quint64> askedIn;
    quint64 era = 1;
    qsizetype next = 0; // the entry to ask next
    // The fewest entries a thread takes at a time: near the walk, one where
    // each question waits on a share; kBatch where questions are quick and
    // a meeting per entry would cost more than they do.
    qsizetype fewestInBatch = kBatch;
    // How far ahead of the walk the questions run: the answers asked before
    // the walk lets the interface run are looked at again on the interface
    // thread, so where questions are quick the lead is short.
    qsizetype lead = kAhead / 4;
    bool stop = false;
    // The walk has ended (a Cancel among others): a batch under way ends
    // after its question in hand, unpublished.
    std::atomic<bool> ending{false};
    // While the walk waits: the entry whose answer wakes it.
    qsizetype wakeAt = -1;
    // Told without the lock, at every entry: the entry the walk is at, and,
    // while the questions wait, ahead by their lead, the entry that wakes them.
    std::atomic<qsizetype> taken{0};
    std::atomic<qsizetype> resumeAt{std::numeric_limits<qsizetype>::max()};
    // The paths being tested: the test holds its file for a moment, and a
    // second test of it then would find it taken.
    std::vector<QString> testing;
    int waitingToTest = 0;
    // The threads not yet ended.
    int running = 0;
    // Holds the folder as not answering while threads a halted walk left
    // to end on their own still ask it: let go with the last of them.
    std::unique_ptr<FolderAnswer::StuckMark> left;

    bool Answered(qsizetype i) const { return entryOf[size_t(i % kKept)] == i; }

    EntryAnswers Ask(const QString& name) const {
        const QString path = rules.folder + name;
        EntryAnswers a;
        const bool mayList = !rules.mayList || rules.mayList(name);
        // The in-use test opens the file and tells its status: no second
        // call for its size.
        InUseLook look;
        bool looked = false;
        if (mayList && rules.fileInUseTestMode != QLatin1String("Bypass")) {
            look = LookIfFileInUse(path, rules.fileInUseTestMode);
            looked = true;
        }
        a.size = look.seen.size >= 0 ? look.seen.size : FileOps::RegularFileSize(path);
        if (a.size < 0 || (a.size == 0 && rules.dropsEmptyFiles)) return a;
        if (!mayList) return a;
        if (!looked) look = LookIfFileInUse(path, rules.fileInUseTestMode);
        a.inUse = look.inUse;
        a.lasting = look.lasting;
        a.seen = look.seen;
        a.secondLookAtNs = look.secondLookAtNs;
        a.refused = look.refused;
        if (!a.inUse) a.storedLengthMs = AuxLengthFile::Read(rules.sourceFolder, name);
        a.asked = true;
        return a;
    }

    bool Tested(const QStringList& paths) const {
        return std::any_of(paths.begin(), paths.end(), [&](const QString& p) {
            return std::find(testing.begin(), testing.end(), p) != testing.end();
        });
    }

    // Marks `paths` as being tested, once nobody else tests any of them
    // (`lock` held on entry and on return). The walk waits letting the
    // interface run: false when its halt ended the wait first; a thread
    // stops waiting once the walk has ended.
    bool BeginTests(std::unique_lock<std::mutex>& lock, const QStringList& paths, bool walk) {
        if (Tested(paths)) {
            ++waitingToTest;
            const bool free =
                walk ? WaitUnlessHalted(lock, walkCv, [&] { return !Tested(paths); })
                     : (workCv.wait(lock, [&] { return ending || !Tested(paths); }), !ending);
            --waitingToTest;
            if (!free) return false;
        }
        testing.insert(testing.end(), paths.begin(), paths.end());
        return true;
    }

    // Under the lock.
    void EndTests(const QStringList& paths) {
        for (const QString& p : paths)
            testing.erase(std::find(testing.begin(), testing.end(), p));
        if (waitingToTest) {
            workCv.notify_all();
            walkCv.notify_all();
        }
    }

    void Run() {
        const qsizetype n = entries.size();
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            const qsizetype last = qMin(n, taken + lead);
            if (next >= last) {
                if (next < n) {
                    resumeAt = qMin<qsizetype>(resumeAt, next - lead + lead / 4);
                    workCv.wait(lock, [&] { return stop || next < taken + lead; });
                } else {
                    workCv.wait(lock);
                }
                continue;
            }
            const qsizetype from = next;
            const qsizetype to =
                qMin(last, from + std::clamp<qsizetype>((from - taken) / 4, fewestInBatch, kBatch));
            next = to;
            const quint64 begun = era;
            QStringList paths;
            for (qsizetype i = from; i < to; ++i)
                paths << rules.folder + entries.at(i);
            EntryAnswers batch[kBatch];
            if (!BeginTests(lock, paths, false)) break;
            lock.unlock();
            for (qsizetype i = from; i < to && !ending; ++i)
                batch[i - from] = Ask(entries.at(i));
            lock.lock();
            EndTests(paths);
            if (ending) break;
            // Kept even when asked before the interface last ran: the walk
            // sees whether the file stayed as it was asked.
            for (qsizetype i = qMax(from, qsizetype(taken)); i < to; ++i) {
                const size_t slot = size_t(i % kKept);
                answers[slot] = batch[i - from];
                entryOf[slot] = i;
                askedIn[slot] = begun;
            }
            if (wakeAt >= from && wakeAt < to) walkCv.notify_all();
        }
    }

    // A thread of questions, to its end.
    void RunThread() {
        Run();
        const std::lock_guard<std::mutex> guard(mutex);
        --running;
        walkCv.notify_all();
    }
};

EntryQuestions::EntryQuestions(const QStringList& entries, Rules rules)
    : shared_(std::make_shared<Shared>(entries, std::move(rules))) {
    aloneFromNs_ = MonotonicNs();
}

void EntryQuestions::StartThreads(qsizetype from) {
    Shared& s = *shared_;
    const qsizetype left = s.entries.size() - from;
    const unsigned cores = std::thread::hardware_concurrency();
    unsigned count =
        std::clamp(cores > 1 ? cores - 1 : 1u, 1u,
                   unsigned(qMin<qsizetype>(kMostThreads, 1 + s.entries.size() / kPerThread)));
    // Threads that wait on a share cost no processor meanwhile.
    if (alonePerEntryNs_ >= kSlowQuestionNs)
        count = unsigned(qMin<qsizetype>(kMostShareThreads, 1 + left / kBatch));
    {
        const std::lock_guard<std::mutex> guard(s.mutex);
        s.next = from;
        if (alonePerEntryNs_ >= kSlowQuestionNs) {
            s.fewestInBatch = 1;
            s.lead = kAhead;
        }
    }
    for (unsigned t = 0; t < count; ++t) {
        {
            const std::lock_guard<std::mutex> guard(s.mutex);
            ++s.running;
        }
        try {
            threads_.emplace_back([shared = shared_] { shared->RunThread(); });
        } catch (const std::system_error&) {
            // Fewer threads, or none: the walk then asks each question itself.
            const std::lock_guard<std::mutex> guard(s.mutex);
            --s.running;
            break;
        }
    }
    counts_.threads = unsigned(threads_.size());
    threadsFrom_ = from;
    threadsFromNs_ = MonotonicNs();
}

void EntryQuestions::StopThreads() {
    {
        const std::lock_guard<std::mutex> guard(shared_->mutex);
        shared_->stop = true;
        shared_->workCv.notify_all();
    }
    counts_.threadsStopped = true;
}

void EntryQuestions::Weigh(qsizetype index) {
    if (weighed_ || threadsFrom_ < 0 || index - threadsFrom_ < kWeighedOver) return;
    weighed_ = true;
    const qint64 perEntryNs = (MonotonicNs() - threadsFromNs_) / (index - threadsFrom_);
    // No faster than the walk alone: the share answers one call at a time,
    // or the questions cost less than handing them over.
    if (perEntryNs * 10 >= alonePerEntryNs_ * 9) StopThreads();
}

EntryQuestions::~EntryQuestions() {
    Shared& s = *shared_;
    if (!threads_.empty()) {
        s.ending = true;
        StopThreads();
        // The question asked at the time may take a while (a share): the
        // interface runs meanwhile. A halted walk leaves the threads to end
        // on their own, holding the folder as not answering until they have.
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!WaitUnlessHalted(lock, s.walkCv, [&s] { return s.running == 0; })) {
            s.left = FolderAnswer::MarkStuck(s.rules.folder);
            lock.unlock();
            for (std::thread& t : threads_)
                t.detach();
            return;
        }
        lock.unlock();
        for (std::thread& t : threads_)
            t.join();
    }
    ReleaseOffInterfaceThread(std::move(s.entries));
}

template <typename F>
auto EntryQuestions::Here(F question) const -> std::optional<decltype(question())> {
    const FolderWork* work = shared_->rules.work;
    if (work) return work->Get(std::move(question));
    return question();
}

template <typename F>
auto EntryQuestions::Alone(const QString& path, F question) -> std::optional<decltype(question())> {
    const std::shared_ptr<Shared> shared = shared_;
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (!shared->BeginTests(lock, QStringList{path}, true)) return std::nullopt;
    }
    // The walk's own questions wait on a share as the threads' do: off the
    // interface thread, owning what they touch.
    return Here([shared, path, question = std::move(question)] {
        auto answer = question();
        const std::lock_guard<std::mutex> guard(shared->mutex);
        shared->EndTests(QStringList{path});
        return answer;
    });
}

std::optional<EntryAnswers> EntryQuestions::AskHere(qsizetype index) {
    const std::shared_ptr<Shared> shared = shared_;
    const QString name = shared->entries.at(index);
    ++counts_.askedByWalk;
    return Alone(shared->rules.folder + name, [shared, name] { return shared->Ask(name); });
}

std::optional<InUseLook> EntryQuestions::TestInUse(const QString& path,
                                                   const QString& fileInUseTestMode) {
    return Alone(path,
                 [path, fileInUseTestMode] { return LookIfFileInUse(path, fileInUseTestMode); });
}

const QString& EntryQuestions::TestMode() const {
    return shared_->rules.fileInUseTestMode;
}

EntryQuestions::Counts EntryQuestions::Counted() const {
    return counts_;
}

bool EntryQuestions::AnsweredAhead(qsizetype index) const {
    const std::lock_guard<std::mutex> guard(shared_->mutex);
    return shared_->Answered(index);
}

std::optional<EntryAnswers> EntryQuestions::Answers(qsizetype index) {
    Shared& s = *shared_;
    const qsizetype n = s.entries.size();
    if (threadsFrom_ < 0) {
        // The walk's pace alone, from its second entry: the first pays for
        // what is asked once per folder.
        if (index <= 1) aloneFromNs_ = MonotonicNs();
        if (index < kAskedAlone || n <= kFewestForThreads) return AskHere(index);
        alonePerEntryNs_ = (MonotonicNs() - aloneFromNs_) / qMax<qsizetype>(1, index - 1);
        StartThreads(index + 1);
        return AskHere(index);
    }
    Weigh(index);
    s.taken = index;
    // Questions waiting for the walk to come nearer go on (told under the
    // lock, which they wait with).
    if (index >= s.resumeAt) {
        const std::lock_guard<std::mutex> guard(s.mutex);
        s.resumeAt = std::numeric_limits<qsizetype>::max();
        s.workCv.notify_all();
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.Answered(index)) {
        // Nobody asks it yet (the threads stopped, or lag behind): the walk
        // asks it itself rather than wait.
        if (s.next <= index) {
            s.next = index + 1;
            lock.unlock();
            return AskHere(index);
        }
        // The questions may wait for the walk to come nearer, their mark
        // for waking passed by an earlier wake: told again whenever the walk
        // waits for them.
        s.resumeAt = std::numeric_limits<qsizetype>::max();
        s.workCv.notify_all();
        s.wakeAt = index;
        const bool answered = WaitUnlessHalted(lock, s.walkCv, [&] { return s.Answered(index); });
        s.wakeAt = -1;
        if (!answered) return std::nullopt;
    }
    const size_t slot = size_t(index % kKept);
    const EntryAnswers a = s.answers[slot];
    const bool earlier = s.askedIn[slot] != s.era;
    lock.unlock();
    if (!earlier) return a;
    // Asked before the interface last ran: taken if the file shows nothing
    // could have changed the answer, else asked again.
    const QString path = s.rules.folder + s.entries.at(index);
    if (!a.asked) {
        const std::optional<qint64> size = Here([path] { return FileOps::RegularFileSize(path); });
        if (!size) return std::nullopt;
        EntryAnswers sized = a;
        sized.size = *size;
        return sized;
    }
    if (!a.inUse && a.lasting) {
        const std::optional<bool> free =
            Here([path, seen = a.seen] { return StillFreeAsSeen(path, seen); });
        if (!free) return std::nullopt;
        if (*free) {
            ++counts_.keptFromEarlier;
            return a;
        }
    }
    ++counts_.askedAgain;
    return AskHere(index);
}

void EntryQuestions::InterfaceRan(qsizetype next) {
    Shared& s = *shared_;
    if (threads_.empty()) return;
    const std::lock_guard<std::mutex> guard(s.mutex);
    ++s.era;
    s.taken = next;
}

} // namespace velmora
