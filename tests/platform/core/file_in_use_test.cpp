#include "platform/core/file_in_use.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/dropped_capabilities.h"
#include "support/temp_drive.h"

using velmora::FileHold;
using velmora::IsFileInUse;
using velmora::IsHeldForMove;
using velmora::IsLockedForMove;
using velmora::test::ChildHold;
using velmora::test::ChildWriter;
using velmora::test::DateFile;
using velmora::test::DroppedCapabilities;
using velmora::test::Pattern;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {
const QString kStandard = QStringLiteral("Standard");
const QString kBypass = QStringLiteral("Bypass");

// A program that only reads the file (a player, a virus scanner): open
// read-only, no lock, until its standard input closes.
class ChildReader {
  public:
    explicit ChildReader(const QString& path) {
        proc_.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys\n"
                                    "f = open(sys.argv[1], 'rb')\n"
                                    "print('open', flush=True)\n"
                                    "sys.stdin.read()\n"),
                     path});
        if (proc_.waitForStarted(10000) && proc_.waitForReadyRead(10000))
            open_ = proc_.readLine().trimmed() == "open";
    }
    ~ChildReader() {
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(10000)) proc_.kill();
        proc_.waitForFinished(1000);
    }
    bool IsOpen() const { return open_; }

  private:
    QProcess proc_;
    bool open_ = false;
};

// Where no lease answers, the open files are read at most once a second: a
// writer that has just closed may count a little longer.
bool BecomesTrue(const std::function<bool()>& test) {
    QElapsedTimer timer;
    timer.start();
    while (!test()) {
        if (timer.elapsed() > 20000) return false;
        QThread::msleep(50);
    }
    return true;
}

// The file's owner may take a lease, and root may on any file. A file of
// another user, looked at without CAP_LEASE, takes none: then the open files
// of the processes this user sees must answer.
enum class Lease { Taken, Refused };

struct LeaseRow {
    Lease lease;
    const char* name;
};
const LeaseRow kLeaseRows[] = {{Lease::Taken, "own file, a lease answers"},
                               {Lease::Refused, "another user's file, no lease"}};

// Makes the file another user's and drops CAP_LEASE for the row that asks.
std::unique_ptr<DroppedCapabilities> ApplyLease(Lease lease, const QString& path) {
    if (lease == Lease::Taken) return nullptr;
    EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    auto dropped = std::make_unique<DroppedCapabilities>(std::initializer_list<int>{CAP_LEASE});
    EXPECT_TRUE(dropped->Dropped() || ::geteuid() != 0);
    return dropped;
}
} // namespace

TEST(FileInUse, SettledFileIsFree) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

TEST(FileInUse, FileHeldByAnotherProcessIsTakenUntilReleased) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    ChildHold other(f);
    ASSERT_TRUE(other.IsHeld());
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsFileInUse(f, kBypass));
    other.Release();
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

TEST(FileInUse, HoldInThisProcessCountsAsTaken) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    {
        FileHold hold(f);
        ASSERT_TRUE(hold.IsHeld());
        EXPECT_TRUE(IsFileInUse(f, kStandard));
        FileHold moved = std::move(hold);
        EXPECT_FALSE(hold.IsHeld());
        EXPECT_TRUE(IsFileInUse(f, kStandard));
    }
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

// Two workstations that both found a dictation free: only the first hold
// is granted, whether the other holder is this process or another.
TEST(FileInUse, AHeldFileCannotBeTakenBySecondHolder) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    {
        ChildHold other(f);
        ASSERT_TRUE(other.IsHeld());
        FileHold hold;
        EXPECT_FALSE(hold.Take(f));
        EXPECT_FALSE(hold.IsHeld());
    }
    FileHold first(f);
    ASSERT_TRUE(first.IsHeld());
    FileHold second;
    EXPECT_FALSE(second.Take(f));
    EXPECT_FALSE(ChildHold(f).IsHeld());
    first.Release();
    EXPECT_TRUE(second.Take(f));
}

TEST(FileInUse, OnlyBypassInExactCaseSwitchesTheTestOff) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    FileHold hold(f);
    struct Case {
        QString mode;
        bool taken;
    } cases[] = {
        {"Bypass", false}, {"bypass", true}, {"BYPASS", true}, {"Standard", true}, {"", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsFileInUse(f, c.mode), c.taken) << c.mode.toStdString();
}

