#include "platform/core/file_in_use.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "file_in_use_children.h"
#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/open_writers.h"
#include "platform/core/shell.h"
#include "support/dropped_capabilities.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

using velmora::FileHold;
using velmora::IsFileInUse;
using velmora::IsHeldForMove;
using velmora::IsLockedForMove;
using velmora::kOpenWritersReadingLifeMs;
using velmora::kStillWritingMs;
using velmora::test::BecomesTrue;
using velmora::test::ChildHold;
using velmora::test::ChildReader;
using velmora::test::ChildWriter;
using velmora::test::DateFile;
using velmora::test::DroppedCapabilities;
using velmora::test::Pattern;
using velmora::test::ReaderLock;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;
using velmora::test::WriterOpens;

namespace {
const QString kStandard = QStringLiteral("Standard");
const QString kBypass = QStringLiteral("Bypass");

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
    // The owner stands for one the file had from the start.
    velmora::test::AwaitSettledWhenOpened(path);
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

// A workstation keeps the dictation it finishes held through its renames:
// its own hold does not hold its rename up, while another workstation's hold
// (another process, or another hold in this one) or writer does, and the
// hold of another file stands for nothing. The hold follows the file to its
// new name, where everybody else still finds it held.
TEST(FileInUse, OwnHoldLeavesTheRenameToItsHolderAlone) {
    TempDrive drive;
    const QString f = drive.Path("a.wav");
    const QString other = drive.Path("b.wav");
    WriteOldFile(f);
    WriteOldFile(other);
    FileHold own(f);
    ASSERT_TRUE(own.IsHeld());
    EXPECT_TRUE(IsHeldForMove(f));
    EXPECT_FALSE(IsHeldForMove(f, own));
    EXPECT_TRUE(IsFileInUse(f, kStandard));
    // Another workstation's look at the same time.
    EXPECT_FALSE(FileHold(f).IsHeld());
    {
        FileHold elsewhere(other);
        ASSERT_TRUE(elsewhere.IsHeld());
        EXPECT_TRUE(IsHeldForMove(other, own));
    }
    EXPECT_FALSE(IsHeldForMove(other, own));
    own.Release();
    {
        ChildHold child(f);
        ASSERT_TRUE(child.IsHeld());
        FileHold notGranted;
        EXPECT_FALSE(notGranted.Take(f));
        EXPECT_TRUE(IsHeldForMove(f, notGranted));
    }
    ASSERT_TRUE(own.Take(f));
    {
        // A reader holding a lock of its own (a preview's keep elsewhere).
        ChildReader reader(f, ReaderLock::Shared);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_TRUE(IsHeldForMove(f, own));
    }
    EXPECT_FALSE(IsHeldForMove(f, own));
    const QString renamed = drive.Path("c.wav");
    ASSERT_EQ(velmora::FileOps::MoveNoReplace(f, renamed), velmora::MoveResult::Ok);
    own.Follow(renamed);
    EXPECT_EQ(own.Path(), renamed);
    EXPECT_FALSE(IsHeldForMove(renamed, own));
    EXPECT_TRUE(IsHeldForMove(renamed));
    EXPECT_TRUE(IsFileInUse(renamed, kStandard));
    EXPECT_FALSE(ChildHold(renamed).IsHeld());
    own.Release();
    EXPECT_FALSE(IsHeldForMove(renamed));
}

// A recorder keeps its file open without a lock and pauses between bursts
// (the pause as the file's time tells it). While it is open the file is
// taken by both tests, whatever its age, and free once it closes. The lock
// test alone does not see it.
// A writer opens write-only, or for reading too (a WAV writer patching its
// header): either is a writer.
TEST(FileInUse, FileOpenForWritingWithoutALockIsTakenUntilItCloses) {
    for (const LeaseRow& row : kLeaseRows)
        for (const WriterOpens opens : {WriterOpens::WriteOnly, WriterOpens::ReadWrite}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(opens == WriterOpens::ReadWrite ? "read-write" : "write-only");
            TempDrive drive;
            const QString f = drive.Path("rec.wav");
            ChildWriter writer(f, 0, opens);
            ASSERT_TRUE(writer.IsOpen());
            const auto dropped = ApplyLease(row.lease, f);
            // Open files read before this writer opened are read again.
            ASSERT_TRUE(writer.Write(Pattern(100)));
            DateFile(f, 3000);
            EXPECT_TRUE(BecomesTrue([&] { return IsFileInUse(f, kStandard); }));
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
            // Free at once, lease or none: a writer the open files knew is
            // asked again whether it still writes.
            ASSERT_TRUE(writer.Close());
            DateFile(f, 10000);
            EXPECT_FALSE(IsFileInUse(f, kStandard));
            EXPECT_FALSE(IsHeldForMove(f));
        }
}

// A recorder on another workstation writes a file on a share whose server
// stamps by a clock 5 s or 10 minutes behind ours: while it writes, the file
// is taken at every look, whether a lease answers, the open files of the
// processes must (another user's file; read just before the writer opened,
// so they do not know it), or neither can be asked of the share's clock (a
// folder this user may not write: no stamp can be made there). Once it has
// stopped writing and the file is settled by the share's clock, it is free.
TEST(FileInUse, AWriterOnAShareWhoseClockIsBehindIsTakenAtEveryLook) {
    enum class Table { NotRead, ReadJustBefore };
    const struct {
        qint64 behindMs;
        Table table;
        bool folderWritable;
    } rows[] = {
        {5000, Table::NotRead, true},
        {5000, Table::ReadJustBefore, true},
        {600 * 1000, Table::NotRead, true},
        {600 * 1000, Table::ReadJustBefore, true},
        {5000, Table::ReadJustBefore, false},
        {600 * 1000, Table::ReadJustBefore, false},
        {-30 * 1000, Table::ReadJustBefore, true},
    };
    for (const LeaseRow& lease : kLeaseRows)
        for (const auto& row : rows) {
            SCOPED_TRACE(lease.name);
            SCOPED_TRACE(testing::Message()
                         << "clock behind by " << row.behindMs << " ms, table "
                         << (row.table == Table::ReadJustBefore ? "read" : "not read")
                         << (row.folderWritable ? "" : ", folder not writable"));
            TempDrive drive;
            const QString share = drive.Path("share");
            const QString f = share + "/rec.wav";
            const QString other = drive.Path("elsewhere/other.wav");
            WriteOldFile(f, Pattern(100));
            WriteOldFile(other, Pattern(100));
            velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(share));
            velmora::test::SetStatFault(velmora::test::StampsBehind(share, row.behindMs));
            if (row.table == Table::ReadJustBefore) {
                EXPECT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
                velmora::test::AwaitSettledWhenOpened(other);
                DroppedCapabilities noLease({CAP_LEASE});
                EXPECT_FALSE(IsFileInUse(other, kStandard));
            }
            const auto dropped = ApplyLease(lease.lease, f);
            // No file can be made in a folder this user may not write.
            velmora::test::SetOpenFault([&](const QString& path, int flags) {
                return !row.folderWritable && (flags & O_CREAT) && path.startsWith(share + "/")
                           ? EACCES
                           : 0;
            });
            {
                ChildWriter writer(f, 0);
                ASSERT_TRUE(writer.IsOpen());
                QElapsedTimer writing;
                writing.start();
                int looks = 0;
                while (writing.elapsed() < kOpenWritersReadingLifeMs) {
                    ASSERT_TRUE(writer.Write(Pattern(4000)));
                    EXPECT_TRUE(IsFileInUse(f, kStandard)) << "look " << looks;
                    EXPECT_TRUE(IsHeldForMove(f)) << "look " << looks;
                    ++looks;
                    QThread::msleep(150);
                }
            }
            // Free once settled by the share's clock, which is read a little
            // behind (a file counts as new a little longer, never less), or
            // by two looks 2 s apart that saw it unchanged.
            if (!row.folderWritable) {
                EXPECT_TRUE(IsFileInUse(f, kStandard));
            }
            EXPECT_TRUE(BecomesTrue([&] { return !IsFileInUse(f, kStandard); }));
            EXPECT_FALSE(IsHeldForMove(f));
            velmora::test::SetOpenFault(nullptr);
            velmora::test::SetStatFault(nullptr);
            velmora::test::SetFileSystemTypeFault(nullptr);
        }
}

