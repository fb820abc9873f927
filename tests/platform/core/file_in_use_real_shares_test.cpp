// The age rule on the shares offices mount, each run for real on this
// machine: sshfs (SFTP carries no change time: the modification time stands
// in), bindfs (a libfuse passthrough, which ignores a modification time given
// without the access time) and SMB through smbnetfs. Where the share's change
// time follows writes it is proven and trusted; elsewhere a finished file is
// settled by its second look, one wait of the rule's time after its first,
// and a writer on the server or through the mount is never let go.
#include "platform/core/file_in_use.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_in_use_children.h"
#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "support/fault_injection.h"
#include "support/real_share.h"
#include "support/temp_drive.h"

using velmora::IsFileInUse;
using velmora::IsHeldForMove;
using velmora::kStillWritingMs;
using velmora::LookIfFileInUse;
using velmora::SecondLooks;
using velmora::test::Pattern;
using velmora::test::RealShare;
using velmora::test::TempDrive;

namespace {

const QString kStandard = QStringLiteral("Standard");

// Appends a burst without O_APPEND, which SMB through smbnetfs refuses.
bool Burst(const QString& path, qint64 size) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const QByteArray data = Pattern(size);
    const bool whole = ::lseek(fd, 0, SEEK_END) >= 0 &&
                       ::write(fd, data.constData(), size_t(data.size())) == data.size();
    return ::close(fd) == 0 && whole;
}

class RealShares : public ::testing::TestWithParam<RealShare::Kind> {
  protected:
    void SetUp() override {
        velmora::ForgetFileSystemClocks();
        share = std::make_unique<RealShare>(GetParam(), drive.Path(QStringLiteral("share")));
        ASSERT_TRUE(share->mounted()) << share->reason().toStdString();
    }
    TempDrive drive;
    std::unique_ptr<RealShare> share;
};

std::string ShareName(const ::testing::TestParamInfo<RealShare::Kind>& info) {
    return RealShare::Name(info.param);
}

// Only bindfs keeps a change time of its own that follows writes: its clock
// is proven once the probe is given both its times. sshfs and SMB through
// smbnetfs report the modification time as the change time.
TEST_P(RealShares, TheChangeTimeIsTrustedOnlyWhereItFollowsWrites) {
    const QString f = share->path() + QStringLiteral("/rec.wav");
    ASSERT_TRUE(Burst(f, 4000));
    EXPECT_EQ(velmora::ChangeTimeFollowsWrites(f), GetParam() == RealShare::Kind::Bindfs);
    // No dot-temp of the probe is left on the share.
    EXPECT_EQ(QDir(share->backing()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("rec.wav")});
}

// The clock's stamp is removed right after its close, which a share's
// client may let go of only later (smbnetfs answers "busy" to a removal
// meanwhile): however many are made, none stays on the share.
TEST_P(RealShares, TheClocksStampsNeverStayOnTheShare) {
    const QString f = share->path() + QStringLiteral("/rec.wav");
    ASSERT_TRUE(Burst(f, 4000));
    const long before = velmora::FileSystemClockProbes();
    for (int read = 0; read < 24; ++read) {
        velmora::ForgetFileSystemClocks();
        velmora::ChangeTimeFollowsWrites(f);
    }
    EXPECT_EQ(velmora::FileSystemClockProbes() - before, 24);
    EXPECT_EQ(QDir(share->backing()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString(),
              "rec.wav");
}

// A file finished before the pass began: on a share whose change time is
// proven it is free at its first look, once its change is the rule's time
// old; elsewhere its first look owes it a second, which settles it after
// one wait counted from the first.
TEST_P(RealShares, AFinishedFileIsSettledByItsSecondLook) {
    const QString served = share->backing() + QStringLiteral("/rec.wav");
    ASSERT_TRUE(Burst(served, 4000));
    velmora::test::AwaitSettledNow(served);
    const QString f = share->path() + QStringLiteral("/rec.wav");
    const velmora::InUseLook first = LookIfFileInUse(f, kStandard);
    SecondLooks owed;
    if (GetParam() == RealShare::Kind::Bindfs) {
        EXPECT_FALSE(first.inUse);
        EXPECT_FALSE(owed.Note(first.secondLookAtNs));
        return;
    }
    ASSERT_TRUE(first.inUse);
    ASSERT_TRUE(owed.Note(first.secondLookAtNs));
    EXPECT_GT(owed.SecondsLeft(), 0.0);
    EXPECT_LE(owed.SecondsLeft(), kStillWritingMs / 1000.0 + 0.01);
    owed.Wait();
    EXPECT_EQ(owed.SecondsLeft(), 0.0);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsHeldForMove(f));
}

