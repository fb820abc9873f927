/*
 * Runs the start's database upkeep on scratch files in a temporary program folder and checks what
 * is left on disk. The fixture writes a live database with free pages and a backup that is plain
 * text; a test then changes the files or sets a rename or link fault, calls Run() once, and
 * compares files, row counts and the returned Result with what it read beforehand. Where several
 * databases are about, their row counts tell them apart: 30 rows are the live file's own, 12 the
 * backup's, 5 the shipped one's. The fake clock lets a test work out the stamped name under which
 * a damaged file is kept. Faults are set through free functions, so they have to be in place
 * before Run() and cleared after it.
 */
#include "platform/core/file_ops.h"
#include "settings/database_upkeep.h"
#include "settings/settings_database.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"

#include "support/temp_drive.h"
#include "support/wal_holder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::ReadAll;

// A scratch settings database with free pages for the compaction to drop.
void MakeDatabase(const QString& path, int rows) {
    {
        // The inner block ends the life of the database handle and the query before
        // removeDatabase() is called. Qt warns that a connection is still in use, and its queries
        // stop working, if a handle outlives the removal. The name can be used again for the next
        // file only once it is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(
            QStringLiteral("CREATE TABLE GeneralSettings (UseTreadwire INTEGER, OEMLogo TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO GeneralSettings VALUES (0, 'VM')")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Filler (Data TEXT)")));
        // One transaction around all the inserts: otherwise SQLite would commit each row by
        // itself, with its own journal and its own writes to disk.
        db.transaction();
        // The 200 extra rows of 500 characters are there only to be deleted again. With rows = 30,
        // 230 are inserted, and about 100 kB of the file is free space once the last 200 are gone.
        // This is the gain that the size checks after a compaction rely on.
        for (int i = 0; i < rows + 200; ++i) {
            q.prepare(QStringLiteral("INSERT INTO Filler VALUES (?)"));
            q.addBindValue(QString(500, QLatin1Char('a' + i % 26)));
            ASSERT_TRUE(q.exec());
        }
        db.commit();
        // The table is new, so its rowids run from 1 in the order of the inserts and this keeps
        // exactly the first rows. SQLite puts the emptied pages on its free list and does not
        // shorten the file, which leaves the compaction something to drop.
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Filler WHERE rowid > %1").arg(rows)));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
}

// Counts the rows by which the tests tell one database from another. The answer is -1 when the
// file is missing, cannot be opened or has no Filler table, so a table with no rows (0) stays
// distinct from no usable database.
qint64 FillerRows(const QString& path) {
    qint64 n = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rd"));
        db.setDatabaseName(path);
        // Opened read-only, SQLite does not create a missing file. With the default options the
        // count itself would put an empty database under the live name, and the later checks that
        // no live file exists would fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM Filler")) && q.next())
                n = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rd"));
    return n;
}

// The upkeep with a way to spoil its compacted copy before it is checked.
class SpoilableUpkeep : public DatabaseUpkeep {
  public:
    using DatabaseUpkeep::DatabaseUpkeep;
    // Called with the copy's path after a compaction that succeeded; left unset, it changes
    // nothing.
    std::function<void(const QString& compactedPath)> spoil;

  protected:
    // Reports success even after the copy was spoiled, so the upkeep itself has to find the damage
    // before it swaps. A compaction that failed is passed on as it is, without calling the hook,
    // since there may be no copy to spoil.
    bool Compact() override {
        if (!DatabaseUpkeep::Compact()) return false;
        if (spoil) spoil(CompactedPath());
        return true;
    }
};

// Shared ground for all the tests here: a live database with 30 rows, a backup that is no
// database, and the live file's bytes as they were before the run. The parameterized fixtures
// below derive from it and add only their table of cases.
class DatabaseUpkeepTest : public ::testing::Test {
  public:
    // Where a damaged live file is kept at this test's time.
    QString KeptPath() const {
        // Both this and the upkeep take the time from the same fake clock, which no test moves, so
        // the name worked out here is the one the run uses. It is public because the fault
        // functions of the case tables are not members and need it too.
        return folder_ + QLatin1Char('/') + DatabaseUpkeep::KeptDamagedName(clock_.Now());
    }

  protected:
    void SetUp() override {
        folder_ = drive_.ProgramFolder();
        MakeDatabase(upkeep_.LivePath(), 30);
        // These twelve bytes are no SQLite database. A test that only wants to see the backup
        // untouched can compare the text; a test that needs a backup to restore from has to remove
        // this file first and make a real one.
        test::WriteOldFile(upkeep_.BackupPath(), "older backup");
        // Read last, after the database is closed, so that it holds the complete file. Tests
        // compare it byte for byte with the live file when nothing may have changed, and with the
        // new backup when the swap was made.
        liveBefore_ = ReadAll(upkeep_.LivePath());
    }
    // Runs also when a failed ASSERT left the test body early, before its own reset. The faults do
    // not belong to the fixture, so one left set would hit the renames and links of the next test.
    void TearDown() override {
        velmora::test::SetRenameFault(nullptr);
        velmora::test::SetLinkFault(nullptr);
    }
    // Working copies such as .Backup_Velmora.mdb.new have names that begin with a dot. QDir leaves
    // those out unless Hidden is asked for, and the filter then drops the ordinary files. An empty
    // list means that the run left no half-made copy behind.
    QStringList DotFiles() const {
        return QDir(folder_)
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QRegularExpression(QStringLiteral("^\\.")));
    }

    // Members are built in the order they are declared: the folder comes from the drive, and the
    // upkeep is given the folder and the clock. Moving upkeep_ above them would hand it members
    // that are not built yet. They go in reverse order, the drive last.
    test::TempDrive drive_;
    QString folder_ = drive_.ProgramFolder();
    FakeClock clock_;
    SpoilableUpkeep upkeep_{folder_, clock_};
    QByteArray liveBefore_;
};