// A recorder, a copy tool or a sync tool that keeps the recording's own
// time sets the file's stamps itself after each burst: 5 s or 10 minutes
// behind, or 10 minutes ahead. Whatever it sets, the file is taken at every
// look while it writes, also where neither a lease nor the open files can
// tell (another user's file; the open files read just before the writer
// opened): the change time, set at every write and every stamp change and
// by no writer, says it changed just now. Once it has closed and the change
// time is as old as the rule asks, it is free.
TEST(FileInUse, AWriterThatSetsItsOwnStampsIsTakenAtEveryLook) {
    for (const LeaseRow& lease : kLeaseRows)
        for (const qint64 aheadMs : {-5000LL, -600 * 1000LL, 600 * 1000LL}) {
            SCOPED_TRACE(lease.name);
            SCOPED_TRACE(testing::Message() << "stamps set " << aheadMs << " ms ahead");
            TempDrive drive;
            const QString f = drive.Path("rec.wav");
            const QString other = drive.Path("elsewhere/other.wav");
            WriteOldFile(other, Pattern(100));
            EXPECT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
            std::optional<DroppedCapabilities> noLease;
            if (lease.lease == Lease::Refused) {
                // Another user's file from the start, which the writer opens.
                QFile made(f);
                ASSERT_TRUE(made.open(QIODevice::WriteOnly));
                made.close();
                EXPECT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
                noLease.emplace(std::initializer_list<int>{CAP_LEASE});
            }
            {
                DroppedCapabilities readsTheOpenFiles({CAP_LEASE});
                IsFileInUse(other, kStandard); // the open files read now
            }
            {
                ChildWriter writer(f, aheadMs);
                ASSERT_TRUE(writer.IsOpen());
                QElapsedTimer writing;
                writing.start();
                for (int look = 0; writing.elapsed() < 2 * velmora::kStillWritingMs; ++look) {
                    ASSERT_TRUE(writer.Write(Pattern(4000)));
                    EXPECT_TRUE(IsFileInUse(f, kStandard)) << "look " << look;
                    EXPECT_TRUE(IsHeldForMove(f)) << "look " << look;
                    QThread::msleep(150);
                }
                ASSERT_TRUE(writer.Close());
            }
            QThread::msleep(velmora::kStillWritingMs);
            EXPECT_FALSE(IsFileInUse(f, kStandard));
            EXPECT_FALSE(IsHeldForMove(f));
        }
}

