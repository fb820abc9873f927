// The list build's questions asked ahead: an answer is taken only while its
// file shows nothing could have changed it, and the walk's own test of a
// file never meets a question of the same file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

#include "intake/aux_length_file.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_work.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"
#include "worklists/entry_questions.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

bool OnInterfaceThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Enough files for the threads, and fewer past them than they are weighed
// over: they ask every entry after the walk's first ones.
constexpr qsizetype kFiles = EntryQuestions::kFewestForThreads + 12;
static_assert(kFiles - EntryQuestions::kAskedAlone < EntryQuestions::kWeighedOver);

class EntryQuestionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = drive.Path(QStringLiteral("InQueue/"));
        QDir().mkpath(folder);
        for (qsizetype i = 0; i < kFiles; ++i)
            WriteOldFile(folder + QStringLiteral("d%1.wav").arg(i, 3, 10, QLatin1Char('0')));
        entries = FileOps::ListFiles(folder, QStringLiteral("*.*"));
        ASSERT_EQ(entries.size(), kFiles);
    }
    void TearDown() override { SetOpenFault(nullptr); }

    EntryQuestions::Rules Rules(const QString& mode = QStringLiteral("Standard")) const {
        EntryQuestions::Rules rules;
        rules.folder = folder;
        rules.sourceFolder = folder;
        rules.fileInUseTestMode = mode;
        rules.mayList = [](const QString&) { return true; };
        return rules;
    }

    // The walk asks its first entries itself; the threads begin after them.
    static void WalkAlone(EntryQuestions& questions) {
        for (qsizetype i = 0; i <= EntryQuestions::kAskedAlone; ++i)
            questions.Answers(i);
    }

    TempDrive drive;
    QString folder;
    QStringList entries;
};

// Another process that opens a file for writing, without a lock, writes
// nothing and keeps it open until its input closes: the file's status stays
// as it was.
std::unique_ptr<QProcess> OpenedForWritingElsewhere(const QString& path) {
    auto opener = std::make_unique<QProcess>();
    opener->start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import os, sys\n"
                                  "fd = os.open(sys.argv[1], os.O_WRONLY)\n"
                                  "print('open', flush=True)\n"
                                  "sys.stdin.read()\n"),
                   path});
    if (!opener->waitForStarted(10000) || !opener->waitForReadyRead(10000) ||
        opener->readLine().trimmed() != "open")
        return nullptr;
    return opener;
}

// What a case keeps on the file while the walk takes its answer.
struct Keeper {
    std::unique_ptr<FileHold> hold;
    std::unique_ptr<QProcess> writer;
    ~Keeper() {
        if (!writer) return;
        writer->closeWriteChannel();
        writer->waitForFinished(10000);
    }
};

// An answer asked ahead, before the walk let the interface run, whose file
// was then written, re-stamped, replaced, taken or opened by a writer: the
// walk's answer is the one the file gives now. One left alone is kept as it
// was asked.
TEST_F(EntryQuestionsTest, AnAnswerWhoseFileChangedAfterTheQuestionIsNeverTaken) {
    struct Case {
        const char* change;
        std::function<void(const QString& path, Keeper& keep)> apply;
        bool askedAgain;
        bool inUse;
        qint64 size;
    };
    const auto restamp = [](const QString& path) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        // The same times: only the change time moves.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const Case cases[] = {
        {"none", [](const QString&, Keeper&) {}, false, false, 1},
        {"written",
         [](const QString& path, Keeper&) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("y");
         },
         true, true, 2},
        {"re-stamped", [&](const QString& path, Keeper&) { restamp(path); }, true, true, 1},
        {"replaced",
         [](const QString& path, Keeper&) {
             struct stat st;
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
             const QString other = path + QStringLiteral(".new");
             QFile f(other);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("z");
             f.close();
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         },
         true, true, 1},
        {"held",
         [](const QString& path, Keeper& keep) {
             keep.hold = std::make_unique<FileHold>(path);
             ASSERT_TRUE(keep.hold->IsHeld());
         },
         true, true, 1},
        // Opened by a writer without a lock that wrote nothing yet: the file
        // shows no change, its writer does.
        {"opened for writing elsewhere",
         [](const QString& path, Keeper& keep) {
             keep.writer = OpenedForWritingElsewhere(path);
             ASSERT_TRUE(keep.writer);
         },
         true, true, 1},
    };
    qsizetype at = EntryQuestions::kAskedAlone + 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        EntryQuestions questions(entries, Rules());
        WalkAlone(questions);
        const qsizetype target = at++;
        while (!questions.AnsweredAhead(target))
            QThread::yieldCurrentThread();
        Keeper keep;
        c.apply(folder + entries[target], keep);
        questions.InterfaceRan(EntryQuestions::kAskedAlone + 1);
        const EntryQuestions::Counts before = questions.Counted();
        const EntryAnswers answers = questions.Answers(target).value();
        const EntryQuestions::Counts after = questions.Counted();
        EXPECT_EQ(after.askedAgain - before.askedAgain, c.askedAgain ? 1 : 0);
        EXPECT_EQ(after.keptFromEarlier - before.keptFromEarlier, c.askedAgain ? 0 : 1);
        EXPECT_TRUE(answers.asked);
        EXPECT_EQ(answers.inUse, c.inUse);
        EXPECT_EQ(answers.size, c.size);
        EXPECT_GE(after.threads, 1u);
    }
}