// The plain success: what was the live file becomes the backup byte for byte, and the live name
// holds a smaller file with the same 30 rows. The leftover copy planted first stands for an
// earlier start that did not finish; it must neither stop this one nor survive it.
TEST_F(DatabaseUpkeepTest, CompactsAndKeepsPreviousFileAsBackup) {
    test::WriteOldFile(upkeep_.CompactedPath(), "leftover");
    const DatabaseUpkeep::Result r = upkeep_.Run();
    EXPECT_TRUE(r.intact);
    EXPECT_TRUE(r.compacted);
    EXPECT_TRUE(r.swapped);
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), liveBefore_);
    EXPECT_LT(QFileInfo(upkeep_.LivePath()).size(), liveBefore_.size());
    EXPECT_EQ(FillerRows(upkeep_.LivePath()), 30);
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(upkeep_.LivePath()));
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_TRUE(DotFiles().isEmpty()) << DotFiles().join(' ').toStdString();
}

// There is neither a shipped database nor a backup that can be opened, so there is nothing to make
// a live file from. The run must then not leave an empty one under the live name, which a later
// start could take for the user's settings.
TEST_F(DatabaseUpkeepTest, MissingDatabaseIsLeftAlone) {
    QFile::remove(upkeep_.LivePath());
    const DatabaseUpkeep::Result r = upkeep_.Run();
    EXPECT_FALSE(r.compacted);
    EXPECT_FALSE(QFile::exists(upkeep_.LivePath()));
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
}

// One thing that goes wrong during a run on an intact live file. The function gets the
// SpoilableUpkeep, not its base, because one of the cases sets the spoil hook; cases that don't
// need the hook can take the base class in their lambda.
struct FaultCase {
    const char* name;
    std::function<void(DatabaseUpkeepTest&, SpoilableUpkeep&)> inject;
    bool liveReplaced;  // the compacted copy became the live file
    bool compactedLeft; // the copy waits for the next start
};
// GoogleTest finds this by the type of its argument and prints the case's name in a failure.
// Without it the parameter would be shown as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one DatabaseUpkeepTest already has. The other parameterized
// fixtures are put together in the same way.
class UpkeepFaultTest : public DatabaseUpkeepTest,
                        public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpkeepFaultTest, LiveDatabaseAndBackupSurvive) {
    const FaultCase& c = GetParam();
    // Injected after SetUp has made the files, so that the fault meets the upkeep's work and not
    // the making of the databases.
    c.inject(*this, upkeep_);
    const DatabaseUpkeep::Result r = upkeep_.Run();
    // Cleared as soon as the run is over, so that whatever follows it works with the real calls.
    velmora::test::SetRenameFault(nullptr);
    velmora::test::SetLinkFault(nullptr);

    // Whatever failed, a usable live database is there with all its rows.
    ASSERT_TRUE(QFile::exists(upkeep_.LivePath()));
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(upkeep_.LivePath()));
    EXPECT_EQ(FillerRows(upkeep_.LivePath()), 30);
    // The two outcomes allowed are the whole old file or the whole compacted one. When the live
    // name was not taken, the bytes must be the old ones exactly; an equal row count alone would
    // not show that nobody wrote to the file.
    if (c.liveReplaced) {
        EXPECT_LT(QFileInfo(upkeep_.LivePath()).size(), liveBefore_.size());
    } else {
        EXPECT_EQ(ReadAll(upkeep_.LivePath()), liveBefore_);
    }
    // The older backup stays until a complete new one takes its name.
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
    EXPECT_TRUE(r.keptBackup.isEmpty()) << r.keptBackup.toStdString();
    EXPECT_TRUE(QDir(folder_).entryList({QStringLiteral("Damaged_Backup_*")}).isEmpty());
    EXPECT_EQ(QFileInfo::exists(upkeep_.CompactedPath()), c.compactedLeft);
}

// Compares the end of a path because the temporary folder in front differs from run to run. The
// slash in a tail such as "/Velmora.mdb" matters: without it, the names Backup_Velmora.mdb and
// Compacted_Velmora.mdb would match as well.
bool EndsWith(const QString& path, const char* tail) {
    return path.endsWith(QLatin1String(tail));
}

