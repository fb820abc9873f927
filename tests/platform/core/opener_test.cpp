// The desktop's opener as a process of its own: its exit status tells
// whether anything could open the item. Stand-in openers are small shell
// scripts in a temporary folder.
#include "platform/core/opener.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "support/temp_drive.h"

namespace velmora::test {
namespace {

class OpenerTest : public ::testing::Test {
  protected:
    // An opener that writes its arguments and the state of descriptor
    // `kOurs` into `seen`, then runs `body`.
    QString Opener(const QString& name, const QString& body) {
        const QString path = folder.path() + u'/' + name;
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "{ echo \"$#\"; echo \"$1\"; "
                                    "if [ -e /proc/$$/fd/%1 ]; then echo ours; else echo none; fi; "
                                    "echo $$; } > \"%2.part\"\n"
                                    "mv \"%2.part\" \"%2\"\n")
                         .arg(kOurs)
                         .arg(Seen())
                         .toUtf8() +
                     body.toUtf8() + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString Seen() const { return folder.path() + QStringLiteral("/seen"); }
    QStringList SeenLines() const {
        return QString::fromUtf8(ReadAll(Seen())).split(u'\n', Qt::SkipEmptyParts);
    }

    static constexpr int kOurs = 201;
    QTemporaryDir folder;
};

// The item goes as one argument, as it is; the exit status says whether the
// opener failed: anything but 0, or an end by a signal, is told once, from
// the event loop; 0 tells nothing. The watch is gone once the opener is
// reaped, and none of this program's descriptors reaches the opener.
TEST_F(OpenerTest, TheOpenersExitStatusTellsWhetherItOpened) {
    // A descriptor of ours that is not closed on exec.
    const int ours = ::fcntl(::open("/dev/null", O_RDONLY), F_DUPFD, kOurs);
    ASSERT_EQ(ours, kOurs);
    const QString item = QStringLiteral("/tmp/a folder; $(touch x) \"quoted\" -n");
    const struct {
        const char* name;
        const char* body;
        bool failed;
    } cases[] = {
        {"opens", "exit 0", false},
        {"no method available", "exit 3", true},
        {"action failed", "exit 4", true},
        {"killed", "kill -9 $$", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Seen());
        auto owner = std::make_unique<QObject>();
        int failures = 0;
        ASSERT_TRUE(StartOpener(
            Opener(QStringLiteral("opener"), QString::fromLatin1(c.body)), item,
            [&] { ++failures; }, owner.get()));
        EXPECT_EQ(failures, 0); // never before the event loop turns
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner->children().isEmpty(); }, 60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(failures, c.failed ? 1 : 0);
        const QStringList seen = SeenLines();
        ASSERT_GE(seen.size(), 3);
        EXPECT_EQ(seen[0], "1");
        EXPECT_EQ(seen[1], item);
        EXPECT_EQ(seen[2], "none");
    }
    ::close(ours);
}

// An opener that waits for the program it started is not a failure while
// it runs; it outlives the watch (and this program): destroying the owner
// tells nothing and stops nothing.
TEST_F(OpenerTest, AnOpenerStillRunningIsNeitherToldNorStopped) {
    auto owner = std::make_unique<QObject>();
    int failures = 0;
    ASSERT_TRUE(StartOpener(
        Opener(QStringLiteral("waits"), QStringLiteral("exec sleep 60")), QStringLiteral("/tmp"),
        [&] { ++failures; }, owner.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return SeenLines().size() >= 4; }, 60000));
    const pid_t pid = pid_t(SeenLines()[3].toLongLong());
    ASSERT_GT(pid, 0);
    QTest::qWait(200);
    EXPECT_FALSE(owner->children().isEmpty());
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGKILL);
}

// No opener at that path: nothing starts, and false says so at once.
TEST_F(OpenerTest, AnOpenerThatCannotStartSaysSoAtOnce) {
    QObject owner;
    int failures = 0;
    EXPECT_FALSE(StartOpener(
        folder.path() + QStringLiteral("/missing"), QStringLiteral("/tmp"), [&] { ++failures; },
        &owner));
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(owner.children().isEmpty());
}

} // namespace
} // namespace velmora::test