// A batch of questions under way as the walk lets the interface run: an
// answer of it may have been asked before the interface ran, whatever it
// did then. Its file written meanwhile and the batch ended after the turn,
// the walk takes the answer the file gives now.
TEST_F(EntryQuestionsTest, AnAnswerOfABatchUnderWayAcrossTheTurnIsLookedAtAgain) {
    // Held at the last step of its question, its length file: the in-use
    // test has seen the file, the batch is not in yet.
    const qsizetype target = EntryQuestions::kAskedAlone + 2;
    const QString lengthFile = QDir::cleanPath(AuxLengthFile::PathOf(folder, entries[target]));
    std::mutex mutex;
    std::condition_variable cv;
    bool targetAsked = false, turned = false;
    SetOpenFault([&](const QString& opened, int) {
        if (QDir::cleanPath(opened) != lengthFile || OnInterfaceThread()) return 0;
        std::unique_lock<std::mutex> lock(mutex);
        targetAsked = true;
        cv.notify_all();
        cv.wait(lock, [&] { return turned; });
        return 0;
    });
    EntryQuestions questions(entries, Rules());
    // The batch goes on however the test ends: destroyed first.
    struct Resume {
        std::mutex& mutex;
        std::condition_variable& cv;
        bool& turned;
        void operator()() {
            const std::lock_guard<std::mutex> guard(mutex);
            turned = true;
            cv.notify_all();
        }
        ~Resume() { (*this)(); }
    } resume{mutex, cv, turned};
    WalkAlone(questions);
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return targetAsked; });
    }
    ASSERT_FALSE(questions.AnsweredAhead(target));
    QFile written(folder + entries[target]);
    ASSERT_TRUE(written.open(QIODevice::Append));
    written.write("y");
    written.close();
    questions.InterfaceRan(EntryQuestions::kAskedAlone + 1);
    resume();
    const EntryQuestions::Counts before = questions.Counted();
    const EntryAnswers answers = questions.Answers(target).value();
    EXPECT_EQ(questions.Counted().askedAgain - before.askedAgain, 1);
    EXPECT_TRUE(answers.inUse);
    EXPECT_EQ(answers.size, 2);
}

// On a share the walk's own questions wait on the server as the threads'
// do: its first entries, and every answer asked again because the folder's
// files changed after their questions (a backup tool touching each file's
// mode), are asked on the folder's work, never on the interface thread.
TEST_F(EntryQuestionsTest, OnAShareTheWalksOwnQuestionsAreAskedOffTheInterfaceThread) {
    FolderWork work(folder, true);
    EntryQuestions::Rules rules = Rules();
    rules.work = &work;
    std::atomic<int> here{0};
    const auto count = [&](const QString& path) {
        if (path.startsWith(folder) && OnInterfaceThread()) ++here;
        return 0;
    };
    SetFileSystemFault(count);
    EntryQuestions questions(entries, rules);
    WalkAlone(questions);
    const qsizetype first = EntryQuestions::kAskedAlone + 1;
    for (qsizetype i = first; i < kFiles; ++i)
        while (!questions.AnsweredAhead(i))
            QThread::yieldCurrentThread();
    // Every file's mode touched after its question, as the interface ran.
    SetFileSystemFault(nullptr);
    for (qsizetype i = first; i < kFiles; ++i)
        ASSERT_TRUE(
            QFile::setPermissions(folder + entries[i], QFile::permissions(folder + entries[i])));
    SetFileSystemFault(count);
    questions.InterfaceRan(first);
    const EntryQuestions::Counts before = questions.Counted();
    for (qsizetype i = first; i < kFiles; ++i)
        questions.Answers(i);
    SetFileSystemFault(nullptr);
    EXPECT_EQ(questions.Counted().askedAgain - before.askedAgain, kFiles - first);
    EXPECT_EQ(here, 0);
    EXPECT_GT(work.PiecesOffInterfaceThread(), kFiles - first);
}