// The three rename faults pin down the order of the swap. If the new backup's copy fails, the live
// file is not touched; if the live name cannot be taken, the older backup is still in place; if
// only the last step fails, the backup's rename, the compacted file is live already and the older
// backup stays. The copy is left for the next start exactly where it did not become the live file.
INSTANTIATE_TEST_SUITE_P(
    Faults, UpkeepFaultTest,
    ::testing::Values(
        FaultCase{"CompactionFails",
                  [](DatabaseUpkeepTest&, SpoilableUpkeep& u) {
                      // A folder in the copy's place: it cannot be deleted or
                      // written.
                      QDir().mkpath(u.CompactedPath() + QStringLiteral("/x"));
                  },
                  false, true},
        FaultCase{"CompactedCopyDamaged",
                  [](DatabaseUpkeepTest&, SpoilableUpkeep& u) {
                      // Only the last 2048 bytes change. The file keeps its length and its header
                      // and can still be opened as a database, so the damage shows only when the
                      // content is checked.
                      u.spoil = [](const QString& path) {
                          QFile f(path);
                          ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                          f.seek(f.size() - 2048);
                          f.write(QByteArray(2048, '\xA5'));
                      };
                  },
                  false, true},
        FaultCase{"BackupCopyFails",
                  [](DatabaseUpkeepTest&, DatabaseUpkeep&) {
                      // A fault function sees both names of each rename. Zero lets the rename go
                      // on; any other value is the error number it fails with, here EIO.
                      velmora::test::SetRenameFault([](const QString&, const QString& to) {
                          return EndsWith(to, ".Backup_Velmora.mdb.new") ? EIO : 0;
                      });
                  },
                  false, true},
        FaultCase{"LiveReplaceFails",
                  [](DatabaseUpkeepTest&, DatabaseUpkeep&) {
                      velmora::test::SetRenameFault([](const QString& from, const QString&) {
                          return EndsWith(from, "/Compacted_Velmora.mdb") ? EIO : 0;
                      });
                  },
                  false, true},
        FaultCase{"BackupRenameFails",
                  [](DatabaseUpkeepTest&, DatabaseUpkeep&) {
                      velmora::test::SetRenameFault([](const QString&, const QString& to) {
                          return EndsWith(to, "/Backup_Velmora.mdb") ? EIO : 0;
                      });
                  },
                  true, false},
        // The damaged backup went aside by a rename: it comes back.
        FaultCase{"BackupRenameFailsWhereLinksAreRefused",
                  [](DatabaseUpkeepTest&, DatabaseUpkeep&) {
                      // EPERM is what link() gives on Linux where the file system has no hard
                      // links. It makes the upkeep move the old backup aside by a rename.
                      velmora::test::SetLinkFault(
                          [](const QString&, const QString&) { return EPERM; });
                      // Both names are tested because the old backup's way back also ends at
                      // /Backup_Velmora.mdb. A fault on the target alone would refuse that rename
                      // too, and the backup would stay under its kept name.
                      velmora::test::SetRenameFault([](const QString& from, const QString& to) {
                          return EndsWith(from, ".Backup_Velmora.mdb.new") &&
                                         EndsWith(to, "/Backup_Velmora.mdb")
                                     ? EIO
                                     : 0;
                      });
                  },
                  true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A backup that is a link to itself goes aside as a link to itself under its
// kept name; when the new backup then cannot take the old name, it comes back
// as it was, a link to its own name, and nothing stays under the kept name.
TEST_F(DatabaseUpkeepTest, ABackupLinkedToItselfComesBackAsItWas) {
    QFile::remove(upkeep_.BackupPath());
    const QByteArray backup = QFile::encodeName(upkeep_.BackupPath());
    // The target is relative and is the link's own name, so following it ends in a loop error:
    // checks that follow links see no file, though the name is taken. Only calls that look at the
    // link itself, such as readlink() below, can tell that it is there.
    ASSERT_EQ(::symlink("Backup_Velmora.mdb", backup.constData()), 0);
    velmora::test::SetRenameFault([](const QString& from, const QString& to) {
        return EndsWith(from, ".Backup_Velmora.mdb.new") && EndsWith(to, "/Backup_Velmora.mdb")
                   ? EIO
                   : 0;
    });

    const DatabaseUpkeep::Result r = upkeep_.Run();
    velmora::test::SetRenameFault(nullptr);

    EXPECT_TRUE(r.swapped);
    EXPECT_TRUE(r.keptBackup.isEmpty()) << r.keptBackup.toStdString();
    // readlink() writes no terminating zero. The buffer starts out all zero and its last byte is
    // held back from the call, so the comparison below gets a proper string whatever the length of
    // the target.
    char target[256] = {};
    ASSERT_GT(::readlink(backup.constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "Backup_Velmora.mdb");
    // QDir counts a link that leads nowhere as a system entry and leaves it out of a listing
    // unless System is asked for. With the default filter, a link left under the kept name would
    // go unnoticed.
    EXPECT_TRUE(
        QDir(folder_).entryList({QStringLiteral("Damaged_Backup_*")}, QDir::System).isEmpty());
}

// The live file is no database, the backup is no database and no shipped one was made. With
// nothing better to put in its place, the damaged file has to keep its name and its bytes.
TEST_F(DatabaseUpkeepTest, DamagedLiveFileIsKept) {
    test::WriteOldFile(upkeep_.LivePath(), QByteArray(8192, '\x5A'));
    const DatabaseUpkeep::Result r = upkeep_.Run();
    EXPECT_FALSE(r.intact);
    EXPECT_FALSE(r.swapped);
    EXPECT_EQ(ReadAll(upkeep_.LivePath()), QByteArray(8192, '\x5A'));
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
}

TEST_F(DatabaseUpkeepTest, DamagedLiveFileLeavesNoCompactedCopy) {
    struct Damage {
        const char* name;
        std::function<void(QFile&)> spoil;
    };
    // Two depths of damage. The first overwrites the header too, so SQLite refuses the file as no
    // database. The second leaves the first 4096 bytes, SQLite's default page size, so the file
    // opens and the damage is met only while reading on.
    const Damage damages[] = {
        {"not a database", [](QFile& f) { f.write(QByteArray(f.size(), '\x5A')); }},
        {"pages after the first spoiled",
         [](QFile& f) {
             f.seek(4096);
             f.write(QByteArray(f.size() - 4096, '\xA5'));
         }},
    };
    for (const Damage& d : damages) {
        // Each round needs a new file: MakeDatabase creates its tables and would fail on a
        // database that has them already, or on the bytes spoiled in the round before.
        QFile::remove(upkeep_.LivePath());
        MakeDatabase(upkeep_.LivePath(), 30);
        {
            // The block closes the file, which writes out what QFile still buffers, before the
            // damaged bytes are read for the comparison.
            QFile f(upkeep_.LivePath());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            d.spoil(f);
        }
        const QByteArray damaged = ReadAll(upkeep_.LivePath());
        test::WriteOldFile(upkeep_.CompactedPath(), "leftover");

        const DatabaseUpkeep::Result r = upkeep_.Run();

        EXPECT_FALSE(r.intact) << d.name;
        EXPECT_FALSE(r.swapped) << d.name;
        EXPECT_EQ(ReadAll(upkeep_.LivePath()), damaged) << d.name;
        EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup") << d.name;
        EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath())) << d.name;
        EXPECT_TRUE(DotFiles().isEmpty()) << d.name;
    }
}

// A start without a live file: what the backup and the shipped database are, and what must come of
// it. The base fixture's backup text stays in place unless make replaces it.
struct LiveFileCase {
    const char* name;
    std::function<void(DatabaseUpkeepTest&, DatabaseUpkeep&)> make;
    DatabaseUpkeep::LiveFile live;
    qint64 liveRows;        // rows of the live file afterwards; -1: no live file
    QByteArray backupLeft;  // empty: the backup as it was made
    bool keptAside = false; // the backup went aside under its kept name, as it was
};
void PrintTo(const LiveFileCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepLiveFileTest : public DatabaseUpkeepTest,
                           public ::testing::WithParamInterface<LiveFileCase> {};

// The shipped database of the upkeep's program folder, with that many rows.
void MakeShipped(const DatabaseUpkeep& u, int rows) {
    // The path is asked of SettingsDatabase and not spelled out, so the test follows it wherever
    // it lies. Its folder is made first, because SQLite creates a missing file but not a missing
    // folder.
    const QString shipped = SettingsDatabase::ShippedPath(QFileInfo(u.LivePath()).path());
    QDir().mkpath(QFileInfo(shipped).path());
    MakeDatabase(shipped, rows);
}

TEST_P(UpkeepLiveFileTest, MissingLiveFileNeverCostsTheBackup) {
    const LiveFileCase& c = GetParam();
    QFile::remove(upkeep_.LivePath());
    c.make(*this, upkeep_);
    // Read after make, which may have put another backup in place of the fixture's text. The
    // checks below compare against the backup the run really met.
    const QByteArray backup = ReadAll(upkeep_.BackupPath());

    const DatabaseUpkeep::Result r = upkeep_.Run();
    velmora::test::SetRenameFault(nullptr);

    EXPECT_EQ(r.live, c.live);
    EXPECT_EQ(FillerRows(upkeep_.LivePath()), c.liveRows);
    if (c.liveRows >= 0) {
        EXPECT_TRUE(DatabaseUpkeep::IsIntact(upkeep_.LivePath()));
    } else {
        EXPECT_FALSE(QFile::exists(upkeep_.LivePath()));
    }
    const QString kept =
        folder_ + QLatin1Char('/') + DatabaseUpkeep::KeptDamagedBackupName(clock_.Now());
    // A backup set aside must leave its old name free, and its bytes must be found whole under the
    // stamped name. In the other cases the name it went by must be reported as empty and the
    // backup must still be where it was.
    if (c.keptAside) {
        EXPECT_EQ(r.keptBackup, kept);
        EXPECT_EQ(ReadAll(kept), backup);
        EXPECT_FALSE(QFile::exists(upkeep_.BackupPath()));
    } else {
        EXPECT_TRUE(r.keptBackup.isEmpty());
        EXPECT_EQ(ReadAll(upkeep_.BackupPath()), c.backupLeft.isEmpty() ? backup : c.backupLeft);
    }
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_TRUE(DotFiles().isEmpty()) << DotFiles().join(' ').toStdString();
}

// The order of choice is an intact backup first, then the shipped database. In the first case both
// are there and 12 rows, not 5, must come out. A backup that is damaged or empty goes aside before
// the shipped settings are used, so that a later backup cannot overwrite it. Where an intact
// backup could not be copied, the start reports NotRestored and leaves no live file, and the
// backup stays for another try.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpkeepLiveFileTest,
    ::testing::Values(
        LiveFileCase{"IntactBackupIsRestored",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                         QFile::remove(u.BackupPath());
                         MakeDatabase(u.BackupPath(), 12);
                         MakeShipped(u, 5);
                     },
                     DatabaseUpkeep::LiveFile::RestoredFromBackup,
                     12,
                     {}},
        LiveFileCase{"DamagedBackupGoesAsideBesideShipped",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) { MakeShipped(u, 5); },
                     DatabaseUpkeep::LiveFile::MadeFromShipped, 5, "older backup", true},
        LiveFileCase{"EmptyBackupGoesAsideBesideShipped",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                         test::WriteOldFile(u.BackupPath(), QByteArray());
                         MakeShipped(u, 5);
                     },
                     DatabaseUpkeep::LiveFile::MadeFromShipped,
                     5,
                     {},
                     true},
        LiveFileCase{"NoBackupTakesNoneFromShipped",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                         QFile::remove(u.BackupPath());
                         MakeShipped(u, 5);
                     },
                     DatabaseUpkeep::LiveFile::MadeFromShipped,
                     5,
                     {}},
        LiveFileCase{"NothingToMakeItFrom", [](DatabaseUpkeepTest&, DatabaseUpkeep&) {},
                     DatabaseUpkeep::LiveFile::NotMade, -1, "older backup"},
        LiveFileCase{"BackupCopyFails",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                         QFile::remove(u.BackupPath());
                         MakeDatabase(u.BackupPath(), 12);
                         MakeShipped(u, 5);
                         // Any rename onto the live name is refused, so the finished copy cannot
                         // take it. The result must tell this apart from NotMade, where there was
                         // nothing to copy.
                         velmora::test::SetRenameFault([](const QString&, const QString& to) {
                             return EndsWith(to, "/Velmora.mdb") ? EIO : 0;
                         });
                     },
                     DatabaseUpkeep::LiveFile::NotRestored,
                     -1,
                     {}},
        LiveFileCase{"BackupCopyComesOutWrong",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                         QFile::remove(u.BackupPath());
                         MakeDatabase(u.BackupPath(), 12);
                         MakeShipped(u, 5);
                         // The copy is spoiled just before it takes the live name.
                         velmora::test::SetRenameFault([](const QString& from, const QString& to) {
                             // The rename itself is let through, but by then the last 100 bytes of
                             // the copy are wrong. A check made before the rename would miss that:
                             // the copy has to be checked under the live name and taken away
                             // again, which is why no live file is expected.
                             if (EndsWith(to, "/Velmora.mdb")) {
                                 QFile f(from);
                                 if (f.open(QIODevice::ReadWrite)) {
                                     f.seek(f.size() - 100);
                                     f.write(QByteArray(100, '\x5A'));
                                 }
                             }
                             return 0;
                         });
                     },
                     DatabaseUpkeep::LiveFile::NotRestored,
                     -1,
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings are there, only spelled velmora.mdb. They have to count as present: a shipped
// database put beside them would leave two files that differ in letter case alone, and the user's
// own rows would seem lost. The shipped one is made here so that the run has something it could
// wrongly use.
TEST_F(DatabaseUpkeepTest, LiveFileInAnotherLetterCaseIsLeftAlone) {
    const QString other = folder_ + QStringLiteral("/velmora.mdb");
    ASSERT_TRUE(QFile::rename(upkeep_.LivePath(), other));
    MakeShipped(upkeep_, 5);

    const DatabaseUpkeep::Result r = upkeep_.Run();

    EXPECT_EQ(r.live, DatabaseUpkeep::LiveFile::Present);
    EXPECT_FALSE(QFile::exists(upkeep_.LivePath()));
    EXPECT_EQ(ReadAll(other), liveBefore_);
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
}