// A rename, move or copy of the program's own sets the file's change time,
// but writes nothing into it: the file keeps the age it had, so the list
// built right after a Save or a move lists it. A change by anyone after the
// program's (a write, stamps set back) shows in the change time and holds
// the file again.
TEST(FileInUse, TheProgramsOwnMovesDoNotHoldAFileAChangeAfterThemDoes) {
    using velmora::FileOps;
    using velmora::MoveResult;
    const struct {
        const char* what;
        std::function<bool(const QString& from, const QString& to)> move;
    } moves[] = {
        {"renamed",
         [](const QString& from, const QString& to) {
             return FileOps::MoveNoReplace(from, to) == MoveResult::Ok;
         }},
        {"renamed twice",
         [](const QString& from, const QString& to) {
             return FileOps::MoveNoReplace(from, from + ".mid") == MoveResult::Ok &&
                    FileOps::MoveNoReplace(from + ".mid", to) == MoveResult::Ok;
         }},
        {"moved across file systems",
         [](const QString& from, const QString& to) {
             int calls = 0;
             velmora::test::SetRenameFault(
                 [&](const QString&, const QString&) { return ++calls == 1 ? EXDEV : 0; });
             const bool moved = FileOps::MoveNoReplace(from, to) == MoveResult::Ok;
             velmora::test::SetRenameFault(nullptr);
             return moved && calls == 2;
         }},
        {"copied with its time",
         [](const QString& from, const QString& to) {
             return FileOps::CopyNoReplace(from, to, velmora::CopyTime::Source) == MoveResult::Ok;
         }},
        {"copied",
         [](const QString& from, const QString& to) {
             return FileOps::CopyKeepingBoth(from, to).result == MoveResult::Ok;
         }},
    };
    enum class After { Nothing, Written, StampsSetBack };
    const struct {
        After after;
        bool taken;
    } afters[] = {{After::Nothing, false}, {After::Written, true}, {After::StampsSetBack, true}};
    // Every file settled first, with one wait.
    TempDrive drive;
    std::vector<QString> sources;
    for (size_t m = 0; m < std::size(moves); ++m)
        for (size_t a = 0; a < std::size(afters); ++a) {
            sources.push_back(drive.Path(QStringLiteral("from/%1-%2.wav").arg(m).arg(a)));
            WriteOldFile(sources.back(), Pattern(1000));
        }
    QDir().mkpath(drive.Path("to"));
    QThread::msleep(velmora::kStillWritingMs);
    size_t next = 0;
    for (const auto& move : moves)
        for (const auto& after : afters) {
            SCOPED_TRACE(move.what);
            SCOPED_TRACE(int(after.after));
            const QString from = sources[next++];
            const QString to = drive.Path("to/") + QFileInfo(from).fileName();
            ASSERT_TRUE(move.move(from, to));
            if (after.after == After::Written) {
                QFile outside(to);
                ASSERT_TRUE(outside.open(QIODevice::Append));
                outside.write("x");
            } else if (after.after == After::StampsSetBack) {
                // Set as another program sets them (not the tests' dating,
                // which waits for the age rule at the next look).
                const struct timespec back[2] = {{1000000000, 0}, {1000000000, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), back, 0), 0);
            }
            EXPECT_EQ(IsFileInUse(to, kStandard), after.taken);
            EXPECT_EQ(IsHeldForMove(to), after.taken);
        }
}