// Another machine's writer on the server, and one of this machine writing
// through the mount, both closing between bursts: every look holds the file,
// a second look after the wait too; once they stopped, the file is free.
TEST_P(RealShares, AWriterIsNeverLetGo) {
    const QString served = share->backing() + QStringLiteral("/server.wav");
    const QString through = share->path() + QStringLiteral("/through.wav");
    const QStringList looked = {share->path() + QStringLiteral("/server.wav"), through};
    QElapsedTimer writing;
    writing.start();
    for (int look = 0; writing.elapsed() < 3 * kStillWritingMs; ++look) {
        QThread::msleep(300);
        ASSERT_TRUE(Burst(served, 4000));
        ASSERT_TRUE(Burst(through, 4000));
        for (const QString& f : looked) {
            const velmora::InUseLook seen = LookIfFileInUse(f, kStandard);
            EXPECT_TRUE(seen.inUse) << f.toStdString() << " look " << look;
            EXPECT_TRUE(IsHeldForMove(f)) << f.toStdString() << " look " << look;
        }
    }
    // Taken at last, however the share stamps it.
    for (const QString& f : looked) {
        QElapsedTimer since;
        since.start();
        while (IsFileInUse(f, kStandard) && since.elapsed() < 30000)
            QThread::msleep(100);
        EXPECT_FALSE(IsFileInUse(f, kStandard)) << f.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealShares, ::testing::ValuesIn(RealShare::kAll), ShareName);

class HiddenNameShares : public RealShares {};

// A file this workstation holds, renamed by the program and let go of: a
// libfuse file system asked to remove the old name of a file still open
// keeps it under a hidden name of its own (".fuse_hidden") until the open
// file is closed, and removes that name then, which sets the change time
// once more. The rename and the names it left going are the program's own:
// the file is free at once, as on a plain folder, and is held again once
// anybody writes it.
TEST_P(HiddenNameShares, AFileTheProgramRenamedIsFreeOnceItsHiddenNameWent) {
    const QString served = share->backing() + QStringLiteral("/rec.wav");
    ASSERT_TRUE(Burst(served, 4000));
    velmora::test::AwaitSettledNow(served);
    const QString f = share->path() + QStringLiteral("/rec.wav");
    const QString renamed = share->path() + QStringLiteral("/rec saved.wav");
    ASSERT_FALSE(IsFileInUse(f, kStandard));
    velmora::FileHold hold(f);
    ASSERT_TRUE(hold.IsHeld());
    ASSERT_EQ(velmora::FileOps::MoveNoReplace(f, renamed), velmora::MoveResult::Ok);
    hold.Follow(renamed);
    hold.Release();
    const auto names = [&] {
        return QDir(share->backing()).entryList(QDir::Files | QDir::Hidden).join(", ");
    };
    // The hidden name goes as its open file's release reaches the share; the
    // mount is asked (not its cache) until it says so.
    ASSERT_TRUE(velmora::test::BecomesTrue([&] {
        struct stat st;
        return ::fstatat(AT_FDCWD, QFile::encodeName(renamed).constData(), &st,
                         AT_STATX_FORCE_SYNC) == 0 &&
               st.st_nlink == 1;
    }));
    EXPECT_EQ(names().toStdString(), "rec saved.wav");
    EXPECT_FALSE(IsFileInUse(renamed, kStandard));
    EXPECT_FALSE(IsHeldForMove(renamed));
    ASSERT_TRUE(Burst(renamed, 100));
    EXPECT_TRUE(IsFileInUse(renamed, kStandard)) << "a write after it";
}

// A share that makes an empty file only after its close has returned
// (rclone's mount without its cache): the removal of an empty stamp right
// after its close would answer, and the stamp stand again a moment later.
// No stamp of the clock stays once its readings are over, nor once a
// program killed after them has started again.
TEST(ShareThatMakesFilesLate, NoStampOfTheClockStaysAfterTheEndOrTheNextStart) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed, started again" : "ended by its exit");
        TempDrive drive;
        velmora::ForgetFileSystemClocks();
        RealShare share(RealShare::Kind::Rclone, drive.Path(QStringLiteral("share")));
        ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
        constexpr int kFolders = 6;
        for (int n = 0; n < kFolders; ++n)
            ASSERT_TRUE(QDir().mkpath(share.backing() + QStringLiteral("/F%1").arg(n)));
        QDir().mkpath(drive.Path(QStringLiteral("program")));
        const QString journal = drive.Path(QStringLiteral("program/Velmora.temps"));
        // A run that reads the share's clock in a few folders, each reading
        // a stamp of its own.
        const auto readings = [&] {
            velmora::OwnTemps::Keep(journal);
            for (int n = 0; n < kFolders; ++n)
                velmora::ChangeTimeFollowsWrites(share.path() +
                                                 QStringLiteral("/F%1/rec.wav").arg(n));
        };
        if (killed) {
            const pid_t run = ::fork();
            ASSERT_GE(run, 0);
            if (run == 0) {
                readings();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(run, &status, 0);
            // A later start: the share has long made what it was asked to
            // (the age rule's time, no less).
            QThread::msleep(kStillWritingMs);
            velmora::OwnTemps::Keep(journal);
            velmora::OwnTemps::SweepLeftovers({});
        } else {
            readings();
        }
        for (int n = 0; n < kFolders; ++n)
            EXPECT_EQ(QDir(share.backing() + QStringLiteral("/F%1").arg(n))
                          .entryList(QDir::Files | QDir::Hidden | QDir::System)
                          .join(", ")
                          .toStdString(),
                      "")
                << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HiddenNameShares,
                         ::testing::Values(RealShare::Kind::Bindfs, RealShare::Kind::Unionfs),
                         ShareName);

} // namespace

