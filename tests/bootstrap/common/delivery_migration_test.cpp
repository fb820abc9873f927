// The migration of an upgrade's delivery and the record of what it was made
// from: a later migration (the live file changed since) starts from the
// delivery as it arrived, or from a new copy of the live file, and the record
// tells each result's live file apart from any later state of it.
#include "bootstrap/common/delivery_migration.h"

#include "bootstrap/common/install_paths.h"
#include "migration_pair.h"

#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora {
namespace {

using test::Sql;

class DeliveryMigration : public test::MigrationPair {
  protected:
    // What the migrations left beside the live file.
    QStringList Beside() const {
        return QDir(drive.ProgramFolder()).entryList({".*"}, QDir::Files | QDir::Hidden);
    }
    QString Author(int n) const {
        return Sql(upgrade,
                   QStringLiteral("SELECT AuthorLastName FROM ImportAuthors WHERE NumericSorter = "
                                  "'%1'")
                       .arg(n))
            .toString();
    }

    InstallPaths paths{drive.ProgramFolder()};
};

// A profile the office removed after the first migration gets the delivered
// values in the second, as it would in a first migration from the file as it
// is now; a migration on top of the first would keep the removed one's.
TEST_F(DeliveryMigration, AMigrationAgainStartsFromTheDeliveryAsItArrived) {
    Sql(live, "UPDATE ImportAuthors SET AuthorLastName = 'Live' || NumericSorter");
    Sql(upgrade, "UPDATE ImportAuthors SET AuthorLastName = 'Delivered' || NumericSorter");
    const QByteArray delivered = test::ReadAll(upgrade);
    ASSERT_TRUE(MigrateDelivery(paths, upgrade, false).ok);
    EXPECT_EQ(Author(4), "Live4");
    EXPECT_EQ(test::ReadAll(MigrationRecord::OriginalPathIn(paths.InstallFolder())), delivered);
    std::optional<MigrationRecord> record = MigrationRecord::Read(paths.InstallFolder());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->LiveWhenMade(upgrade), FileIdentity::Of(live));

    Sql(live, "DELETE FROM ImportAuthors WHERE CAST(NumericSorter AS INTEGER) > 3");
    ASSERT_NE(record->LiveWhenMade(upgrade), FileIdentity::Of(live));
    const FileIdentity now = FileIdentity::Of(live);
    ASSERT_TRUE(MigrateDelivery(paths, upgrade, false).ok);

    EXPECT_EQ(Author(3), "Live3");
    EXPECT_EQ(Author(4), "Delivered4");
    record = MigrationRecord::Read(paths.InstallFolder());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->LiveWhenMade(upgrade), now);
    // The delivery as it arrived stays kept for the next one.
    EXPECT_EQ(test::ReadAll(MigrationRecord::OriginalPathIn(paths.InstallFolder())), delivered);
    EXPECT_EQ(Beside(), QStringList({".Velmora.mdb.delivered", ".Velmora.mdb.migrated"}));

    MigrationRecord::Remove(paths.InstallFolder());
    EXPECT_TRUE(Beside().isEmpty());
}

// A swap that was refused leaves the record and the delivery kept with it;
// another delivery then put in the first one's place is not that migration's
// result: it is migrated from itself and kept as it arrived, never
// overwritten with a migration of the first.
TEST_F(DeliveryMigration, ADeliveryReplacedAfterARefusedSwapIsMigratedFromItself) {
    Sql(live, "UPDATE ImportAuthors SET AuthorLastName = 'Live' || NumericSorter");
    Sql(upgrade, "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
    ASSERT_TRUE(MigrateDelivery(paths, upgrade, false).ok);
    ASSERT_TRUE(QFile::remove(upgrade));
    test::MakeSettingsFile(upgrade);
    Sql(upgrade, "UPDATE RevisionInfo SET Revision = 'Revision: 5.1'");
    const QByteArray second = test::ReadAll(upgrade);

    ASSERT_TRUE(MigrateDelivery(paths, upgrade, false).ok);

    EXPECT_EQ(Sql(upgrade, "SELECT Revision FROM RevisionInfo").toString().toStdString(),
              "Revision: 5.1");
    EXPECT_EQ(Author(4), "Live4");
    EXPECT_TRUE(test::ReadAll(MigrationRecord::OriginalPathIn(paths.InstallFolder())) == second)
        << "the delivery kept is not the one put in place last";
    const std::optional<MigrationRecord> record = MigrationRecord::Read(paths.InstallFolder());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->made.size(), 1);
    EXPECT_EQ(record->LiveWhenMade(upgrade), FileIdentity::Of(live));
}