// A share that lets files be made but not removed: the clock's dot-temp
// made there stays, and no other is made in that folder, however long the
// program runs; the folder's clock is then taken from two looks 2 s apart,
// as where none can be made.
TEST(FileInUse, AShareThatRefusesDeletesGetsNoSecondClockTemp) {
    TempDrive drive;
    const QString share = drive.Path("share");
    const QString f = share + "/settled.wav";
    WriteOldFile(f, Pattern(100));
    QThread::msleep(velmora::kStillWritingMs);
    velmora::test::SetFileSystemTypeFault(velmora::test::OnAShare(share));
    velmora::test::SetDeleteFault([&](const QString& path) {
        return path.startsWith(share + "/.velmora-clock.vtmp-") ? EPERM : 0;
    });
    const auto clockTemps = [&] {
        return QDir(share).entryList({".velmora-clock.vtmp-*"}, QDir::Files | QDir::Hidden).size();
    };
    const long probes = velmora::FileSystemClockProbes();
    EXPECT_TRUE(IsFileInUse(f, kStandard)); // the first of two looks
    EXPECT_EQ(clockTemps(), 1);
    QThread::msleep(velmora::kStillWritingMs);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
    // The folder's clock is asked again after its life: no temp is made.
    QThread::msleep(velmora::kShareClockLifeMs);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsHeldForMove(f));
    EXPECT_EQ(clockTemps(), 1);
    EXPECT_EQ(velmora::FileSystemClockProbes(), probes + 1);
    velmora::test::SetDeleteFault(nullptr);
    velmora::test::SetFileSystemTypeFault(nullptr);
}

// A file on a share costs a round trip for every open: the in-use test of
// a settled file nobody holds opens it once, whether a lease answers or the
// open files of the processes must (another user's file).
TEST(FileInUse, ASettledFileIsOpenedOnce) {
    for (const LeaseRow& row : kLeaseRows) {
        SCOPED_TRACE(row.name);
        TempDrive drive;
        const QString f = drive.Path("settled.wav");
        WriteOldFile(f, Pattern(100));
        const auto dropped = ApplyLease(row.lease, f);
        int opens = 0;
        velmora::test::SetOpenFault([&](const QString& path, int) {
            opens += path == f;
            return 0;
        });
        EXPECT_FALSE(IsFileInUse(f, kStandard));
        velmora::test::SetOpenFault(nullptr);
        EXPECT_EQ(opens, 1);
    }
}

// A player or a virus scanner only reads: nothing it holds changes, and a
// move leaves its open copy whole, so it does not hold the file up. A reader
// that takes a shared lock (a workstation holding a file it may only read)
// holds it, though it never writes.
TEST(FileInUse, AReaderAloneLeavesTheFileFree) {
    const struct {
        ReaderLock lock;
        bool held;
    } readers[] = {{ReaderLock::None, false}, {ReaderLock::Shared, true}};
    for (const LeaseRow& row : kLeaseRows) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(reader.held ? "a shared lock" : "no lock");
            TempDrive drive;
            const QString f = drive.Path("play.wav");
            WriteOldFile(f, Pattern(20000));
            ChildReader child(f, reader.lock);
            ASSERT_TRUE(child.IsOpen());
            const auto dropped = ApplyLease(row.lease, f);
            EXPECT_EQ(IsFileInUse(f, kStandard), reader.held);
            EXPECT_EQ(IsHeldForMove(f), reader.held);
            EXPECT_EQ(IsLockedForMove(f), reader.held);
        }
    }
}

