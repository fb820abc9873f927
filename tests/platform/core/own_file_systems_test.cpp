// Whether a folder lies on this computer's own file systems, as the mount
// table tells it, followed link by link without a call into a share: the
// folders the program asks no bound of.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

#include <unistd.h>

#include "platform/core/own_file_systems.h"
#include "support/fault_injection.h"
#include "testfs/test_fs_mount.h"

namespace velmora::test {
namespace {

// The mount table with `points` added as mounts of an sshfs share, each
// written as the table writes it (a blank as "\040").
ProcTextFault SharesMountedAt(const QStringList& points) {
    return [points](const QString& path, QByteArray& text) {
        if (!path.endsWith(QLatin1String("/mountinfo"))) return false;
        int id = 880000;
        for (const QString& point : points)
            text += QByteArray::number(id++) + " 1 0:888 / " +
                    QFile::encodeName(point).replace(" ", "\\040") +
                    " rw,relatime shared:888 - fuse.sshfs office@server:/ rw\n";
        return true;
    };
}

TEST(OwnFileSystemsTest, AFolderIsItsDisksOnlyWhereEveryPartOfItsWayIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString t = dir.path();
    ASSERT_TRUE(QDir().mkpath(t + "/Local/Sub"));
    ASSERT_TRUE(QDir().mkpath(t + "/Share/Folder"));
    ASSERT_TRUE(QDir().mkpath(t + "/Office Share/Folder"));
    ASSERT_TRUE(QFile::link(t + "/Local", t + "/LinkToLocal"));
    ASSERT_TRUE(QFile::link(t + "/Share/Folder", t + "/LinkToShare"));
    ASSERT_EQ(::symlink("Share/Folder", QFile::encodeName(t + "/RelativeLinkToShare")), 0);
    ASSERT_EQ(::symlink("../Local", QFile::encodeName(t + "/Share/BackHome")), 0);
    ASSERT_EQ(::symlink("Loop2", QFile::encodeName(t + "/Loop1")), 0);
    ASSERT_EQ(::symlink("Loop1", QFile::encodeName(t + "/Loop2")), 0);
    SetProcTextFault(SharesMountedAt({t + "/Share", t + "/Office Share"}));
    // Nothing in a share is asked: a status read there fails the test.
    std::mutex mutex;
    QStringList asked;
    const QStringList shares{t + "/Share", t + "/Office Share"};
    SetFileSystemFault([&](const QString& path) {
        for (const QString& share : shares)
            if (path == share || path.startsWith(share + '/')) {
                const std::lock_guard<std::mutex> guard(mutex);
                asked << path;
            }
        return 0;
    });
    const struct {
        QString path;
        bool own;
    } rows[] = {
        {t + "/Local", true},
        {t + "/Local/Sub/", true},
        {t + "/Local/Missing/Deeper", true},
        {t + "/LinkToLocal/Sub", true},
        {t + "/Local/../Local/./Sub", true},
        {QStringLiteral("Local/Sub"), false}, // no path of its own
        {t + "/Share", false},
        {t + "/Share/Folder/Deeper", false},
        {t + "/Office Share/Folder", false},
        {t + "/LinkToShare", false},
        {t + "/RelativeLinkToShare/Deeper", false},
        {t + "/Loop1", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(OnThisComputersOwnFileSystems(row.path), row.own);
    }
    SetProcTextFault(nullptr);
    SetFileSystemFault(nullptr);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(" | ").toStdString();
}

// A real FUSE mount (as every share of libfuse's) is no folder of this
// computer's own, nor anything in it or reached through a link into it.
TEST(OwnFileSystemsTest, AFuseMountIsNoneOfTheComputersOwn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestFsMount fs(dir.filePath("fs"));
    if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
    ASSERT_TRUE(QDir().mkpath(fs.backing() + "/InQueue"));
    ASSERT_TRUE(QFile::link(fs.mountPoint() + "/InQueue", dir.filePath("Link")));
    EXPECT_TRUE(OnThisComputersOwnFileSystems(fs.backing() + "/InQueue"));
    EXPECT_FALSE(OnThisComputersOwnFileSystems(fs.mountPoint()));
    EXPECT_FALSE(OnThisComputersOwnFileSystems(fs.mountPoint() + "/InQueue"));
    EXPECT_FALSE(OnThisComputersOwnFileSystems(dir.filePath("Link")));
}

} // namespace
} // namespace velmora::test