// The walk tests a file itself (a name it gave, one the filter admits only
// since) while a thread's question of the same file is under way: it waits
// for that question, the interface running, as a second test during the
// first would find the file taken.
TEST_F(EntryQuestionsTest, TheWalksOwnTestNeverMeetsAQuestionOfTheSameFile) {
    const QString path = folder + entries[EntryQuestions::kAskedAlone + 1];
    std::mutex mutex;
    std::condition_variable cv;
    bool threadIn = false, walkWaited = false, walkOpened = false;
    std::atomic<bool> met{false};
    SetOpenFault([&](const QString& opened, int flags) {
        if (opened != path || (flags & O_ACCMODE) != O_RDWR) return 0;
        std::unique_lock<std::mutex> lock(mutex);
        if (OnInterfaceThread()) {
            walkOpened = true;
            // Opened before the thread's question let it: both at once.
            met = !walkWaited;
        } else {
            threadIn = true;
        }
        cv.notify_all();
        if (!OnInterfaceThread()) cv.wait(lock, [&] { return walkOpened || walkWaited; });
        return 0;
    });
    EntryQuestions questions(entries, Rules());
    WalkAlone(questions);
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return threadIn; });
    }
    // Runs only if the walk waits letting the interface run.
    QTimer::singleShot(0, [&] {
        const std::lock_guard<std::mutex> guard(mutex);
        walkWaited = true;
        cv.notify_all();
    });
    const bool inUse = questions.TestInUse(path, QStringLiteral("Standard")).value().inUse;
    EXPECT_FALSE(met);
    EXPECT_FALSE(inUse);
    EXPECT_FALSE(questions.Answers(EntryQuestions::kAskedAlone + 1).value().inUse);
}

// A folder of a few files costs less to ask than threads cost to start: the
// walk asks them all itself, in the listing's order.
TEST_F(EntryQuestionsTest, AFewFilesAreAskedByTheWalkAlone) {
    entries = entries.mid(0, EntryQuestions::kFewestForThreads);
    EntryQuestions questions(entries, Rules());
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_FALSE(questions.Answers(i).value().inUse) << i;
    EXPECT_EQ(questions.Counted().threads, 0u);
    EXPECT_EQ(questions.Counted().askedByWalk, entries.size());
}

// The walk passes over many entries at once (names its renames gave) to one
// no question has reached yet: it asks that one itself at once rather than
// wait for the questions to get there.
TEST_F(EntryQuestionsTest, TheWalkAsksItselfAnEntryNoQuestionHasReached) {
    // Far beyond the questions' lead: the threads, woken by the walk's
    // jump, are nowhere near.
    const qsizetype far = 4 * EntryQuestions::kAhead;
    for (qsizetype i = kFiles; i <= far; ++i)
        WriteOldFile(folder + QStringLiteral("e%1.wav").arg(i, 5, 10, QLatin1Char('0')));
    entries = FileOps::ListFiles(folder, QStringLiteral("*.*"));
    ASSERT_GT(entries.size(), far);
    EntryQuestions questions(entries, Rules());
    WalkAlone(questions);
    const qsizetype before = questions.Counted().askedByWalk;
    const EntryAnswers answers = questions.Answers(far).value();
    EXPECT_EQ(questions.Counted().askedByWalk - before, 1);
    EXPECT_TRUE(answers.asked);
    EXPECT_FALSE(answers.inUse);
    EXPECT_EQ(answers.size, 1);
}

} // namespace
} // namespace velmora::test