// Another workstation on this computer looking at a dictation holds a lease
// on it for a moment; the look of this one breaks it, and a holder that lets
// go leaves the file free. One that keeps its lease holds the file up for a
// move. (The in-use test's own open waits for the holder, as the system
// makes every blocking open wait.)
TEST(FileInUse, ALeaseOfAnotherLookHoldsTheFileOnlyWhileItIsKept) {
    const struct {
        const char* name;
        std::function<bool(const QString&)> question;
        bool keeps;
    } rows[] = {{"in use, a holder that lets go",
                 [](const QString& f) { return IsFileInUse(f, kStandard); }, false},
                {"held for a move, a holder that lets go",
                 [](const QString& f) { return IsHeldForMove(f); }, false},
                {"held for a move, a holder that keeps it",
                 [](const QString& f) { return IsHeldForMove(f); }, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDrive drive;
        const QString f = drive.Path("looked.wav");
        WriteOldFile(f, Pattern(20000));
        QProcess child;
        child.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import fcntl, os, signal, sys\n"
                                    "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                                    "signal.signal(signal.SIGIO, signal.SIG_IGN if sys.argv[2] == "
                                    "'keep' else (lambda *a: fcntl.fcntl(fd, fcntl.F_SETLEASE, "
                                    "fcntl.F_UNLCK)))\n"
                                    "fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)\n"
                                    "print('leased', flush=True)\n"
                                    "sys.stdin.read()\n"),
                     f, row.keeps ? QStringLiteral("keep") : QStringLiteral("go")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(10000));
        ASSERT_EQ(child.readLine().trimmed(), "leased");
        EXPECT_EQ(row.question(f), row.keeps);
        child.closeWriteChannel();
        EXPECT_TRUE(child.waitForFinished(10000));
    }
}

// A recorder that closes what it recorded and opens it again to play it
// back, on the same descriptor number: a writer the open files knew is
// asked again, and now only reads.
TEST(FileInUse, ARecorderPlayingBackWhatItRecordedLeavesTheFileFree) {
    for (const LeaseRow& row : kLeaseRows) {
        SCOPED_TRACE(row.name);
        TempDrive drive;
        const QString f = drive.Path("rec.wav");
        WriteOldFile(f, Pattern(100));
        QProcess recorder;
        recorder.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import os, sys\n"
                                       "fd = os.open(sys.argv[1], os.O_WRONLY | os.O_APPEND)\n"
                                       "print('writing', flush=True)\n"
                                       "sys.stdin.readline()\n"
                                       "os.close(fd)\n"
                                       "again = os.open(sys.argv[1], os.O_RDONLY)\n"
                                       "print('reading' if again == fd else 'moved', flush=True)\n"
                                       "sys.stdin.read()\n"),
                        f});
        // The recorder's next line of news.
        auto said = [&recorder] {
            while (!recorder.canReadLine() && recorder.waitForReadyRead(10000)) {
            }
            return recorder.readLine().trimmed();
        };
        ASSERT_EQ(said(), "writing");
        const auto dropped = ApplyLease(row.lease, f);
        EXPECT_TRUE(BecomesTrue([&] { return IsFileInUse(f, kStandard); }));
        recorder.write("\n");
        ASSERT_EQ(said(), "reading");
        EXPECT_FALSE(IsFileInUse(f, kStandard));
        EXPECT_FALSE(IsHeldForMove(f));
        recorder.closeWriteChannel();
        EXPECT_TRUE(recorder.waitForFinished(10000));
    }
}

