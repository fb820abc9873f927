// The bounded question to a folder before a step touches it, against a
// folder whose share stopped answering (every call into it held until the
// test lets it answer).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "support/fault_injection.h"
#include "support/real_share.h"
#include "support/silent_folder.h"

namespace velmora::test {
namespace {

// Well past the bound, but far short of an outage: what a question may cost.
constexpr qint64 kBoundSlackMs = FolderAnswer::kBoundMs + 1500;

class FolderAnswerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        dead = dir.filePath(QStringLiteral("Share/Dictation"));
        live = dir.filePath(QStringLiteral("Local"));
        ASSERT_TRUE(QDir().mkpath(dead));
        ASSERT_TRUE(QDir().mkpath(live));
        QFile file(dead + QStringLiteral("/a.wav"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    QString dead, live;
};

TEST_F(FolderAnswerTest, AFolderThatAnswersIsToldSoWhateverItSays) {
    // Missing or there, it answered; no folder is no question.
    for (const QString& folder :
         {live, live + QStringLiteral("/"), dir.filePath("Missing/"), dead, QString()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(FolderAnswer::Answers(folder));
        EXPECT_FALSE(FolderAnswer::Stuck(folder));
    }
    EXPECT_TRUE(FolderAnswer::Silent({live, dead, QString()}).isEmpty());
    EXPECT_EQ(FolderAnswer::Unreturned(), 0);
}

// A folder of this computer's own disks is not judged by the bound, however
// long a busy machine would keep its question from its turn (here its
// listing held past the bound): it answers at once, and nothing asks it.
TEST_F(FolderAnswerTest, AFolderOfTheComputersOwnDisksAnswersHoweverLateItsAnswerWouldCome) {
    struct Held {
        QString folder;
        std::atomic<int> count{0};
    };
    auto held = std::make_shared<Held>();
    held->folder = QDir::cleanPath(live);
    // Shared with a question that might outlive the test.
    ScopedListingFault late([held](const QString& listed, ListingStep step) {
        if (step == ListingStep::Open && QDir::cleanPath(listed) == held->folder &&
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ++held->count;
            QThread::msleep(FolderAnswer::kBoundMs + 1000);
        }
        return 0;
    });
    EXPECT_TRUE(FolderAnswer::Silent({live, live + QStringLiteral("/Missing")}).isEmpty());
    EXPECT_TRUE(FolderAnswer::Answers(live));
    EXPECT_FALSE(FolderAnswer::Stuck(live));
    EXPECT_EQ(held->count, 0);
}

// sshfs lists a folder it listed lately from what it kept, while its server
// is silent: the question reaches the server itself, and the folder is told
// silent within the bound; once the server answers again, so does the folder.
TEST(FolderAnswerOnSshfsTest, AFolderItsClientStillListsIsSilentWhileItsServerIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RealShare share(RealShare::Kind::Sshfs, dir.path());
    if (!share.mounted()) GTEST_SKIP() << share.reason().toStdString();
    QFile file(share.backing() + QStringLiteral("/a.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(QDir(share.path()).entryList(QDir::Files), QStringList{"a.wav"});
    ASSERT_TRUE(share.StopServer());
    EXPECT_EQ(FolderAnswer::Silent({share.path()}), QStringList{share.path()});
    EXPECT_TRUE(FolderAnswer::Stuck(share.path()));
    ASSERT_TRUE(share.ContinueServer());
    for (int i = 0; i < 1000 && FolderAnswer::Unreturned() > 0; ++i)
        QThread::msleep(10);
    EXPECT_TRUE(FolderAnswer::Answers(share.path()));
}

// A share that failed (its mount's daemon killed: every call into it
// answers at once that it is not connected) answers with its failure, which
// is no answer: it is told among the silent ones, and as failed, its
// question returned (nothing of it held); a folder beside it answers. Once
// the share is mounted again, it answers.
TEST_F(FolderAnswerTest, AShareThatFailedAnswersAtOnceThatItCannot) {
    RealShare share(RealShare::Kind::Bindfs, dir.filePath(QStringLiteral("Failing")));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    const QString folder = share.path() + QStringLiteral("/");
    EXPECT_TRUE(FolderAnswer::Answers(folder));
    ASSERT_TRUE(share.KillClient());
    QStringList failed;
    EXPECT_EQ(FolderAnswer::Silent({live, folder}, &failed), QStringList{folder});
    EXPECT_EQ(failed, QStringList{folder});
    EXPECT_FALSE(FolderAnswer::Answers(folder));
    EXPECT_FALSE(FolderAnswer::Stuck(folder)) << "nothing of it is held";
    ASSERT_TRUE(share.Remount());
    EXPECT_TRUE(FolderAnswer::Answers(folder));
}

// The question gives up within its bound while the interface keeps
// running; later questions are not asked while the first is held, and
// listings of the folder fail at once; once the share is back the next
// question asks again.
TEST_F(FolderAnswerTest, ASilentFolderIsToldWithinTheBoundAndNotAskedAgainWhileHeld) {
    SilentFolder share(dead);
    // Should the question wait beyond its bound, the share comes back
    // before the test would hang.
    // The timer ends with the test: it must not reach the share once gone.
    QObject scope;
    QTimer::singleShot(kBoundSlackMs + 2000, &scope, [&] { share.Answer(); });
    const InterfaceTicks heartbeat;
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(FolderAnswer::Answers(dead + QStringLiteral("/")));
    EXPECT_GE(took.elapsed(), FolderAnswer::kBoundMs - 50);
    EXPECT_LT(took.elapsed(), kBoundSlackMs);
    EXPECT_GT(heartbeat.ticks, 10); // the interface ran while it waited
    EXPECT_EQ(share.Held(), 1);

    // Held: every later question, of the folder or of one in it, is told at
    // once without asking; others are asked as ever.
    took.restart();
    for (const QString& folder :
         {dead, dead + QStringLiteral("/"), dead + QStringLiteral("/Completed/"),
          dead + QStringLiteral("/AuxFileData")}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(FolderAnswer::Stuck(folder));
        EXPECT_FALSE(FolderAnswer::Answers(folder));
    }
    EXPECT_EQ(FolderAnswer::Silent({live, dead}), QStringList{dead});
    EXPECT_FALSE(FolderAnswer::Stuck(dir.filePath("Share")));
    EXPECT_FALSE(FolderAnswer::Stuck(dead + QStringLiteral("2")));
    EXPECT_LT(took.elapsed(), 500);
    EXPECT_EQ(share.Held(), 1);
    bool listed = true;
    EXPECT_TRUE(FileOps::ListFiles(dead, QStringLiteral("*.*"), &listed).isEmpty());
    EXPECT_FALSE(listed);
    EXPECT_EQ(share.Held(), 1);
    EXPECT_EQ(FolderAnswer::Unreturned(), 1);

    share.Answer();
    for (int i = 0; i < 500 && FolderAnswer::Unreturned() > 0; ++i)
        QTest::qWait(10);
    EXPECT_FALSE(FolderAnswer::Stuck(dead));
    EXPECT_TRUE(FolderAnswer::Answers(dead));
    EXPECT_EQ(FileOps::ListFiles(dead, QStringLiteral("*.*"), &listed),
              QStringList{QStringLiteral("a.wav")});
    EXPECT_TRUE(listed);
    EXPECT_EQ(share.OnInterfaceThread(), 0);
}

TEST_F(FolderAnswerTest, SeveralFoldersAreAskedWithinOneBound) {
    const QString other = dir.filePath(QStringLiteral("Share/Other"));
    ASSERT_TRUE(QDir().mkpath(other));
    SilentFolder share(dir.filePath(QStringLiteral("Share")));
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(FolderAnswer::Silent({dead, live, other}), (QStringList{dead, other}));
    EXPECT_LT(took.elapsed(), kBoundSlackMs);
    EXPECT_EQ(share.Held(), 2);
    EXPECT_EQ(share.OnInterfaceThread(), 0);
}

TEST_F(FolderAnswerTest, WorkOffTheInterfaceThreadLetsTheInterfaceRun) {
    const InterfaceTicks heartbeat(10);
    bool ranElsewhere = false;
    RunOffInterfaceThread([&] {
        ranElsewhere = QThread::currentThread() != qApp->thread();
        QThread::msleep(400);
    });
    EXPECT_TRUE(ranElsewhere);
    EXPECT_GT(heartbeat.ticks, 5);
}

// A list handed over is the releaser's: the caller is left empty at once,
// short or long, and a list it still shares stays whole.
TEST(ReleaseOffInterfaceThreadTest, TheListIsHandedOverAndASharedCopyStays) {
    for (const int size : {3, 5000}) {
        QStringList names;
        for (int i = 0; i < size; ++i)
            names << QStringLiteral("%1 Memo.wav").arg(i);
        const QStringList kept = names;
        { const ReleasedOffInterfaceThread released(names); }
        EXPECT_TRUE(names.isEmpty()) << size;
        ASSERT_EQ(kept.size(), size);
        EXPECT_EQ(kept.last(), QStringLiteral("%1 Memo.wav").arg(size - 1));
    }
}

} // namespace
} // namespace velmora::test
