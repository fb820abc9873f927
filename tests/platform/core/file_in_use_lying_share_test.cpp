// Shares whose stamps lie: a change time that does not follow writes (none,
// one constant, the modification time as sshfs reports it, the time of
// asking), and a server clock that steps back while files are written. A
// writer this workstation cannot see (another machine's, which closes
// between bursts and sets its own modification time 10 minutes back) is
// never let go mid-write; a finished file is taken in the end.
#include "platform/core/file_in_use.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_in_use_children.h"
#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"
#include "testfs/test_fs_mount.h"

using velmora::IsFileInUse;
using velmora::IsHeldForMove;
using velmora::kStillWritingMs;
using velmora::test::Pattern;
using velmora::test::TempDrive;

namespace {

const QString kStandard = QStringLiteral("Standard");

// A burst of another machine's writer: opened, appended, closed, and its
// modification time set 10 minutes back, as a recorder that dates its file.
void Burst(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(Pattern(4000)), 4000);
    file.close();
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - 600, now.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

bool Within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

enum class ChangeTimes { Real, Zero, Constant, ModificationTime, Now, Counter };

struct LieRow {
    ChangeTimes lie;
    const char* name;
};
const LieRow kLies[] = {{ChangeTimes::Real, "an honest change time"},
                        {ChangeTimes::Zero, "change time always 0"},
                        {ChangeTimes::Constant, "one constant change time"},
                        {ChangeTimes::ModificationTime, "change time = modification time"},
                        {ChangeTimes::Now, "change time = the time of asking"},
                        {ChangeTimes::Counter, "a change counter in place of a time"}};

// The share's reported change time, as the row's file system gives it.
velmora::test::StatFault Lying(const QString& share, ChangeTimes lie) {
    struct timespec constant;
    ::clock_gettime(CLOCK_REALTIME, &constant);
    // Per file: its real change time last seen, and how often it changed.
    auto changes = std::make_shared<std::map<ino_t, std::pair<qint64, long>>>();
    return [share, lie, constant, changes](const QString& path, struct stat& st) {
        if (!Within(path, share)) return;
        switch (lie) {
        case ChangeTimes::Real:
            break;
        case ChangeTimes::Zero:
            st.st_ctim = {0, 0};
            break;
        case ChangeTimes::Constant:
            st.st_ctim = constant;
            break;
        case ChangeTimes::ModificationTime:
            st.st_ctim = st.st_mtim;
            break;
        case ChangeTimes::Now:
            ::clock_gettime(CLOCK_REALTIME, &st.st_ctim);
            break;
        case ChangeTimes::Counter: {
            auto& [realNs, count] = (*changes)[st.st_ino];
            const qint64 nowNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
            if (nowNs != realNs) ++count;
            realNs = nowNs;
            st.st_ctim = {0, count};
            break;
        }
        }
    };
}

// Looks at the file every 100 ms until it is let go; its time since `since`.
qint64 TakenAfterMs(const QString& path, const QElapsedTimer& since) {
    EXPECT_TRUE(velmora::test::BecomesTrue([&] { return !IsFileInUse(path, kStandard); }));
    return since.elapsed();
}

} // namespace