// A sandboxed program (its own mount namespace, as Flatpak gives it) that
// writes the file sees it through mounts of other numbers: their devices
// are read from its own mount table.
TEST(FileInUse, AWriterInAnotherMountNamespaceIsSeen) {
    for (const LeaseRow& row : kLeaseRows) {
        SCOPED_TRACE(row.name);
        TempDrive drive;
        const QString f = drive.Path("sandboxed.wav");
        WriteOldFile(f, Pattern(100));
        QProcess writer;
        writer.start(QStringLiteral("/usr/bin/unshare"),
                     {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                      QStringLiteral("private"), QStringLiteral("/usr/bin/python3"),
                      QStringLiteral("-c"),
                      QStringLiteral("import sys\n"
                                     "f = open(sys.argv[1], 'ab')\n"
                                     "print('open', flush=True)\n"
                                     "sys.stdin.read()\n"),
                      f});
        ASSERT_TRUE(writer.waitForStarted(10000));
        if (!writer.waitForReadyRead(10000) || writer.readLine().trimmed() != "open")
            GTEST_SKIP() << "no mount namespace of its own here";
        const auto dropped = ApplyLease(row.lease, f);
        EXPECT_TRUE(BecomesTrue([&] { return IsFileInUse(f, kStandard); }));
        EXPECT_TRUE(IsHeldForMove(f));
        writer.closeWriteChannel();
        EXPECT_TRUE(writer.waitForFinished(10000));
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
            // This program's own writer sends the test to the open files,
            // read at most once a second: a writer that opened since they
            // were read and has written nothing is seen at the next reading.
            EXPECT_TRUE(BecomesTrue([&] { return IsFileInUse(f, kStandard); }));
            EXPECT_TRUE(IsHeldForMove(f));
        }
    }
}

// The age is measured to the nanosecond against the bound (2 s): a file
// changed at x.95 s and looked at early in second x+2 is about 1.2 s old,
// still being written; so is one half a second short of the bound; one half
// a second past it is settled. The change time is the kernel's, so the
// changes are made at those moments. A row counts only when the look ended
// a tenth of a second short of the bound (a slow machine tries again).
TEST(FileInUse, TheAgeRuleNearItsBound) {
    TempDrive drive;
    const QString f = drive.Path("age.wav");
    constexpr qint64 kBoundNs = velmora::kStillWritingMs * 1000000LL;
    constexpr qint64 kHalfSecondNs = 500000000;
    constexpr qint64 kSecondNs = 1000000000;
    auto nowNs = [] {
        struct timespec ts;
        ::clock_gettime(CLOCK_REALTIME, &ts);
        return qint64(ts.tv_sec) * kSecondNs + ts.tv_nsec;
    };
    // A byte written, as another program would: returns when.
    auto change = [&] {
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::Append));
        file.write("x");
        file.close();
        struct stat st;
        EXPECT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
        return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    };
    auto sleepUntil = [&](qint64 ns) {
        const qint64 rest = ns - nowNs();
        if (rest > 0) QThread::usleep(quint64(rest / 1000));
    };
    const std::function<bool(const QString&)> tests[] = {
        [](const QString& p) { return IsFileInUse(p, kStandard); },
        [](const QString& p) { return IsHeldForMove(p); }};
    for (const auto& taken : tests) {
        // x.95 s, looked at early in the second the bound's whole seconds later.
        bool tried = false;
        for (int attempt = 0; attempt < 10 && !tried; ++attempt) {
            sleepUntil((nowNs() / 1000000000 + 1) * 1000000000 - 50000000);
            const qint64 changed = change();
            if (changed % 1000000000 < 900000000) continue;
            sleepUntil(changed / 1000000000 * 1000000000 + kBoundNs + 50000000);
            const bool result = taken(f);
            if (nowNs() - changed >= kBoundNs - 100000000) continue;
            tried = true;
            EXPECT_TRUE(result) << "changed at x.95 s, looked at in x+2";
        }
        EXPECT_TRUE(tried);
        tried = false;
        for (int attempt = 0; attempt < 10 && !tried; ++attempt) {
            const qint64 changed = change();
            sleepUntil(changed + kBoundNs - kHalfSecondNs);
            const bool result = taken(f);
            if (nowNs() - changed >= kBoundNs - 100000000) continue;
            tried = true;
            EXPECT_TRUE(result) << "0.5 s short of the bound";
        }
        EXPECT_TRUE(tried);
        sleepUntil(change() + kBoundNs + kHalfSecondNs);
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

// Who holds a file open for writing, without a lock.
enum class Writer { Nobody, AnotherProcess, ThisProgram };

// A file held open for writing on a share whose server stopped answering:
// a status read or an open of it would wait for ever. The in-use test of a
// file elsewhere tells the writers from /proc alone and never asks that
// share, whether a lease answers or the open files of every process must.
// (Rows of the table read come first: it is read at most once a second.)
TEST(FileInUse, AShareThatStoppedAnsweringIsNeverAsked) {
    const struct {
        Lease lease;
        Writer dead;   // writes the file on the share that stopped answering
        Writer tested; // writes the file tested
        bool taken;
        const char* name;
    } rows[] = {
        {Lease::Refused, Writer::AnotherProcess, Writer::AnotherProcess, true,
         "no lease, another process writes it"},
        {Lease::Refused, Writer::AnotherProcess, Writer::Nobody, false,
         "no lease, nobody writes it"},
        {Lease::Taken, Writer::ThisProgram, Writer::ThisProgram, false, "this program writes both"},
        {Lease::Taken, Writer::ThisProgram, Writer::AnotherProcess, true,
         "a lease refused for another process's writer"},
    };
    // Every row's files stay, so that none takes an inode number another
    // row's table knew.
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        folders.push_back(std::make_unique<QTemporaryDir>());
        const QString f = folders.back()->filePath("a.wav");
        const QString dead = folders.back()->filePath("share/held.wav");
        WriteOldFile(f, Pattern(100));
        WriteOldFile(dead, Pattern(100));
        std::optional<ChildWriter> deadWriter;
        QFile deadOwn(dead);
        if (row.dead == Writer::AnotherProcess) {
            deadWriter.emplace(dead, 0);
            ASSERT_TRUE(deadWriter->IsOpen());
        } else {
            ASSERT_TRUE(deadOwn.open(QIODevice::WriteOnly | QIODevice::Append));
        }
        std::optional<ChildWriter> testedWriter;
        QFile testedOwn(f);
        if (row.tested == Writer::AnotherProcess) {
            testedWriter.emplace(f, 0);
            ASSERT_TRUE(testedWriter->IsOpen());
        } else if (row.tested == Writer::ThisProgram) {
            ASSERT_TRUE(testedOwn.open(QIODevice::WriteOnly | QIODevice::Append));
        }
        DateFile(f, 10000);
        const auto dropped = ApplyLease(row.lease, f);
        int asked = 0;
        velmora::test::SetFileSystemFault(
            [&, share = QFileInfo(dead).path() + '/'](const QString& path) {
                if (!path.startsWith(share)) return 0;
                ++asked;
                return EIO;
            });
        EXPECT_EQ(IsFileInUse(f, kStandard), row.taken);
        EXPECT_EQ(IsHeldForMove(f), row.taken);
        velmora::test::SetFileSystemFault(nullptr);
        EXPECT_EQ(asked, 0);
    }
}

