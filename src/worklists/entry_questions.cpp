#include "worklists/entry_questions.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "intake/aux_length_file.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"

namespace velmora {

namespace {
// A walk that has caught up with the questions waits until these many
// entries more are answered: one wake-up for a batch, not for each entry.
constexpr qsizetype kBatch = 32;
} // namespace

struct EntryQuestions::Shared {
    Shared(const QStringList& list, Rules r)
        : entries(list), rules(std::move(r)), answers(size_t(list.size())) {}

    // Shared with the walk's own listing; let go off the interface thread.
    QStringList entries;
    const Rules rules;

    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by the mutex: the answers of entries before `answered` hold;
    // the questions keep at most kAhead entries ahead of `taken`, the entry
    // the walk is at; `era` counts the turns of the interface, and a
    // question begun before the last one is not answered.
    std::vector<EntryAnswers> answers;
    qsizetype answered = 0;
    qsizetype taken = 0;
    qsizetype next = 0; // the entry to ask next
    quint64 era = 0;
    bool stop = false;
    // While the walk waits: the count of answers that wakes it. While the
    // questions wait, ahead by kAhead: the entry of the walk that wakes them.
    qsizetype wakeAt = -1;
    qsizetype resumeAt = -1;
    // One in-use test asked by the walk, answered before the next entry.
    std::optional<QString> asked;
    std::optional<bool> askedAnswer;

    bool Test(const QString& path) const { return IsFileInUse(path, rules.fileInUseTestMode); }

    EntryAnswers Ask(qsizetype i) const {
        const QString& name = entries[i];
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

    void Run() {
        const qsizetype n = entries.size();
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            if (asked) {
                const QString path = *asked;
                lock.unlock();
                const bool inUse = Test(path);
                lock.lock();
                asked.reset();
                askedAnswer = inUse;
                cv.notify_all();
                continue;
            }
            if (next >= n || next >= taken + kAhead) {
                resumeAt = next >= n ? n : next - kAhead + kBatch;
                cv.wait(lock);
                resumeAt = -1;
                continue;
            }
            const qsizetype i = next++;
            const quint64 begun = era;
            lock.unlock();
            const EntryAnswers a = Ask(i);
            lock.lock();
            // Asked again from where the walk is, after the interface ran.
            if (era != begun || i != answered) continue;
            answers[size_t(i)] = a;
            answered = i + 1;
            if (wakeAt >= 0 && answered >= wakeAt) cv.notify_all();
        }
    }

    // Waits under `lock`, the interface running, until `count` entries are
    // answered, or the walk's own question is.
    void WaitFor(std::unique_lock<std::mutex>& lock, qsizetype count,
                 const std::function<bool()>& done) {
        wakeAt = count;
        WaitLettingInterfaceRun(lock, cv, done);
        wakeAt = -1;
    }
};

EntryQuestions::EntryQuestions(const QStringList& entries, Rules rules)
    : shared_(std::make_shared<Shared>(entries, std::move(rules))) {
    try {
        thread_ = std::thread([shared = shared_] { shared->Run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the walk asks each question when it comes.
    }
}

EntryQuestions::~EntryQuestions() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> guard(shared_->mutex);
        shared_->stop = true;
        shared_->cv.notify_all();
    }
    // The question asked at the time may take a while (a share): the
    // interface runs meanwhile.
    RunOffInterfaceThread([this] { thread_.join(); });
    ReleaseOffInterfaceThread(std::move(shared_->entries));
}

EntryAnswers EntryQuestions::Answers(qsizetype index) {
    Shared& s = *shared_;
    if (!thread_.joinable()) return s.Ask(index);
    std::unique_lock<std::mutex> lock(s.mutex);
    // Entries the walk passed over (names its renames gave) need no answer.
    const bool skipped = s.answered < index;
    if (skipped) s.next = s.answered = index;
    s.taken = index;
    if (skipped || (s.resumeAt >= 0 && index >= s.resumeAt)) s.cv.notify_all();
    if (s.answered <= index) {
        const qsizetype count = qMin(index + kBatch, s.entries.size());
        s.WaitFor(lock, count, [&] { return s.answered >= count; });
    }
    return s.answers[size_t(index)];
}

void EntryQuestions::InterfaceRan(qsizetype next) {
    Shared& s = *shared_;
    if (!thread_.joinable()) return;
    const std::lock_guard<std::mutex> guard(s.mutex);
    ++s.era;
    s.next = s.answered = s.taken = next;
    s.cv.notify_all();
}

bool EntryQuestions::InUse(const QString& path) {
    Shared& s = *shared_;
    if (!thread_.joinable()) return s.Test(path);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.asked = path;
    s.askedAnswer.reset();
    s.cv.notify_all();
    s.WaitFor(lock, -1, [&] { return s.askedAnswer.has_value(); });
    const bool inUse = *s.askedAnswer;
    s.askedAnswer.reset();
    return inUse;
}

} // namespace velmora