// A change time that does not follow writes is caught by the clock's
// dot-temp, and the folder is judged by two looks: a writer bursting every
// 300 ms is held at every look however it dates its file; once it stopped,
// the file is taken after two looks kStillWritingMs apart.
TEST(FileInUseLyingShare, AChangeTimeThatDoesNotFollowWritesFallsBackToTwoLooks) {
    for (const LieRow& row : kLies) {
        SCOPED_TRACE(row.name);
        velmora::ForgetFileSystemClocks();
        TempDrive drive;
        const QString share = drive.Path("share");
        const QString f = share + "/rec.wav";
        ASSERT_TRUE(QDir().mkpath(share));
        velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(share));
        velmora::test::SetStatFault(Lying(share, row.lie));
        QElapsedTimer writing, lastWrite;
        writing.start();
        for (int look = 0; writing.elapsed() < 3 * kStillWritingMs; ++look) {
            QThread::msleep(300);
            Burst(f);
            lastWrite.start();
            EXPECT_TRUE(IsFileInUse(f, kStandard)) << "look " << look;
            EXPECT_TRUE(IsHeldForMove(f)) << "look " << look;
        }
        const qint64 takenMs = TakenAfterMs(f, lastWrite);
        EXPECT_FALSE(IsHeldForMove(f));
        // Never before the age rule; the time it took, for the record.
        EXPECT_GE(takenMs, kStillWritingMs - 100);
        RecordProperty(std::string("taken_after_ms_") + char('0' + int(row.lie)), int(takenMs));
        std::printf("%s: taken %lld ms after the last write\n", row.name,
                    static_cast<long long>(takenMs));
        velmora::test::SetStatFault(nullptr);
        velmora::test::SetFileSystemTypeFault(nullptr);
    }
}

// The server's clock steps back 30 s (or ahead) while a file is written: a
// change since our last look earlier than the reading said then makes the
// clock read again, so the file is held at every look; once finished, it is
// taken.
TEST(FileInUseLyingShare, AShareClockSteppingBackNeverLetsAFileBeingWrittenGo) {
    for (const qint64 behindMs : {30 * 1000LL, -30 * 1000LL}) {
        SCOPED_TRACE(testing::Message() << "stepped " << behindMs << " ms back");
        velmora::ForgetFileSystemClocks();
        TempDrive drive;
        const QString share = drive.Path("share");
        const QString f = share + "/rec.wav";
        ASSERT_TRUE(QDir().mkpath(share));
        velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(share));
        std::atomic<bool> stepped{false};
        const velmora::test::StatFault step = velmora::test::StampsBehind(share, behindMs);
        velmora::test::SetStatFault([&](const QString& path, struct stat& st) {
            if (stepped) step(path, st);
        });
        QElapsedTimer writing, lastWrite;
        writing.start();
        for (int look = 0; writing.elapsed() < 3 * kStillWritingMs; ++look) {
            if (writing.elapsed() > kStillWritingMs / 2) stepped = true;
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_EQ(file.write(Pattern(4000)), 4000);
            file.close();
            lastWrite.start();
            EXPECT_TRUE(IsFileInUse(f, kStandard)) << "look " << look;
            EXPECT_TRUE(IsHeldForMove(f)) << "look " << look;
            QThread::msleep(100);
        }
        const qint64 takenMs = TakenAfterMs(f, lastWrite);
        EXPECT_GE(takenMs, kStillWritingMs - 100);
        velmora::test::SetStatFault(nullptr);
        velmora::test::SetFileSystemTypeFault(nullptr);
    }
}

// The clock read more than kStillWritingMs ago, then stepped back 30 s: a
// file written since, which this workstation had not seen before, is held
// (the clock is read again before a file is let go on a reading that old).
TEST(FileInUseLyingShare, AFileFirstSeenAfterAStepBackIsHeldWhileWritten) {
    velmora::ForgetFileSystemClocks();
    TempDrive drive;
    const QString share = drive.Path("share");
    const QString settled = share + "/settled.wav";
    const QString f = share + "/rec.wav";
    velmora::test::WriteOldFile(settled, Pattern(100));
    velmora::test::AwaitSettledNow(settled);
    velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(share));
    std::atomic<bool> stepped{false};
    const velmora::test::StatFault step = velmora::test::StampsBehind(share, 30 * 1000);
    velmora::test::SetStatFault([&](const QString& path, struct stat& st) {
        if (stepped) step(path, st);
    });
    EXPECT_FALSE(IsFileInUse(settled, kStandard)); // the share's clock read now
    QThread::msleep(kStillWritingMs + velmora::test::kShareClockSlackMs);
    stepped = true;
    for (int look = 0; look < 5; ++look) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(Pattern(4000)), 4000);
        file.close();
        EXPECT_TRUE(IsFileInUse(f, kStandard)) << "look " << look;
        EXPECT_TRUE(IsHeldForMove(f)) << "look " << look;
        QThread::msleep(100);
    }
    velmora::test::SetStatFault(nullptr);
    velmora::test::SetFileSystemTypeFault(nullptr);
}

