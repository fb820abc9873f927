#include "platform/core/file_ops.h"
#include "settings/database_upkeep.h"
#include "settings/settings_database.h"
#include "support/fault_injection.h"

#include "support/temp_drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cerrno>

namespace velmora {
namespace {

using test::ReadAll;

// A scratch settings database with free pages for the compaction to drop.
void MakeDatabase(const QString& path, int rows) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(
            QStringLiteral("CREATE TABLE GeneralSettings (UseTreadwire INTEGER, OEMLogo TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO GeneralSettings VALUES (0, 'VM')")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Filler (Data TEXT)")));
        db.transaction();
        for (int i = 0; i < rows + 200; ++i) {
            q.prepare(QStringLiteral("INSERT INTO Filler VALUES (?)"));
            q.addBindValue(QString(500, QLatin1Char('a' + i % 26)));
            ASSERT_TRUE(q.exec());
        }
        db.commit();
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Filler WHERE rowid > %1").arg(rows)));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
}

qint64 FillerRows(const QString& path) {
    qint64 n = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rd"));
        db.setDatabaseName(path);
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
    std::function<void(const QString& compactedPath)> spoil;

  protected:
    bool Compact() override {
        if (!DatabaseUpkeep::Compact()) return false;
        if (spoil) spoil(CompactedPath());
        return true;
    }
};

class DatabaseUpkeepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = drive_.ProgramFolder();
        MakeDatabase(upkeep_.LivePath(), 30);
        test::WriteOldFile(upkeep_.BackupPath(), "older backup");
        liveBefore_ = ReadAll(upkeep_.LivePath());
    }
    void TearDown() override { velmora::test::SetRenameFault(nullptr); }
    QStringList DotFiles() const {
        return QDir(folder_)
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QRegularExpression(QStringLiteral("^\\.")));
    }

    test::TempDrive drive_;
    QString folder_ = drive_.ProgramFolder();
    SpoilableUpkeep upkeep_{folder_};
    QByteArray liveBefore_;
};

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

TEST_F(DatabaseUpkeepTest, MissingDatabaseIsLeftAlone) {
    QFile::remove(upkeep_.LivePath());
    const DatabaseUpkeep::Result r = upkeep_.Run();
    EXPECT_FALSE(r.compacted);
    EXPECT_FALSE(QFile::exists(upkeep_.LivePath()));
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
}

struct FaultCase {
    const char* name;
    std::function<void(DatabaseUpkeepTest&, SpoilableUpkeep&)> inject;
    bool liveReplaced;  // the compacted copy became the live file
    bool compactedLeft; // the copy waits for the next start
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepFaultTest : public DatabaseUpkeepTest,
                        public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpkeepFaultTest, LiveDatabaseAndBackupSurvive) {
    const FaultCase& c = GetParam();
    c.inject(*this, upkeep_);
    upkeep_.Run();
    velmora::test::SetRenameFault(nullptr);

    // Whatever failed, a usable live database is there with all its rows.
    ASSERT_TRUE(QFile::exists(upkeep_.LivePath()));
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(upkeep_.LivePath()));
    EXPECT_EQ(FillerRows(upkeep_.LivePath()), 30);
    if (c.liveReplaced) {
        EXPECT_LT(QFileInfo(upkeep_.LivePath()).size(), liveBefore_.size());
    } else {
        EXPECT_EQ(ReadAll(upkeep_.LivePath()), liveBefore_);
    }
    // The older backup stays until a complete new one takes its name.
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
    EXPECT_EQ(QFileInfo::exists(upkeep_.CompactedPath()), c.compactedLeft);
}

bool EndsWith(const QString& path, const char* tail) {
    return path.endsWith(QLatin1String(tail));
}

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
                  true, false}),
    [](const auto& info) { return std::string(info.param.name); });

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
    const Damage damages[] = {
        {"not a database", [](QFile& f) { f.write(QByteArray(f.size(), '\x5A')); }},
        {"pages after the first spoiled",
         [](QFile& f) {
             f.seek(4096);
             f.write(QByteArray(f.size() - 4096, '\xA5'));
         }},
    };
    for (const Damage& d : damages) {
        QFile::remove(upkeep_.LivePath());
        MakeDatabase(upkeep_.LivePath(), 30);
        {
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

struct LiveFileCase {
    const char* name;
    std::function<void(DatabaseUpkeepTest&, DatabaseUpkeep&)> make;
    DatabaseUpkeep::LiveFile live;
    qint64 liveRows;       // rows of the live file afterwards; -1: no live file
    QByteArray backupLeft; // empty: the backup as it was made
};
void PrintTo(const LiveFileCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepLiveFileTest : public DatabaseUpkeepTest,
                           public ::testing::WithParamInterface<LiveFileCase> {};

// The shipped database of the upkeep's program folder, with that many rows.
void MakeShipped(const DatabaseUpkeep& u, int rows) {
    const QString shipped = SettingsDatabase::ShippedPath(QFileInfo(u.LivePath()).path());
    QDir().mkpath(QFileInfo(shipped).path());
    MakeDatabase(shipped, rows);
}

TEST_P(UpkeepLiveFileTest, MissingLiveFileNeverCostsTheBackup) {
    const LiveFileCase& c = GetParam();
    QFile::remove(upkeep_.LivePath());
    c.make(*this, upkeep_);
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
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), c.backupLeft.isEmpty() ? backup : c.backupLeft);
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_TRUE(DotFiles().isEmpty()) << DotFiles().join(' ').toStdString();
}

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
        LiveFileCase{"DamagedBackupStaysBesideShipped",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) { MakeShipped(u, 5); },
                     DatabaseUpkeep::LiveFile::MadeFromShipped, 5, "older backup"},
        LiveFileCase{"EmptyBackupStaysBesideShipped",
                     [](DatabaseUpkeepTest&, DatabaseUpkeep& u) {
                         test::WriteOldFile(u.BackupPath(), QByteArray());
                         MakeShipped(u, 5);
                     },
                     DatabaseUpkeep::LiveFile::MadeFromShipped,
                     5,
                     {}},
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

struct JournalCase {
    const char* name;
    const char* suffix;
    QByteArray content;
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
    test::WriteOldFile(journal, c.content);

    const DatabaseUpkeep::Result r = upkeep_.Run();

    EXPECT_FALSE(r.swapped);
    EXPECT_EQ(ReadAll(upkeep_.LivePath()), liveBefore_);
    EXPECT_EQ(ReadAll(upkeep_.BackupPath()), "older backup");
    ASSERT_TRUE(QFile::exists(journal));
    EXPECT_EQ(ReadAll(journal), c.content);
    EXPECT_FALSE(QFile::exists(upkeep_.CompactedPath()));
    EXPECT_TRUE(DotFiles().isEmpty()) << DotFiles().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Journals, UpkeepJournalTest,
                         ::testing::Values(
                             // SQLite takes a journal that begins with a non-zero byte for an
                             // interrupted write and rolls it back at the next read-write open.
                             JournalCase{"RollbackJournal", "-journal", QByteArray(1024, '\x01')},
                             JournalCase{"EmptiedJournalHeader", "-journal", QByteArray(512, '\0')},
                             JournalCase{"WriteAheadLog", "-wal", QByteArray(4096, '\x02')}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