TEST(FileInUse, ReadOnlyFileIsTakenAndKeepsItsMode) {
    TempDrive drive;
    const QString f = drive.Path("ro.wav");
    WriteOldFile(f);
    ::chmod(QFile::encodeName(f).constData(), 0444);
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(FileInUse, MissingFileOrFolderIsTakenAndNothingIsCreated) {
    TempDrive drive;
    EXPECT_TRUE(IsFileInUse(drive.Path("none.wav"), kStandard));
    EXPECT_TRUE(IsFileInUse(drive.Path("nofolder/none.wav"), kStandard));
    EXPECT_FALSE(QFile::exists(drive.Path("none.wav")));
    EXPECT_FALSE(QDir(drive.Path("nofolder")).exists());
    EXPECT_TRUE(IsFileInUse(drive.Root(), kStandard)); // a folder is not a dictation
}

TEST(FileInUse, FileStillBeingWrittenIsTaken) {
    TempDrive drive;
    const QString f = drive.Path("new.wav");
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    velmora::test::MakeOld(f, 3);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
}

// The lock test alone: a new file is free of holders, a held or missing one
// is not.
TEST(FileInUse, LockedForMoveIgnoresOnlyTheAge) {
    TempDrive drive;
    const QString fresh = drive.Path("fresh.wav");
    QFile file(fresh);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    file.close();
    EXPECT_TRUE(velmora::IsHeldForMove(fresh));
    EXPECT_FALSE(velmora::IsLockedForMove(fresh));
    {
        ChildHold other(fresh);
        ASSERT_TRUE(other.IsHeld());
        EXPECT_TRUE(velmora::IsLockedForMove(fresh));
    }
    EXPECT_FALSE(velmora::IsLockedForMove(fresh));
    EXPECT_TRUE(velmora::IsLockedForMove(drive.Path("missing.wav")));
}

// A recorder keeps its file open without a lock and pauses between bursts
// (the pause as the file's time tells it). While it is open the file is
// taken by both tests, whatever its age, and free once it closes. The lock
// test alone does not see it.
TEST(FileInUse, FileOpenForWritingWithoutALockIsTakenUntilItCloses) {
    for (const LeaseRow& row : kLeaseRows) {
        SCOPED_TRACE(row.name);
        TempDrive drive;
        const QString f = drive.Path("rec.wav");
        ChildWriter writer(f, 0);
        ASSERT_TRUE(writer.IsOpen());
        const auto dropped = ApplyLease(row.lease, f);
        for (const qint64 pauseMs : {3000, 10000, -90 * 1000}) {
            SCOPED_TRACE(pauseMs);
            ASSERT_TRUE(writer.Write(Pattern(20000)));
            DateFile(f, pauseMs);
            EXPECT_TRUE(IsFileInUse(f, kStandard));
            EXPECT_TRUE(IsFileInUse(f, kStandard));
            EXPECT_TRUE(IsHeldForMove(f));
            EXPECT_FALSE(IsLockedForMove(f));
            EXPECT_FALSE(IsFileInUse(f, kBypass));
        }
        ASSERT_TRUE(writer.Close());
        DateFile(f, 10000);
        if (row.lease == Lease::Taken) {
            EXPECT_FALSE(IsFileInUse(f, kStandard));
            EXPECT_FALSE(IsHeldForMove(f));
        } else {
            EXPECT_TRUE(BecomesTrue([&] { return !IsFileInUse(f, kStandard); }));
            EXPECT_FALSE(IsHeldForMove(f));
        }
    }
}

// A player or a virus scanner only reads: nothing it holds changes, and a
// move leaves its open copy whole, so it does not hold the file up.
TEST(FileInUse, AReaderAloneLeavesTheFileFree) {
    for (const LeaseRow& row : kLeaseRows) {
        SCOPED_TRACE(row.name);
        TempDrive drive;
        const QString f = drive.Path("play.wav");
        WriteOldFile(f, Pattern(20000));
        ChildReader reader(f);
        ASSERT_TRUE(reader.IsOpen());
        const auto dropped = ApplyLease(row.lease, f);
        EXPECT_FALSE(IsFileInUse(f, kStandard));
        EXPECT_FALSE(IsHeldForMove(f));
    }
}

// This program's own descriptors are no other program's: a file it writes
// itself without a lock is free, unless another process writes it too. (Its
// holds are locks, which count as before.)
TEST(FileInUse, ThisProgramsOwnWriterIsNoOtherProgram) {
    for (const LeaseRow& row : kLeaseRows) {
        SCOPED_TRACE(row.name);
        TempDrive drive;
        const QString f = drive.Path("own.wav");
        WriteOldFile(f, Pattern(100));
        QFile own(f);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Append));
        const auto dropped = ApplyLease(row.lease, f);
        EXPECT_FALSE(IsFileInUse(f, kStandard));
        EXPECT_FALSE(IsHeldForMove(f));
        {
            ChildWriter other(f, -60 * 1000);
            ASSERT_TRUE(other.IsOpen());
            EXPECT_TRUE(IsFileInUse(f, kStandard));
            EXPECT_TRUE(IsHeldForMove(f));
        }
    }
}