// The clock's other re-read, alone: a file this workstation saw, written
// again once the server's clock stepped back 30 s, is held at the very next
// look, on a reading far younger than kStillWritingMs (its change stands
// earlier than that reading said the server's time was at the last look).
// Nothing else reads the clock again here: the reading's age would only at
// kStillWritingMs.
TEST(FileInUseLyingShare, AFileWrittenAfterAStepBackIsHeldOnAYoungReading) {
    velmora::ForgetFileSystemClocks();
    TempDrive drive;
    const QString share = drive.Path("share");
    const QString f = share + "/rec.wav";
    ASSERT_TRUE(QDir().mkpath(share));
    velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(share));
    std::atomic<bool> stepped{false};
    const velmora::test::StatFault step = velmora::test::StampsBehind(share, 30 * 1000);
    velmora::test::SetStatFault([&](const QString& path, struct stat& st) {
        if (stepped) step(path, st);
    });
    const auto write = [&] {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(Pattern(4000)), 4000);
    };
    write();
    // Seen, and the share's clock read for it.
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    const long probes = velmora::FileSystemClockProbes();
    EXPECT_GT(probes, 0);
    stepped = true;
    write();
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    EXPECT_TRUE(IsHeldForMove(f));
    EXPECT_GT(velmora::FileSystemClockProbes(), probes);
    velmora::test::SetStatFault(nullptr);
    velmora::test::SetFileSystemTypeFault(nullptr);
}