namespace {

// A file written on the server, found free through `path` once the looks the
// share allows have settled it.
void Settle(const QString& served, const QString& path) {
    velmora::test::AwaitSettledNow(served);
    SecondLooks looks;
    looks.Note(LookIfFileInUse(path, kStandard).secondLookAtNs);
    looks.Wait();
    ASSERT_FALSE(IsFileInUse(path, kStandard));
}

} // namespace

// The share, a second mount of it (another workstation's) and a finished
// dictation in it; `mine` through this workstation's mount.
class LockPassingShare : public ::testing::Test {
  protected:
    void SetUp() override {
        velmora::ForgetFileSystemClocks();
        share = std::make_unique<RealShare>(RealShare::Kind::BindfsLocks,
                                            drive.Path(QStringLiteral("share")));
        ASSERT_TRUE(share->mounted()) << share->reason().toStdString();
        other = share->AddMount();
        ASSERT_FALSE(other.isEmpty()) << share->reason().toStdString();
        ASSERT_TRUE(Burst(share->backing() + u'/' + name, 4096));
        mine = share->path() + u'/' + name;
        Settle(share->backing() + u'/' + name, mine);
    }
    TempDrive drive;
    std::unique_ptr<RealShare> share;
    QString other;
    const QString name = QStringLiteral("1234 0 A 4711 3 7 2026 9 5 7 12 0 3 X 0 P_.wav");
    QString mine;
};