// The age is measured to the nanosecond and the bound is 2 s: a file
// stamped at x.95 s and looked at at x+2.1 s is 1.15 s old; 1.5 s is still
// being written, 2.5 s is settled. A row counts only when the look ended
// within 1.9 s of the stamp (a slow machine tries again).
TEST(FileInUse, TheAgeRuleNearItsBound) {
    TempDrive drive;
    const QString f = drive.Path("age.wav");
    WriteOldFile(f);
    const QByteArray native = QFile::encodeName(f);
    auto nowNs = [] {
        struct timespec ts;
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    };
    auto stamp = [&](qint64 ns) {
        struct timespec times[2];
        times[0].tv_sec = time_t(ns / 1000000000);
        times[0].tv_nsec = long(ns % 1000000000);
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    };
    const std::function<bool(const QString&)> tests[] = {
        [](const QString& p) { return IsFileInUse(p, kStandard); },
        [](const QString& p) { return IsHeldForMove(p); }};
    for (const auto& taken : tests) {
        // x.95 s, looked at early in second x+2.
        bool tried = false;
        for (int attempt = 0; attempt < 10 && !tried; ++attempt) {
            while (nowNs() % 1000000000 > 300000000)
                QThread::msleep(20);
            const qint64 start = nowNs();
            const qint64 stamped = (start / 1000000000 - 2) * 1000000000 + 950000000;
            stamp(stamped);
            const bool result = taken(f);
            if (nowNs() - stamped >= 1900000000) continue;
            tried = true;
            EXPECT_TRUE(result) << "stamped at x.95 s, looked at in x+2";
        }
        EXPECT_TRUE(tried);
        tried = false;
        for (int attempt = 0; attempt < 10 && !tried; ++attempt) {
            const qint64 stamped = nowNs() - 1500000000;
            stamp(stamped);
            const bool result = taken(f);
            if (nowNs() - stamped >= 1900000000) continue;
            tried = true;
            EXPECT_TRUE(result) << "1.5 s old";
        }
        EXPECT_TRUE(tried);
        stamp(nowNs() - 2500000000);
        EXPECT_FALSE(taken(f)) << "2.5 s old";
    }
}

// A writer that opens the file while the test holds its lease for an
// instant breaks the lease, and the kernel signals the break: the default
// signal (SIGIO) would end this program. A program that opens the file for
// writing over and over, while the tests ask again and again.
TEST(FileInUse, AWriterBreakingTheLeaseDoesNotEndTheProgram) {
    TempDrive drive;
    const QString f = drive.Path("busy.wav");
    WriteOldFile(f);
    QProcess opener;
    opener.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import os, sys, select\n"
                                 "print('open', flush=True)\n"
                                 "while not select.select([sys.stdin], [], [], 0)[0]:\n"
                                 "    os.close(os.open(sys.argv[1], os.O_WRONLY))\n"),
                  f});
    ASSERT_TRUE(opener.waitForStarted(10000));
    ASSERT_TRUE(opener.waitForReadyRead(10000));
    QElapsedTimer timer;
    timer.start();
    int asked = 0;
    while (timer.elapsed() < 3000) {
        IsFileInUse(f, kStandard);
        IsHeldForMove(f);
        ++asked;
    }
    opener.closeWriteChannel();
    EXPECT_TRUE(opener.waitForFinished(10000));
    EXPECT_GT(asked, 0);
}