// The ignored signals of a process, as the SigIgn line of its status shows
// them (bit n-1 for signal n).
unsigned long long IgnoredSignals(const QByteArray& status) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("SigIgn:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return ~0ull;
}

// This test program's own, before any test ran.
const unsigned long long kIgnoredAtStart = IgnoredSignals([] {
    QFile status(QStringLiteral("/proc/self/status"));
    return status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
}());

// The signal a lease's break sends is taken, not ignored: a program started
// after the leases starts with the signal dispositions it had before them,
// as it would without this program (an ignored signal stays ignored across
// a start, a handled one does not).
TEST(FileInUse, AProgramStartedAfterALeaseHasItsOwnSignalDispositions) {
    class ProgramShell : public velmora::Shell {
      public:
        bool OpenUrl(const QUrl&, OpenFailed) override { return false; }
        bool OpenPath(const QString&, OpenFailed) override { return false; }
    } shell;
    TempDrive drive;
    // The started program's ignored signals, as /proc shows them.
    auto ignoredInStarted = [&](const QString& name) {
        const QString out = drive.Path(name);
        EXPECT_TRUE(shell.StartProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("cat /proc/self/status > \"$0.part\" && mv \"$0.part\" \"$0\""), out}));
        EXPECT_TRUE(BecomesTrue([&] { return QFile::exists(out); }));
        return IgnoredSignals(velmora::test::ReadAll(out));
    };
    const unsigned long long before = ignoredInStarted(QStringLiteral("before.txt"));
    ASSERT_NE(before, ~0ull);
    const QString f = drive.Path("a.wav");
    WriteOldFile(f);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsHeldForMove(f));
    const unsigned long long after = ignoredInStarted(QStringLiteral("after.txt"));
    EXPECT_EQ(after, before);
    // Also where an earlier test of this program asked for a lease first.
    const unsigned long long sigio = 1ull << (SIGIO - 1);
    EXPECT_EQ(after & sigio, kIgnoredAtStart & sigio);
}
