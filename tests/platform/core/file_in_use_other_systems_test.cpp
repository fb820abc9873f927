// The in-use test where the kernel or the file system tells less: no inode
// numbers in fdinfo, files of one number on two btrfs subvolumes, another
// user's file.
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
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;
using velmora::test::WriterOpens;

namespace {
const QString kStandard = QStringLiteral("Standard");
} // namespace

namespace {

// The fdinfo of a kernel before 5.14: no "ino:" line.
bool WithoutInodeLines(const QString& path, QByteArray& text) {
    if (!path.contains(QLatin1String("/fdinfo/"))) return false;
    QList<QByteArray> kept;
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith("ino:")) kept << line;
    text = kept.join('\n');
    return true;
}

// The inode number of a file.
ino_t InodeOf(const QString& path) {
    struct stat st;
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_ino;
}

// An empty file settled long ago, another user's, in a folder of its own.
QString OtherUsersFile(const QString& path) {
    WriteOldFile(path, Pattern(100));
    EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    velmora::test::AwaitSettledWhenOpened(path);
    return path;
}

enum class ReaderToo { No, Yes };

// Another user's writer of `other` open (and a reader of `f`, where asked):
// `f` is free at each of `looks` looks; once its own writer opens, it is
// held.
void ExpectHeldOnlyByItsOwnWriter(const QString& f, const QString& other,
                                  ReaderToo reader = ReaderToo::No, int looks = 1) {
    ChildWriter elsewhere(other, -60 * 1000);
    ASSERT_TRUE(elsewhere.IsOpen());
    std::optional<ChildReader> reading;
    if (reader == ReaderToo::Yes) {
        reading.emplace(f);
        ASSERT_TRUE(reading->IsOpen());
    }
    // Every reading of the open files that answers now began after they opened.
    QThread::msleep(kOpenWritersReadingLifeMs);
    for (int i = 0; i < looks; ++i) {
        EXPECT_FALSE(IsFileInUse(f, kStandard));
        EXPECT_FALSE(IsHeldForMove(f));
    }
    ChildWriter writer(f, -60 * 1000);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(BecomesTrue([&] { return IsFileInUse(f, kStandard); }));
    EXPECT_TRUE(IsHeldForMove(f));
}

} // namespace

// On a kernel whose fdinfo names no inode (before 5.14), the open files
// still tell a writer of the tested file, and only of it: a writer of
// another file of the same file system, or a reader, leaves it free.
TEST(FileInUse, WithoutInodeNumbersInFdinfoAWriterIsStillSeen) {
    TempDrive drive;
    const QString f = OtherUsersFile(drive.Path("f/rec.wav"));
    const QString beside = OtherUsersFile(drive.Path("g/beside.wav"));
    velmora::test::SetProcTextFault(WithoutInodeLines);
    DroppedCapabilities noLease({CAP_LEASE});
    { ExpectHeldOnlyByItsOwnWriter(f, beside, ReaderToo::Yes); }
    DateFile(f, 10000);
    EXPECT_FALSE(IsFileInUse(f, kStandard));
    EXPECT_FALSE(IsHeldForMove(f));
    velmora::test::SetProcTextFault(nullptr);
}

// Two files of one inode number in two btrfs subvolumes of one mount: the
// mount's device is the same for both, the files' own devices differ. A
// writer of the one does not hold up the other; a writer of the tested file
// does. Injected here (the file tested reports a device of its own, and the
// other writer's fdinfo its inode number), as two subvolumes would give it.
TEST(FileInUse, AWriterOfAnotherSubvolumesFileOfTheSameNumberLeavesTheFileFree) {
    TempDrive drive;
    const QString f = OtherUsersFile(drive.Path("a/x.wav"));
    const QString y = OtherUsersFile(drive.Path("b/y.wav"));
    const QByteArray fIno = QByteArray::number(quint64(InodeOf(f)));
    const QByteArray yIno = QByteArray::number(quint64(InodeOf(y)));
    velmora::test::SetStatFault([&](const QString& path, struct stat& st) {
        if (QDir::cleanPath(path) == f) st.st_dev = makedev(0, 4093);
    });
    velmora::test::SetProcTextFault([&](const QString& path, QByteArray& text) {
        if (!path.contains(QLatin1String("/fdinfo/")) || !text.contains("\nino:\t" + yIno + "\n"))
            return false;
        text.replace("\nino:\t" + yIno + "\n", "\nino:\t" + fIno + "\n");
        return true;
    });
    DroppedCapabilities noLease({CAP_LEASE});
    { ExpectHeldOnlyByItsOwnWriter(f, y); }
    velmora::test::SetProcTextFault(nullptr);
    velmora::test::SetStatFault(nullptr);
}

// The same on a real btrfs image with two subvolumes, where this machine can
// make and mount one (mkfs.btrfs, a loop device, root).
TEST(FileInUse, TwoBtrfsSubvolumesFilesOfOneNumberAreToldApart) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable("mkfs.btrfs").isEmpty())
        GTEST_SKIP() << "no mkfs.btrfs, or not root";
    QTemporaryDir dir;
    const QString image = dir.filePath("btrfs.img");
    const QString mnt = dir.filePath("mnt");
    QDir().mkpath(mnt);
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    {
        QFile img(image);
        ASSERT_TRUE(img.open(QIODevice::WriteOnly));
        ASSERT_TRUE(img.resize(256ll << 20));
    }
    if (!run("mkfs.btrfs", {"-q", "-f", image}) || !run("mount", {"-o", "loop", image, mnt}))
        GTEST_SKIP() << "no btrfs loop mount here";
    const QString a = mnt + "/a", b = mnt + "/b";
    ASSERT_TRUE(run("btrfs", {"subvolume", "create", a}));
    ASSERT_TRUE(run("btrfs", {"subvolume", "create", b}));
    const QString f = OtherUsersFile(a + "/x.wav");
    const QString y = OtherUsersFile(b + "/y.wav");
    struct stat sf, sy;
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &sf), 0);
    ASSERT_EQ(::stat(QFile::encodeName(y).constData(), &sy), 0);
    EXPECT_EQ(sf.st_ino, sy.st_ino);
    EXPECT_NE(sf.st_dev, sy.st_dev);
    {
        DroppedCapabilities noLease({CAP_LEASE});
        ExpectHeldOnlyByItsOwnWriter(f, y, ReaderToo::No, 3);
    }
    EXPECT_TRUE(run("umount", {mnt}) || run("umount", {"-l", mnt}));
}