// What lies beside the live file under its name plus the suffix. When heldInWalMode is set, no
// file is written by the test: the other program makes the log itself, and content is only what
// the log must hold afterwards.
struct JournalCase {
    const char* name;
    const char* suffix;
    QByteArray content;
    bool heldInWalMode = false; // another program holds the file open in WAL mode
};
void PrintTo(const JournalCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepJournalTest : public DatabaseUpkeepTest,
                          public ::testing::WithParamInterface<JournalCase> {};

// Another process was writing the live file: its journal would be applied to
// whatever file takes the live name, so nothing is compacted or swapped.
TEST_P(UpkeepJournalTest, JournalBesideLiveFileStopsTheSwap) {
    const JournalCase& c = GetParam();
    const QString journal = upkeep_.LivePath() + QLatin1String(c.suffix);
    // Declared out here so that the other program keeps the file open through the run and the
    // checks, and lets go only at the end of the test.
    std::unique_ptr<test::WalHolder> holder;
    if (c.heldInWalMode) {
        holder = std::make_unique<test::WalHolder>(upkeep_.LivePath());
        ASSERT_TRUE(holder->IsHolding());
        // Going into WAL mode is recorded in the database header, so the file no longer equals
        // what SetUp read. The new bytes are the ones the run must leave alone.
        liveBefore_ = ReadAll(upkeep_.LivePath());
    } else {
        test::WriteOldFile(journal, c.content);
    }

    const DatabaseUpkeep::Result r = upkeep_.Run();

    EXPECT_FALSE(r.swapped);
    EXPECT_EQ(ReadAll(upkeep_.LivePath()), liveBefore_);
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
    ASSERT_TRUE(QFile::exists(journal));
    EXPECT_EQ(ReadAll(journal), c.content);
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_TRUE(DotFiles().isEmpty()) << DotFiles().join(' ').toStdString();
}

// The cases go from a journal SQLite would roll back to an empty log. The zeroed header is one
// SQLite would not act on, yet the swap must stop for it as well: the content of a journal doesn't
// have to be valid for it to count.
INSTANTIATE_TEST_SUITE_P(Journals, UpkeepJournalTest,
                         ::testing::Values(
                             // SQLite takes a journal that begins with a non-zero byte for an
                             // interrupted write and rolls it back at the next read-write open.
                             JournalCase{"RollbackJournal", "-journal", QByteArray(1024, '\x01')},
                             JournalCase{"EmptiedJournalHeader", "-journal", QByteArray(512, '\0')},
                             JournalCase{"WriteAheadLog", "-wal", QByteArray(4096, '\x02')},
                             // Empty, but the program that opened the file in WAL mode has it
                             // open still: it may write to the log at any moment.
                             JournalCase{"EmptyWriteAheadLogHeldOpen", "-wal", QByteArray(), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty write-ahead log that no program holds is what an ended WAL session
// can leave: it holds nothing, and the upkeep goes on as without it (SQLite
// leaves it in place too).
TEST_F(DatabaseUpkeepTest, EmptyWriteAheadLogLeftOverStopsNothing) {
    // The same empty file stops the swap in the held-open case of the journal tests above. Its
    // size therefore cannot decide; only the question whether a program has the database open
    // does, and here that is answered with no.
    const QString wal = upkeep_.LivePath() + QStringLiteral("-wal");
    test::WriteOldFile(wal, QByteArray());
    QString holder = QStringLiteral("unset");
    EXPECT_FALSE(DatabaseUpkeep::IsHeldOpen(upkeep_.LivePath(), &holder));

    const DatabaseUpkeep::Result r = upkeep_.Run();

    EXPECT_TRUE(r.swapped);
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), liveBefore_);
    EXPECT_EQ(FillerRows(upkeep_.LivePath()), 30);
    EXPECT_TRUE(QFileInfo(wal).isFile());
    EXPECT_EQ(QFileInfo(wal).size(), 0);
}

// Held open in WAL mode by another program: the system's lock list names it.
TEST_F(DatabaseUpkeepTest, AProgramHoldingTheFileInWalModeIsNamed) {
    // This holder is a process of its own, with its own process number, and not a second
    // connection within the test.
    test::WalHolder other(upkeep_.LivePath());
    ASSERT_TRUE(other.IsHolding());
    QString holder;
    EXPECT_TRUE(DatabaseUpkeep::IsHeldOpen(upkeep_.LivePath(), &holder));
    // Only the end of the text is compared, as the part before it depends on how the system names
    // the program.
    EXPECT_TRUE(holder.endsWith(QStringLiteral("(process %1)").arg(other.Pid())))
        << holder.toStdString();

    const DatabaseUpkeep::Result r = upkeep_.Run();

    // A held file is reported as busy, not as damaged, and with the same holder text that
    // IsHeldOpen gave before the run. After Release() the same question must be answered with no,
    // so the answer follows the lock and not the mere presence of log files.
    EXPECT_EQ(r.liveHealth, DatabaseUpkeep::Health::Busy);
    EXPECT_EQ(r.liveHolder, holder);
    EXPECT_FALSE(r.swapped);
    other.Release();
    EXPECT_FALSE(DatabaseUpkeep::IsHeldOpen(upkeep_.LivePath()));
}

// A settings file made read-only stays so after the compaction replaced it.
TEST_F(DatabaseUpkeepTest, ReadOnlyLiveFileKeepsItsMode) {
    // Mode 0444 takes away write permission from the file only. A rename over it needs write
    // permission on the folder, so the swap can still be made, and the new file would get its own
    // mode if the old one were not carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(upkeep_.LivePath()).constData(), 0444), 0);

    const DatabaseUpkeep::Result r = upkeep_.Run();

    ASSERT_TRUE(r.swapped);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(upkeep_.LivePath()).constData(), &st), 0);
    // st_mode also holds the file's type; the mask leaves the permission bits and the set-user,
    // set-group and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), liveBefore_);
}