// A delivery that is a copy of the live file ("2") is copied again: what the
// office changed since is in it, also outside the tables the migration
// carries.
TEST_F(DeliveryMigration, ACopyOfTheLiveFileIsMadeAgain) {
    ASSERT_TRUE(QFile::remove(upgrade));
    ASSERT_TRUE(QFile::copy(live, upgrade));
    ASSERT_TRUE(MigrateDelivery(paths, upgrade, true).ok);
    Sql(live, "UPDATE RevisionInfo SET Revision = 'changed since'");
    Sql(live, "UPDATE GeneralSettings SET Volume = '9'");

    ASSERT_TRUE(MigrateDelivery(paths, upgrade, true).ok);

    EXPECT_EQ(Sql(upgrade, "SELECT Revision FROM RevisionInfo").toString(), "changed since");
    EXPECT_EQ(Sql(upgrade, "SELECT Volume FROM GeneralSettings").toString(), "9");
    const std::optional<MigrationRecord> record = MigrationRecord::Read(paths.InstallFolder());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->copyOfLive);
    EXPECT_EQ(record->LiveWhenMade(upgrade), FileIdentity::Of(live));
    // Nothing of the delivery is kept: the live file is where it comes from.
    EXPECT_EQ(Beside(), QStringList{".Velmora.mdb.migrated"});
}

// A first migration that fails leaves the delivery as it arrived and nothing
// beside the live file: without a live file to copy, with live settings that
// cannot be read, or with a delivery that cannot take the settings.
TEST_F(DeliveryMigration, AFailedFirstMigrationLeavesNothingBeside) {
    enum class Live { Missing, Unreadable, There };
    struct Case {
        const char* what;
        bool copy;
        Live liveIs;
        QString error;
    };
    const Case cases[] = {
        {"no live file, a copy of it", true, Live::Missing,
         "no copy of the live settings database can be made"},
        {"a folder in the live file's place", false, Live::Unreadable,
         "the live settings database cannot be read"},
        {"a delivery without a table", false, Live::There,
         "the delivered settings database has no table FtpSettings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.liveIs != Live::There) QFile::remove(live);
        if (c.liveIs == Live::Unreadable) QDir().mkpath(live);
        if (c.liveIs == Live::There) Sql(upgrade, "DROP TABLE FtpSettings");
        const QByteArray delivered = test::ReadAll(upgrade);
        const MigrationResult result = MigrateDelivery(paths, upgrade, c.copy);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(test::ReadAll(upgrade), delivered);
        EXPECT_TRUE(Beside().isEmpty()) << Beside().join(' ').toStdString();
        if (c.liveIs == Live::Unreadable) QDir(live).removeRecursively();
    }
}

// No live settings at all is nothing to carry: the delivery keeps its own
// values and those written first, and the upgrade goes on.
TEST_F(DeliveryMigration, WithoutLiveSettingsTheDeliveryKeepsItsOwn) {
    QFile::remove(live);
    Sql(upgrade, "UPDATE GeneralSettings SET Volume = '7'");
    const MigrationResult result = MigrateDelivery(paths, upgrade, false);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(QFile::exists(live));
    EXPECT_EQ(Sql(upgrade, "SELECT Volume FROM GeneralSettings").toString(), "50000");
}

// What tells the live file as the migration read it from a later state:
// every change of its content or of the file under its name shows; a look
// that changes nothing does not.
TEST_F(DeliveryMigration, EveryChangeOfTheLiveFileShowsInItsIdentity) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> act;
        bool shows;
    };
    const Case cases[] = {
        {"read through SQLite",
         [](const QString& f) { test::SqlColumn(f, "SELECT * FROM GeneralSettings"); }, false},
        {"a commit", [](const QString& f) { Sql(f, "UPDATE GeneralSettings SET Volume = '8'"); },
         true},
        {"the same bytes in another file under its name",
         [](const QString& f) {
             ASSERT_TRUE(QFile::copy(f, f + ".copy"));
             ASSERT_EQ(::rename(QFile::encodeName(f + ".copy").constData(),
                                QFile::encodeName(f).constData()),
                       0);
         },
         true},
        {"a byte changed, its size and modification time as they were",
         [](const QString& f) {
             struct stat st;
             ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(file.size() - 1);
             const char last = file.peek(1).at(0);
             file.write(QByteArray(1, char(last ^ 1)));
             file.close();
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), times, 0), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileIdentity before = FileIdentity::Of(live);
        ASSERT_TRUE(before.present);
        c.act(live);
        EXPECT_EQ(FileIdentity::Of(live) != before, c.shows);
    }
}

} // namespace
} // namespace velmora