// A share whose mounts pass locks to each other (bindfs forwarding them to
// the served folder, as NFS with its lock service and kernel SMB do), each
// workstation on a mount of its own. bindfs takes every record lock made
// through a mount as its own daemon's, so that any close of the file through
// that mount (the player letting it go, a question of this program) lets
// them all go: the hold lasts by its BSD lock. The holder's own renames are
// never refused for its own hold, and the hold goes with the file.
TEST_F(LockPassingShare, AHoldIsSeenFromAnotherMountAfterAnyCloseAndThroughItsRenames) {

    velmora::FileHold hold(mine);
    ASSERT_TRUE(hold.IsHeld());
    const auto takenElsewhere = [&](const QString& path) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(IsFileInUse(path, kStandard));
        EXPECT_TRUE(IsHeldForMove(path));
        EXPECT_FALSE(velmora::FileHold(path).IsHeld());
    };
    {
        SCOPED_TRACE("held");
        takenElsewhere(other + u'/' + name);
    }
    // The player's own open, and a question of this workstation, closed.
    for (int i = 0; i < 2; ++i) {
        QFile read(mine);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        read.readAll();
    }
    EXPECT_TRUE(IsFileInUse(mine, kStandard)) << "this workstation's own list";
    {
        SCOPED_TRACE("after closes through the holder's mount");
        takenElsewhere(other + u'/' + name);
    }
    EXPECT_FALSE(IsHeldForMove(mine, hold)) << "the holder's own rename";
    const QString renamed = QStringLiteral("1234 0 A 4711 3 7 2026 9 5 7 12 0 3 X 9000 P_.wav");
    ASSERT_EQ(velmora::FileOps::MoveNoReplace(mine, share->path() + u'/' + renamed),
              velmora::MoveResult::Ok);
    hold.Follow(share->path() + u'/' + renamed);
    EXPECT_FALSE(IsHeldForMove(hold.Path(), hold)) << "the holder's next rename";
    {
        SCOPED_TRACE("renamed");
        takenElsewhere(other + u'/' + renamed);
    }
    hold.Release();
    EXPECT_TRUE(velmora::FileHold(other + u'/' + renamed).IsHeld()) << "let go with the hold";
}

// Such a share hears of a lock of an open file ending only when it is let
// go of before the close: one ended by the close alone (a workstation killed
// while it held the file) stays in the daemon's own list, which answers a
// question for a lock. The next holder through that mount takes the file
// and renames it as ever, and the other mounts see its hold.
TEST_F(LockPassingShare, AHolderKilledOnTheMountLeavesTheNextHoldersRenamesFree) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "let go");
        {
            velmora::test::ChildHold before(mine);
            ASSERT_TRUE(before.IsHeld());
            if (killed) before.Kill();
        }
        velmora::FileHold hold(mine);
        ASSERT_TRUE(hold.IsHeld());
        EXPECT_FALSE(IsHeldForMove(mine, hold)) << "the holder's own rename";
        EXPECT_FALSE(velmora::FileHold(other + u'/' + name).IsHeld());
    }
}

// The holder's own renames, a link and the old name's removal on this share,
// the hold following the file: the share keeps the file's old open under a
// hidden name and removes that name only as the hold lets go of it, in the
// background, a change the age rule sees. It is no write: once that name has
// gone, the holder's next rename is not refused, at once and as long after.
TEST_F(LockPassingShare, TheHiddenNameAHoldsOldOpenLeavesIsNoWrite) {
    velmora::FileHold hold(mine);
    ASSERT_TRUE(hold.IsHeld());
    const QString stamped = share->path() + QStringLiteral("/1234 0 A 4711 3 7 2026 9 5 7 12 0 3 X "
                                                           "0 P_Tess 989 3 7 2026 9 6 0.wav");
    ASSERT_EQ(velmora::FileOps::MoveNoReplace(mine, stamped), velmora::MoveResult::Ok);
    hold.Follow(stamped);
    // The old open's hidden name gone, as the file system itself tells.
    const auto names = [&] {
        struct stat st;
        return ::fstatat(AT_FDCWD, QFile::encodeName(stamped).constData(), &st,
                         AT_STATX_FORCE_SYNC) == 0
                   ? qint64(st.st_nlink)
                   : -1;
    };
    QElapsedTimer waited;
    waited.start();
    while (names() != 1 && waited.elapsed() < 30000)
        QThread::msleep(1);
    ASSERT_EQ(names(), 1);
    EXPECT_FALSE(IsHeldForMove(stamped, hold)) << "the holder's next rename";
    QThread::msleep(velmora::kStillWritingMs);
    EXPECT_FALSE(IsHeldForMove(stamped, hold)) << "the holder's next rename, later";
    // Another workstation still finds it held.
    EXPECT_FALSE(velmora::FileHold(other + u'/' + QFileInfo(stamped).fileName()).IsHeld());
}