// Spoils every page of a database file but the first: it still opens, and
// the engine finds it damaged.
void SpoilPagesAfterFirst(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Makes sure that there is something past the first page; the size of the byte array below
    // would otherwise be zero or negative.
    ASSERT_GT(f.size(), 4096);
    f.seek(4096);
    f.write(QByteArray(f.size() - 4096, '\xA5'));
}

// The live files of the folder kept aside as damaged.
QStringList KeptDamagedFiles(const QString& folder) {
    // The pattern leaves out backups kept aside, whose names begin with Damaged_Backup_. Hidden is
    // included so that a kept file under a dotted name would be counted too.
    return QDir(folder).entryList({QStringLiteral("Damaged_Velmora*")}, QDir::Files | QDir::Hidden);
}

// What the live file and the backup are before the start.
enum class Before { Intact, Damaged, Missing };
// What the live file is afterwards.
enum class LiveAfter {
    OwnRows,     // its own settings (compacted)
    BackupRows,  // a copy of the backup
    ShippedRows, // the shipped database
    LeftDamaged  // the damaged file, untouched: the start cannot go on
};

// One pairing of live file and backup. The shipped database is present in each of them, so the
// table tells only which of the three is chosen and what goes aside.
struct StartCase {
    const char* name;
    Before live;
    Before backup;
    DatabaseUpkeep::LiveFile outcome;
    LiveAfter liveAfter;
    bool damagedKept; // the damaged live file went aside under its stamped name
};
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepStartTest : public DatabaseUpkeepTest,
                        public ::testing::WithParamInterface<StartCase> {};

