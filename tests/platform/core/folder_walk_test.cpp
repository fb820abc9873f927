#include "platform/core/folder_walk.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

#include "support/temp_drive.h"

using velmora::FolderWalk;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

// The names a walk meets, with a step run after each.
QStringList Walk(FolderWalk& walk, const std::function<void(const QString&)>& after = {}) {
    QStringList met;
    QString name;
    while (walk.Next(name) && !name.isEmpty()) {
        met << name;
        if (after) after(name);
    }
    return met;
}

} // namespace

// Each file once, in the listing's order; a file that arrives meanwhile is
// met too, wherever it sorts; one gone before its turn, or marked as made
// by the walk, is not.
TEST(FolderWalkTest, MeetsEveryFilePresentWhenItsTurnComesOnce) {
    TempDrive drive;
    const QString dir = drive.Path("queue");
    for (const char* n : {"b.dss", "d.dss", "f.dss", "notes.txt"})
        WriteOldFile(dir + "/" + n);
    QDir().mkpath(dir + "/sub.dss");
    {
        FolderWalk walk(dir, QStringLiteral("*.dss"));
        EXPECT_EQ(Walk(walk), (QStringList{"b.dss", "d.dss", "f.dss"}));
    }
    {
        FolderWalk walk(dir + "/", QStringLiteral("*.dss"));
        const QStringList met = Walk(walk, [&](const QString& name) {
            if (name != "b.dss") return;
            WriteOldFile(dir + "/a.dss");  // sorts before the walk's place
            WriteOldFile(dir + "/e.dss");  // after it
            QFile::remove(dir + "/d.dss"); // taken by another workstation
            WriteOldFile(dir + "/b.wav");
            walk.Met("f.dss");
        });
        EXPECT_EQ(met, (QStringList{"b.dss", "a.dss", "e.dss"}));
    }
}

TEST(FolderWalkTest, AFolderThatCannotBeListedEndsTheWalk) {
    TempDrive drive;
    QString name = "x";
    FolderWalk missing(drive.Path("missing"), QStringLiteral("*.*"));
    EXPECT_FALSE(missing.Next(name));
    EXPECT_TRUE(name.isEmpty());
    FolderWalk unset(QString(), QStringLiteral("*.*"));
    EXPECT_FALSE(unset.Next(name));
    const QString dir = drive.Path("empty");
    QDir().mkpath(dir);
    FolderWalk empty(dir, QStringLiteral("*.*"));
    EXPECT_TRUE(empty.Next(name));
    EXPECT_TRUE(name.isEmpty());
}
