// The in-use test's witnesses that go stale: a share's clock read from a
// stamp, a reading of the open files, and a look of the two-look rule. Each
// must be asked again or seen changed, else a file being written counts as
// settled.
#include "platform/core/file_in_use.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file_system_clock.h"
#include "platform/core/open_writers.h"
#include "support/dropped_capabilities.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

using velmora::IsFileInUse;
using velmora::IsHeldForMove;
using velmora::test::Pattern;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

const QString kStandard = QStringLiteral("Standard");

// Bytes appended, as a writer on another workstation adds a burst.
void Append(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(Pattern(4000)), 4000);
}

} // namespace

// A share's server clock, read from a stamp of ours, is read again once its
// life is over: the server's clock may be set meanwhile, 10 minutes back or
// ahead. A file written there after the step is taken, as the stepped clock
// tells it, and settled once it is old enough by that clock.
TEST(FileInUseWitnesses, AShareClockIsReadAgainAfterItsLife) {
    const struct {
        qint64 behindMs;
        const char* name;
    } steps[] = {{600 * 1000, "stepped back 10 minutes"},
                 {-600 * 1000, "stepped ahead 10 minutes"}};
    TempDrive drive;
    std::vector<QString> files;
    std::vector<velmora::test::StatFault> stepped;
    for (const auto& step : steps) {
        const QString share = drive.Path(QStringLiteral("shares/%1").arg(files.size()));
        files.push_back(share + "/rec.wav");
        WriteOldFile(files.back(), Pattern(100));
        stepped.push_back(velmora::test::StampsBehind(share, step.behindMs));
    }
    velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(drive.Path("shares")));
    // Every stamp the servers set after the step is off by it.
    std::atomic<bool> afterStep{false};
    velmora::test::SetStatFault([&](const QString& path, struct stat& st) {
        if (afterStep)
            for (const auto& fault : stepped)
                fault(path, st);
    });
    const long probes = velmora::FileSystemClockProbes();
    for (const QString& f : files)
        EXPECT_FALSE(IsFileInUse(f, kStandard)); // each share's clock read now
    EXPECT_EQ(velmora::FileSystemClockProbes(), probes + long(files.size()));
    QThread::msleep(velmora::kShareClockLifeMs);
    afterStep = true;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        Append(files[i]);
        EXPECT_TRUE(IsFileInUse(files[i], kStandard));
        EXPECT_TRUE(IsHeldForMove(files[i]));
    }
    EXPECT_EQ(velmora::FileSystemClockProbes(), probes + 2 * long(files.size()));
    QThread::msleep(velmora::kStillWritingMs + velmora::test::kShareClockSlackMs);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_FALSE(IsFileInUse(files[i], kStandard));
        EXPECT_FALSE(IsHeldForMove(files[i]));
    }
    velmora::test::SetStatFault(nullptr);
    velmora::test::SetFileSystemTypeFault(nullptr);
}