// Every pairing of a live file and a backup that are intact, damaged or
// missing. Nothing is ever deleted or written over: a damaged live file goes
// aside before the intact backup's copy takes its name.
TEST_P(UpkeepStartTest, LiveFileComesFromTheBestThereIs) {
    const StartCase& c = GetParam();
    const QString live = upkeep_.LivePath();
    const QString backup = upkeep_.BackupPath();
    // The fixture's text backup goes first, then each file is made intact and spoiled or removed
    // as the case asks. The bytes are read only after all of this, so they are the state the run
    // starts from.
    QFile::remove(backup);
    if (c.backup != Before::Missing) MakeDatabase(backup, 12);
    if (c.backup == Before::Damaged) SpoilPagesAfterFirst(backup);
    if (c.live == Before::Damaged) SpoilPagesAfterFirst(live);
    if (c.live == Before::Missing) QFile::remove(live);
    MakeShipped(upkeep_, 5);
    const QByteArray liveBefore = ReadAll(live);
    const QByteArray backupBefore = ReadAll(backup);

    const DatabaseUpkeep::Result r = upkeep_.Run();

    EXPECT_EQ(r.live, c.outcome);
    // The row count proves where the content came from: 30 for the live file's own rows, 12 for
    // the backup's, 5 for the shipped ones. Bytes could not be compared for the file's own rows,
    // as the compaction rewrites them.
    switch (c.liveAfter) {
    case LiveAfter::OwnRows:
        EXPECT_EQ(FillerRows(live), 30);
        break;
    case LiveAfter::BackupRows:
        EXPECT_EQ(FillerRows(live), 12);
        break;
    case LiveAfter::ShippedRows:
        EXPECT_EQ(FillerRows(live), 5);
        break;
    case LiveAfter::LeftDamaged:
        EXPECT_EQ(ReadAll(live), liveBefore);
        break;
    }
    EXPECT_EQ(DatabaseUpkeep::IsIntact(live), c.liveAfter != LiveAfter::LeftDamaged);

    const QString kept = KeptPath();
    if (c.damagedKept) {
        EXPECT_EQ(r.keptDamaged, kept);
        EXPECT_EQ(ReadAll(kept), liveBefore);
        // The listing must hold this one name and no other, so a second copy under a different
        // name would also fail the test.
        EXPECT_EQ(KeptDamagedFiles(folder_), QStringList{QFileInfo(kept).fileName()});
    } else {
        EXPECT_TRUE(r.keptDamaged.isEmpty()) << r.keptDamaged.toStdString();
        EXPECT_TRUE(KeptDamagedFiles(folder_).isEmpty());
    }

    // Only an intact live file's own swap replaces the backup; otherwise it
    // is as it was, or still missing.
    if (c.live == Before::Intact) {
        // The swap puts the former live file under the backup's name, whatever was there before.
        // For an intact live file this holds with an intact, a damaged and a missing backup alike.
        EXPECT_EQ(ReadAll(backup), liveBefore);
        // A damaged backup is never overwritten: it went aside first.
        const QString keptBackup =
            folder_ + QLatin1Char('/') + DatabaseUpkeep::KeptDamagedBackupName(clock_.Now());
        if (c.backup == Before::Damaged) {
            EXPECT_EQ(r.keptBackup, keptBackup);
            EXPECT_EQ(ReadAll(keptBackup), backupBefore);
        } else {
            EXPECT_TRUE(r.keptBackup.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(keptBackup));
        }
    } else if (c.backup == Before::Missing) {
        EXPECT_FALSE(QFile::exists(backup));
    } else if (c.backup == Before::Damaged) {
        // Kept aside at once beside the shipped settings, so that the next
        // start's backup takes its name without a second word.
        const QString keptBackup =
            folder_ + QLatin1Char('/') + DatabaseUpkeep::KeptDamagedBackupName(clock_.Now());
        EXPECT_EQ(r.keptBackup, keptBackup);
        EXPECT_EQ(ReadAll(keptBackup), backupBefore);
        EXPECT_FALSE(QFile::exists(backup));
    } else {
        EXPECT_EQ(ReadAll(backup), backupBefore);
    }
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_TRUE(DotFiles().isEmpty()) << DotFiles().join(' ').toStdString();
}