// The same through a real FUSE share whose change times lie: another
// machine's writer (bursts straight into the backing folder, unseen here,
// its modification time set 10 minutes back), and one of this machine
// writing through the mount and setting its stamps likewise, are held at
// every look; a finished file is taken in the end.
TEST(FileInUseLyingShare, ThroughAShareWhoseChangeTimesLieNoWriterIsTakenMidWrite) {
    using Mode = velmora::test::TestFsMount::ChangeTimes;
    const struct {
        Mode mode;
        const char* name;
    } rows[] = {{Mode::Real, "real"},
                {Mode::Zero, "zero"},
                {Mode::Constant, "constant"},
                {Mode::ModificationTime, "mtime"},
                {Mode::Now, "now"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        velmora::ForgetFileSystemClocks();
        TempDrive drive;
        velmora::test::TestFsMount fs(drive.Path("fs"));
        if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
        ASSERT_TRUE(fs.setChangeTimes(row.mode));
        const QString unseen = fs.mountPoint() + "/unseen.wav";
        const QString seen = fs.mountPoint() + "/seen.wav";
        QElapsedTimer writing, lastWrite;
        writing.start();
        {
            velmora::test::ChildWriter writer(seen, -600 * 1000);
            ASSERT_TRUE(writer.IsOpen());
            for (int look = 0; writing.elapsed() < 3 * kStillWritingMs; ++look) {
                QThread::msleep(300);
                Burst(fs.backing() + "/unseen.wav");
                ASSERT_TRUE(writer.Write(Pattern(4000)));
                lastWrite.start();
                for (const QString& f : {unseen, seen}) {
                    EXPECT_TRUE(IsFileInUse(f, kStandard)) << f.toStdString() << " look " << look;
                    EXPECT_TRUE(IsHeldForMove(f)) << f.toStdString() << " look " << look;
                }
            }
            ASSERT_TRUE(writer.Close());
        }
        const qint64 takenMs = TakenAfterMs(unseen, lastWrite);
        EXPECT_GE(takenMs, kStillWritingMs - 100);
        EXPECT_TRUE(velmora::test::BecomesTrue([&] { return !IsFileInUse(seen, kStandard); }));
        std::printf("fuse, change times %s: taken %lld ms after the last write\n", row.name,
                    static_cast<long long>(takenMs));
    }
}

// A FUSE share's server clock steps back 30 s (or ahead) while another
// machine writes: the file is held at every look, and taken once finished.
TEST(FileInUseLyingShare, ThroughAShareWhoseClockStepsAFileBeingWrittenIsHeld) {
    for (const long stepS : {-30L, 30L}) {
        SCOPED_TRACE(testing::Message() << "stepped by " << stepS << " s");
        velmora::ForgetFileSystemClocks();
        TempDrive drive;
        velmora::test::TestFsMount fs(drive.Path("fs"));
        if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
        const QString f = fs.mountPoint() + "/rec.wav";
        QElapsedTimer writing, lastWrite;
        writing.start();
        bool stepped = false;
        for (int look = 0; writing.elapsed() < 3 * kStillWritingMs; ++look) {
            if (!stepped && writing.elapsed() > kStillWritingMs / 2)
                stepped = fs.setClockOffsetSeconds(stepS);
            QFile file(fs.backing() + "/rec.wav");
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_EQ(file.write(Pattern(4000)), 4000);
            file.close();
            lastWrite.start();
            EXPECT_TRUE(IsFileInUse(f, kStandard)) << "look " << look;
            EXPECT_TRUE(IsHeldForMove(f)) << "look " << look;
            QThread::msleep(100);
        }
        EXPECT_TRUE(stepped);
        EXPECT_GE(TakenAfterMs(f, lastWrite), kStillWritingMs - 100);
    }
}

// A workstation killed while a dot-temp of its own stands in a share (the
// share clock's stamp, made and removed at once; a whole write's temp,
// before its rename) leaves it there: its next start removes it as its own.
// The kill falls wherever the temp shows first, from the share's making it
// on (before the call that made it has returned).
TEST(FileInUseLyingShare, ATempAKilledRunLeftInTheShareGoesAtTheNextStart) {
    const struct {
        const char* what;
        const char* temps;
        std::function<void(const QString& share)> run;
    } rows[] = {
        {"the share clock's stamp", ".velmora-clock.vtmp-*",
         [](const QString& share) { (void)IsHeldForMove(share + "/rec.wav"); }},
        {"a whole write", ".a.aux.vtmp-*",
         [](const QString& share) {
             (void)velmora::FileOps::WriteFileAtomic(share + "/a.aux", "1\r\n");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        velmora::ForgetFileSystemClocks();
        TempDrive drive;
        velmora::test::TestFsMount fs(drive.Path("fs"));
        if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
        QDir().mkpath(drive.Path("program"));
        const QString journal = drive.Path("program/Velmora.temps");
        QFile recording(fs.backing() + "/rec.wav");
        ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
        recording.write(Pattern(4000));
        recording.close();
        // Slow enough that the temp stands for a while between its calls.
        ASSERT_TRUE(fs.setDelayMicroseconds(300 * 1000));
        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            velmora::OwnTemps::Keep(journal);
            row.run(fs.mountPoint());
            ::_exit(0);
        }
        const auto temps = [&] {
            return QDir(fs.backing())
                .entryList({QString::fromLatin1(row.temps)}, QDir::Files | QDir::Hidden);
        };
        const bool made = velmora::test::BecomesTrue([&] { return !temps().isEmpty(); });
        // The run's next call is held while it is killed.
        const bool held = fs.setDelayMicroseconds(3 * 1000 * 1000);
        ::kill(run, SIGKILL);
        int status = 0;
        ::waitpid(run, &status, 0);
        ASSERT_TRUE(fs.setDelayMicroseconds(0));
        ASSERT_TRUE(made && held);
        ASSERT_EQ(temps().size(), 1);

        velmora::OwnTemps::Keep(journal);
        EXPECT_EQ(velmora::OwnTemps::SweepLeftovers({}), 1);
        EXPECT_TRUE(temps().isEmpty());
        EXPECT_TRUE(QFile::exists(fs.backing() + "/rec.wav"));
    }
}