// Where no stamp can be made (a share folder this user may not write), two
// looks kStillWritingMs apart must see the same size and times. A writer
// that rewrites the file to the same size and sets its modification and
// access times back as they were leaves only the change time moved, which
// no writer can set: the second look sees the change, and only a third one,
// as long after, finds the file settled.
TEST(FileInUseWitnesses, ASameSizeRewriteWithItsStampsHeldIsSeenByTheTwoLooks) {
    const struct {
        int flags;
        const char* name;
    } rewrites[] = {{O_WRONLY, "written over in place"},
                    {O_WRONLY | O_TRUNC, "cut and written again"}};
    TempDrive drive;
    const QString share = drive.Path("share");
    std::vector<QString> files;
    for (size_t i = 0; i < std::size(rewrites); ++i) {
        files.push_back(share + QStringLiteral("/rec%1.wav").arg(i));
        WriteOldFile(files.back(), Pattern(1000));
    }
    velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(share));
    velmora::test::SetOpenFault([&](const QString& path, int flags) {
        return (flags & O_CREAT) && path.startsWith(share + "/") ? EACCES : 0;
    });
    for (const QString& f : files)
        EXPECT_TRUE(IsFileInUse(f, kStandard)) << "the first of two looks";
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(rewrites[i].name);
        const QByteArray native = QFile::encodeName(files[i]);
        struct stat before, after;
        ASSERT_EQ(::stat(native.constData(), &before), 0);
        const int fd = ::open(native.constData(), rewrites[i].flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const QByteArray other(1000, 'y');
        EXPECT_EQ(::write(fd, other.constData(), size_t(other.size())), other.size());
        const struct timespec held[2] = {before.st_atim, before.st_mtim};
        EXPECT_EQ(::futimens(fd, held), 0);
        ::close(fd);
        ASSERT_EQ(::stat(native.constData(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    QThread::msleep(velmora::kStillWritingMs);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(rewrites[i].name);
        EXPECT_TRUE(IsFileInUse(files[i], kStandard)) << "changed between the looks";
        EXPECT_TRUE(IsHeldForMove(files[i]));
    }
    QThread::msleep(velmora::kStillWritingMs);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(rewrites[i].name);
        EXPECT_FALSE(IsFileInUse(files[i], kStandard)) << "unchanged since";
        EXPECT_FALSE(IsHeldForMove(files[i]));
    }
    velmora::test::SetOpenFault(nullptr);
    velmora::test::SetFileSystemTypeFault(nullptr);
}

// A reading of the open files older than its life answers no more. Held
// stale on purpose: taken before a writer opened another user's file (no
// lease can tell), which it wrote and then paused until the age rule let it
// pass. The next reading is held at its start, longer than one step of it,
// and a process with many open files makes it more than one step long: a
// question that took the stale reading, with one step of the next, would
// find no writer.
TEST(FileInUseWitnesses, AReadingOlderThanItsLifeIsNotUsed) {
    TempDrive drive;
    const QString f = drive.Path("f/rec.wav");
    const QString other = drive.Path("g/other.wav");
    for (const QString& path : {f, other}) {
        WriteOldFile(path, Pattern(100));
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        velmora::test::AwaitSettledWhenOpened(path);
    }
    QProcess manyFiles;
    manyFiles.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import os, sys\n"
                        "held = [os.open('/dev/null', os.O_RDONLY) for _ in range(500)]\n"
                        "print('open', flush=True)\n"
                        "sys.stdin.read()\n")});
    ASSERT_TRUE(manyFiles.waitForStarted(10000));
    ASSERT_TRUE(manyFiles.waitForReadyRead(10000));
    ASSERT_EQ(manyFiles.readLine().trimmed(), "open");
    velmora::test::DroppedCapabilities noLease({CAP_LEASE});
    // Any earlier reading is past its life: the question takes a whole one.
    QThread::msleep(velmora::kOpenWritersReadingLifeMs);
    EXPECT_FALSE(IsFileInUse(other, kStandard));
    QElapsedTimer stale;
    stale.start();
    {
        velmora::test::ChildWriter writer(f, 0);
        ASSERT_TRUE(writer.IsOpen());
        ASSERT_TRUE(writer.Write(Pattern(4000)));
        // The writer pauses until its change is old enough for the age rule.
        velmora::test::AwaitSettledNow(f);
        if (stale.elapsed() < velmora::kOpenWritersReadingLifeMs)
            QThread::msleep(velmora::kOpenWritersReadingLifeMs - stale.elapsed());
        std::atomic<bool> held{false};
        velmora::test::ScopedListingFault holdTheNextReading(
            [&](const QString& folder, velmora::test::ListingStep step) {
                if (folder == QLatin1String("/proc") && step == velmora::test::ListingStep::Read &&
                    !held.exchange(true))
                    QThread::msleep(velmora::kOpenWritersReadingLifeMs);
                return 0;
            });
        EXPECT_TRUE(IsFileInUse(f, kStandard));
        EXPECT_TRUE(IsHeldForMove(f));
    }
    manyFiles.closeWriteChannel();
    EXPECT_TRUE(manyFiles.waitForFinished(10000));
}

// The program renames a settled file and looks at it once the rename is
// done, to tell the age rule that the change time its rename set was no
// write. A writer elsewhere that wrote in the moment between the two is no
// change of the program's: the file is held as any file just written.
TEST(FileInUseWitnesses, AWriteBetweenTheProgramsOwnRenameAndItsLookIsNotTheProgramsOwn) {
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "written in the moment" : "nothing written");
        TempDrive drive;
        const QString from = drive.Path("before.wav");
        const QString to = drive.Path("after.wav");
        WriteOldFile(from, Pattern(100));
        QThread::msleep(velmora::kStillWritingMs + velmora::test::kShareClockSlackMs);
        struct stat before;
        ASSERT_EQ(::lstat(QFile::encodeName(from).constData(), &before), 0);
        ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()),
                  0);
        if (written) Append(to);
        velmora::NoteOwnChange(to, before, before);
        EXPECT_EQ(IsFileInUse(to, kStandard), written);
        EXPECT_EQ(IsHeldForMove(to), written);
    }
}