using LF = DatabaseUpkeep::LiveFile;
// All nine pairings of three states each. An intact live file wins whatever the backup is.
// Otherwise an intact backup comes before the shipped database, and the outcome also tells whether
// a damaged file was in the way: RestoredOverDamaged and MadeOverDamaged go with damagedKept,
// while RestoredFromBackup and MadeFromShipped had no live file to keep.
INSTANTIATE_TEST_SUITE_P(
    Pairs, UpkeepStartTest,
    ::testing::Values(StartCase{"IntactLiveIntactBackup", Before::Intact, Before::Intact,
                                LF::Present, LiveAfter::OwnRows, false},
                      StartCase{"IntactLiveDamagedBackup", Before::Intact, Before::Damaged,
                                LF::Present, LiveAfter::OwnRows, false},
                      StartCase{"IntactLiveNoBackup", Before::Intact, Before::Missing, LF::Present,
                                LiveAfter::OwnRows, false},
                      StartCase{"DamagedLiveIntactBackup", Before::Damaged, Before::Intact,
                                LF::RestoredOverDamaged, LiveAfter::BackupRows, true},
                      StartCase{"DamagedLiveDamagedBackup", Before::Damaged, Before::Damaged,
                                LF::MadeOverDamaged, LiveAfter::ShippedRows, true},
                      StartCase{"DamagedLiveNoBackup", Before::Damaged, Before::Missing,
                                LF::MadeOverDamaged, LiveAfter::ShippedRows, true},
                      StartCase{"NoLiveIntactBackup", Before::Missing, Before::Intact,
                                LF::RestoredFromBackup, LiveAfter::BackupRows, false},
                      StartCase{"NoLiveDamagedBackup", Before::Missing, Before::Damaged,
                                LF::MadeFromShipped, LiveAfter::ShippedRows, false},
                      StartCase{"NoLiveNoBackup", Before::Missing, Before::Missing,
                                LF::MadeFromShipped, LiveAfter::ShippedRows, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    std::function<void(const QString& path)> spoil;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepDamageTest : public DatabaseUpkeepTest,
                         public ::testing::WithParamInterface<DamageCase> {};

// Each way a live file comes out damaged gives way to the intact backup.
TEST_P(UpkeepDamageTest, DamagedLiveFileGivesWayToIntactBackup) {
    // Replaces the fixture's text by a real backup with 12 rows. No shipped database is made, so
    // the backup is the only source and 12 rows can have come from nowhere else.
    QFile::remove(upkeep_.BackupPath());
    MakeDatabase(upkeep_.BackupPath(), 12);
    GetParam().spoil(upkeep_.LivePath());
    const QByteArray damaged = ReadAll(upkeep_.LivePath());

    const DatabaseUpkeep::Result r = upkeep_.Run();

    EXPECT_EQ(r.live, DatabaseUpkeep::LiveFile::RestoredOverDamaged);
    EXPECT_EQ(FillerRows(upkeep_.LivePath()), 12);
    // The path is taken from the result, so this also checks that the reported name is where the
    // damaged bytes really are.
    EXPECT_EQ(ReadAll(r.keptDamaged), damaged);
}

// The last two are the less plain ones. A file cut to half its length keeps a sound header, but
// pages its tables point to are gone. An empty file is to SQLite a valid database without tables;
// here it has to count as damaged, or the start would go on with no settings while an intact
// backup lies beside it.
INSTANTIATE_TEST_SUITE_P(
    Damages, UpkeepDamageTest,
    ::testing::Values(
        DamageCase{"NotADatabase",
                   [](const QString& path) { test::WriteOldFile(path, QByteArray(8192, '\x5A')); }},
        DamageCase{"PagesAfterTheFirstSpoiled", SpoilPagesAfterFirst},
        DamageCase{"CutShort",
                   [](const QString& path) {
                       QFile f(path);
                       ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                       ASSERT_TRUE(f.resize(f.size() / 2));
                   }},
        DamageCase{"Emptied", [](const QString& path) { test::WriteOldFile(path, QByteArray()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A fault that strikes while a damaged live file is being replaced by the backup's copy. There are
// two ends: the damaged file is under the live name, or it is under the kept name and the live
// name is empty.
struct ReplaceFaultCase {
    const char* name;
    std::function<void(DatabaseUpkeepTest&, DatabaseUpkeep&)> inject;
    DatabaseUpkeep::LiveFile outcome;
    bool damagedKept; // false: the damaged file is still (or again) the live file
    bool backupSpoiledByOthers = false;
};
void PrintTo(const ReplaceFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepReplaceFaultTest : public DatabaseUpkeepTest,
                               public ::testing::WithParamInterface<ReplaceFaultCase> {};

// Whatever stops the restore over a damaged live file, the damaged file and
// the backup survive, and the damaged file is the live file again wherever
// it can be.
TEST_P(UpkeepReplaceFaultTest, DamagedFileAndBackupSurvive) {
    const ReplaceFaultCase& c = GetParam();
    QFile::remove(upkeep_.BackupPath());
    MakeDatabase(upkeep_.BackupPath(), 12);
    SpoilPagesAfterFirst(upkeep_.LivePath());
    const QByteArray damaged = ReadAll(upkeep_.LivePath());
    const QByteArray backup = ReadAll(upkeep_.BackupPath());
    c.inject(*this, upkeep_);
    // Looked up after inject, which may have put a file there, and before the run, which may put
    // the damaged one there. Afterwards the two could no longer be told apart.
    const bool keptNameTaken = QFile::exists(KeptPath());
    const QByteArray keptBefore = ReadAll(KeptPath());
    // A journal beside the live file belongs to it, and stays as it is.
    const QString wal = upkeep_.LivePath() + QStringLiteral("-wal");
    const QString journal = upkeep_.LivePath() + QStringLiteral("-journal");
    const QByteArray walBefore = ReadAll(wal);
    const QByteArray journalBefore = ReadAll(journal);

    const DatabaseUpkeep::Result r = upkeep_.Run();
    velmora::test::SetRenameFault(nullptr);

    EXPECT_EQ(r.live, c.outcome);
    const QString kept = KeptPath();
    if (keptNameTaken) {
        // An earlier file under that name stays as it was.
        EXPECT_EQ(ReadAll(kept), keptBefore);
    }
    // With damagedKept set, the damaged bytes must be under the kept name and nothing under the
    // live one. Otherwise they must be under the live name and no kept name may be reported, even
    // if the file was moved aside and back during the run.
    if (c.damagedKept) {
        EXPECT_EQ(r.keptDamaged, kept);
        EXPECT_EQ(ReadAll(kept), damaged);
        EXPECT_FALSE(QFile::exists(upkeep_.LivePath()));
    } else {
        EXPECT_TRUE(r.keptDamaged.isEmpty());
        EXPECT_EQ(ReadAll(upkeep_.LivePath()), damaged);
    }
    // Left out for the case whose own fault changes the backup during the run; there the bytes
    // cannot be the earlier ones.
    if (!c.backupSpoiledByOthers) EXPECT_EQ(ReadAll(upkeep_.BackupPath()), backup);
    EXPECT_EQ(ReadAll(wal), walBefore);
    EXPECT_EQ(ReadAll(journal), journalBefore);
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_TRUE(DotFiles().isEmpty()) << DotFiles().join(' ').toStdString();
}

// Two renames can end at the live name: the backup's copy coming in from a temporary name, and the
// damaged file coming back from its kept name. The source name tells them apart, so a fault can
// stop or spoil the first and let the second through.
bool IsCopyIntoLiveName(const QString& from, const QString& to) {
    return EndsWith(to, "/Velmora.mdb") && FileOps::IsTempName(QFileInfo(from).fileName());
}

// The cases follow the steps of the restore: the kept name is taken, the copy cannot come in, the
// copy comes in wrong, the way back is barred as well, a journal or log lies beside the file, and
// the backup changes after it was checked. Only where the way back is barred does the damaged file
// end under its kept name; in the others it is the live file, reported as Present.
INSTANTIATE_TEST_SUITE_P(
    Faults, UpkeepReplaceFaultTest,
    ::testing::Values(ReplaceFaultCase{"KeptNameTaken",
                                       [](DatabaseUpkeepTest& t, DatabaseUpkeep&) {
                                           test::WriteOldFile(t.KeptPath(), "kept earlier");
                                       },
                                       DatabaseUpkeep::LiveFile::Present, false},
                      ReplaceFaultCase{"BackupCopyFails",
                                       [](DatabaseUpkeepTest&, DatabaseUpkeep&) {
                                           velmora::test::SetRenameFault(
                                               [](const QString& from, const QString& to) {
                                                   return IsCopyIntoLiveName(from, to) ? EIO : 0;
                                               });
                                       },
                                       DatabaseUpkeep::LiveFile::Present, false},
                      ReplaceFaultCase{"BackupCopyComesOutWrong",
                                       [](DatabaseUpkeepTest&, DatabaseUpkeep&) {
                                           velmora::test::SetRenameFault(
                                               [](const QString& from, const QString& to) {
                                                   // Spoils the incoming copy only. The damaged file's
                                                   // return also ends at the live name, and changing
                                                   // its bytes here would make the comparison with the
                                                   // saved ones fail.
                                                   if (IsCopyIntoLiveName(from, to)) {
                                                       QFile f(from);
                                                       if (f.open(QIODevice::ReadWrite)) {
                                                           f.seek(f.size() - 100);
                                                           f.write(QByteArray(100, '\x5A'));
                                                       }
                                                   }
                                                   return 0;
                                               });
                                       },
                                       DatabaseUpkeep::LiveFile::Present, false},
                      ReplaceFaultCase{"NeitherCopyNorPutBack",
                                       [](DatabaseUpkeepTest&, DatabaseUpkeep&) {
                                           // Matches on the target alone, so both the copy and the
                                           // damaged file's return are refused. The live name is
                                           // left empty, and the kept name is the one place where
                                           // the damaged file survives.
                                           velmora::test::SetRenameFault(
                                               [](const QString&, const QString& to) {
                                                   return EndsWith(to, "/Velmora.mdb") ? EIO : 0;
                                               });
                                       },
                                       DatabaseUpkeep::LiveFile::NotRestored, true},
                      ReplaceFaultCase{"JournalBesideLiveFile",
                                       [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                                           // Rolled back by the next writer, the file may be sound.
                                           test::WriteOldFile(u.LivePath() +
                                                                  QStringLiteral("-journal"),
                                                              QByteArray(1024, '\x01'));
                                       },
                                       DatabaseUpkeep::LiveFile::Present, false},
                      ReplaceFaultCase{"WriteAheadLogBesideLiveFile",
                                       [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                                           // Its pages belong to the damaged file, not the copy.
                                           test::WriteOldFile(u.LivePath() + QStringLiteral("-wal"),
                                                              QByteArray(4096, '\x02'));
                                       },
                                       DatabaseUpkeep::LiveFile::Present, false},
                      ReplaceFaultCase{"BackupSpoiledAfterItsCheck",
                                       [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                                           // Another program spoils it while the damaged
                                           // file goes aside: its copy must not be taken.
                                           const QString backup = u.BackupPath();
                                           // The path is captured by value because the fault runs
                                           // during Run(), long after the function that set it and
                                           // its local variable are gone.
                                           velmora::test::SetRenameFault(
                                               [backup](const QString& from, const QString&) {
                                                   // A rename that starts from the live name is the
                                                   // damaged file going aside. The backup has passed
                                                   // its check by then, so its copy has to be checked
                                                   // again before it may stay.
                                                   if (EndsWith(from, "/Velmora.mdb"))
                                                       SpoilPagesAfterFirst(backup);
                                                   return 0;
                                               });
                                       },
                                       DatabaseUpkeep::LiveFile::Present, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A live file that another connection holds locked cannot be checked: it may
// be sound, so it is not taken for damaged.
TEST_F(DatabaseUpkeepTest, BusyLiveFileIsNotTakenForDamaged) {
    // A sound backup has to be there for the test to mean anything: if the locked file were taken
    // for damaged, these 12 rows would replace it.
    QFile::remove(upkeep_.BackupPath());
    MakeDatabase(upkeep_.BackupPath(), 12);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
        db.setDatabaseName(upkeep_.LivePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // In rollback-journal mode an exclusive transaction shuts out readers too, so the upkeep
        // cannot even read the file to check it. SQLite keeps connections of one process apart as
        // it does those of two, so no second program is needed.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        EXPECT_EQ(upkeep_.Run().live, DatabaseUpkeep::LiveFile::Present);

        // Nothing was written in the transaction, so after the rollback the file must still equal
        // the bytes from SetUp. The lock is given up before those bytes are read.
        EXPECT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lock"));
    EXPECT_EQ(ReadAll(upkeep_.LivePath()), liveBefore_);
    EXPECT_TRUE(KeptDamagedFiles(folder_).isEmpty());
}

// The month comes before the day and each part is filled up with zeros, so 9:05:03 on 4 July 2026
// gives 07 04 2026 09 05 03. The name depends on nothing but the time passed in, which lets the
// fixture work out the same name from its clock.
TEST_F(DatabaseUpkeepTest, KeptDamagedNameCarriesTheStamp) {
    EXPECT_EQ(DatabaseUpkeep::KeptDamagedName(QDateTime(QDate(2026, 7, 4), QTime(9, 5, 3))),
              QStringLiteral("Damaged_Velmora 07 04 2026 09 05 03.mdb"));
}

} // namespace
} // namespace velmora
