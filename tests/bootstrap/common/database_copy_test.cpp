/*
 * Exercises copying the live settings database to a target path and setting aside whatever file
 * stood there before. Each test builds its own files under a TempDrive and passes a fixed time, so
 * the backup's name can be spelled out in full. CopySettingsDatabase is checked for the copy, the
 * backup and a missing source; KeepUpgradeBackup is called directly for two backups whose names
 * collide.
 */
#include "bootstrap/common/database_copy.h"

#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Appears in backup names month first: 8 March 2015, 20:14:06 gives "03 08 2015 20 14 06 ", with a
// space left before the extension.
const QDateTime kStamp(QDate(2015, 3, 8), QTime(20, 14, 6));

TEST(DatabaseCopy, GivesADatabaseEqualToTheLiveOne) {
    test::TempDrive drive;
    const QString live = drive.ProgramFolder() + "/Velmora.mdb";
    test::MakeSettingsFile(live);
    test::Sql(live, "UPDATE GeneralSettings SET Volume = '4'");
    QDir().mkpath(drive.ProgramFolder() + "/Upgrade");
    // Taken after the UPDATE, so a later difference can only come from the copying, which must
    // leave the live file as it was.
    const QByteArray before = test::Digest(live);
    ASSERT_TRUE(CopySettingsDatabase(live, drive.ProgramFolder() + "/Upgrade/Velmora.mdb",
                                     drive.ProgramFolder() + "/Temp", kStamp));
    EXPECT_EQ(test::Dump(drive.ProgramFolder() + "/Upgrade/Velmora.mdb"), test::Dump(live));
    EXPECT_EQ(test::Digest(live), before);
}

TEST(DatabaseCopy, KeepsAFileAlreadyThereAsItsBackup) {
    test::TempDrive drive;
    const QString live = drive.ProgramFolder() + "/Velmora.mdb";
    const QString target = drive.ProgramFolder() + "/Upgrade/Velmora.mdb";
    test::MakeSettingsFile(live);
    test::WriteOldFile(target, "delivered");
    ASSERT_TRUE(CopySettingsDatabase(live, target, drive.ProgramFolder() + "/Temp", kStamp));
    EXPECT_EQ(test::Dump(target), test::Dump(live));
    EXPECT_EQ(
        test::ReadAll(drive.ProgramFolder() + "/Temp/Velmora upgraded 03 08 2015 20 14 06 .mdb"),
        QByteArray("delivered"));
}

TEST(DatabaseCopy, AMissingLiveDatabaseLeavesTheTargetAlone) {
    test::TempDrive drive;
    const QString target = drive.ProgramFolder() + "/Upgrade/Velmora.mdb";
    test::WriteOldFile(target, "delivered");
    EXPECT_FALSE(CopySettingsDatabase(drive.ProgramFolder() + "/Velmora.mdb", target,
                                      drive.ProgramFolder() + "/Temp", kStamp));
    // A failed copy must not have moved or emptied the target first; the delivered file is still
    // in place under its own name.
    EXPECT_EQ(test::ReadAll(target), QByteArray("delivered"));
}

TEST(UpgradeBackup, ANameTakenInTheSameSecondGetsANumber) {
    test::TempDrive drive;
    const QString temp = drive.ProgramFolder() + "/Temp";
    test::WriteOldFile(drive.ProgramFolder() + "/a/Velmora.exe", "one");
    test::WriteOldFile(drive.ProgramFolder() + "/b/Velmora.exe", "two");
    const QString first = KeepUpgradeBackup(drive.ProgramFolder() + "/a/Velmora.exe", temp, kStamp);
    const QString second =
        KeepUpgradeBackup(drive.ProgramFolder() + "/b/Velmora.exe", temp, kStamp);
    // The first backup gets the plain name. The second has the same base name and stamp, so it
    // must get another one, or "two" would replace "one".
    EXPECT_EQ(first, temp + "/Velmora upgraded 03 08 2015 20 14 06 .exe");
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    EXPECT_EQ(test::ReadAll(first), QByteArray("one"));
    EXPECT_EQ(test::ReadAll(second), QByteArray("two"));
}

} // namespace
} // namespace velmora
