// The start's compaction swap against another program at work on the live
// settings file: whatever it commits is in the live file afterwards, and it
// can go on committing; the swap is made only where nobody else has the file.
#include "settings/database_hold.h"
#include "settings/database_upkeep.h"
#include "support/fake_clock.h"
#include "support/sql_files.h"
#include "support/sqlite_committer.h"
#include "support/temp_drive.h"
#include "support/wal_holder.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {
namespace {

// A connection of its own, as another program's would be: SQLite's locks
// are the file system's, and the hold's lock is one of its own open file,
// so this process's other connections meet it as another program does.
class OtherConnection {
  public:
    explicit OtherConnection(const QString& path) {
        static QAtomicInteger<int> counter;
        name_ = QStringLiteral("other-%1").arg(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        // Refused at once where a writer must wait.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        open_ = db.open();
        QSqlQuery read(db);
        open_ = open_ && read.exec(QStringLiteral("SELECT COUNT(*) FROM Commits")) && read.next();
    }
    ~OtherConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool IsOpen() const { return open_; }
    // Commits one row; an empty text when it was made, else why not.
    QString Commit(qint64 n) { return Exec(QStringLiteral("INSERT INTO Commits VALUES (?)"), n); }
    // Changes the first row to n: the file changes, its count of rows not.
    QString Change(qint64 n) {
        return Exec(QStringLiteral("UPDATE Commits SET n = ? WHERE n = 0"), n);
    }

  private:
    QString Exec(const QString& statement, qint64 n) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        q.prepare(statement);
        q.addBindValue(n);
        return q.exec() ? QString() : q.lastError().text();
    }

    QString name_;
    bool open_ = false;
};

// The upkeep with a moment between its compaction and its swap, for another
// program to act in.
class UpkeepWithAMoment : public DatabaseUpkeep {
  public:
    using DatabaseUpkeep::DatabaseUpkeep;
    std::function<void()> afterCompaction;

  protected:
    bool Compact() override {
        const bool made = DatabaseUpkeep::Compact();
        if (afterCompaction) afterCompaction();
        return made;
    }
};

// A live settings file with room for the compaction to win: the table of
// commits lies behind the pages freed, and the compaction moves it.
void MakeLive(const QString& path, bool walMode) {
    QStringList make = {QStringLiteral("CREATE TABLE GeneralSettings (OEMLogo TEXT)"),
                        QStringLiteral("INSERT INTO GeneralSettings VALUES ('VM')"),
                        QStringLiteral("CREATE TABLE Filler (Data TEXT)"),
                        QStringLiteral("INSERT INTO Filler VALUES (printf('%.*c', 4000, 'a'))")};
    for (int i = 0; i < 6; ++i)
        make << QStringLiteral("INSERT INTO Filler SELECT Data FROM Filler");
    make << QStringLiteral("CREATE TABLE Commits (n INTEGER)")
         << QStringLiteral("INSERT INTO Commits VALUES (0)")
         << QStringLiteral("DELETE FROM Filler WHERE rowid > 2");
    if (walMode) make << QStringLiteral("PRAGMA journal_mode=WAL");
    for (const QString& statement : make)
        test::Sql(path, statement);
}

QSet<qint64> CommitsIn(const QString& path) {
    QSet<qint64> rows;
    for (const QVariant& n : test::SqlColumn(path, QStringLiteral("SELECT n FROM Commits")))
        rows.insert(n.toLongLong());
    return rows;
}

enum class Other {
    KeptFromBefore,   // has the file open from before the start
    CommitsMeanwhile, // opens it after the compaction, commits and closes
    OpensMeanwhile,   // opens it after the compaction and keeps it
    CommitsInWalMode, // the file is in WAL mode; commits and closes meanwhile
    // The file is in WAL mode; commits meanwhile and is killed before it
    // closes the file: its commit is only in the log beside it.
    CommitsInWalModeAndIsKilled,
};

struct CommitCase {
    const char* name;
    Other other;
    bool committedMeanwhile; // the commit after the compaction was made
    bool swapped;
    // The hold's answer at the swap; empty: no swap was tried.
    std::optional<DatabaseHold::Replaced> swap;
};
void PrintTo(const CommitCase& c, std::ostream* os) {
    *os << c.name;
}

class UpkeepBesideAnotherProgram : public ::testing::TestWithParam<CommitCase> {
  protected:
    test::TempDrive drive_;
    QString folder_ = drive_.ProgramFolder();
    FakeClock clock_;
    UpkeepWithAMoment upkeep_{folder_, clock_};
};

// Every commit the other program was told was made is in the live file
// afterwards, and it goes on committing without a refusal.
TEST_P(UpkeepBesideAnotherProgram, LosesNoCommitAndRefusesNoneAfterwards) {
    const CommitCase& c = GetParam();
    const QString live = upkeep_.LivePath();
    MakeLive(live,
             c.other == Other::CommitsInWalMode || c.other == Other::CommitsInWalModeAndIsKilled);
    QSet<qint64> committed = {0};
    std::unique_ptr<OtherConnection> other;
    if (c.other == Other::KeptFromBefore) {
        other = std::make_unique<OtherConnection>(live);
        ASSERT_TRUE(other->IsOpen());
        ASSERT_EQ(other->Commit(1), QString());
        committed << 1;
    }
    bool committedMeanwhile = false;
    upkeep_.afterCompaction = [&] {
        if (c.other == Other::OpensMeanwhile) {
            other = std::make_unique<OtherConnection>(live);
            ASSERT_TRUE(other->IsOpen());
        } else if (c.other == Other::CommitsInWalModeAndIsKilled) {
            committedMeanwhile =
                test::CommitInWalModeAndDie(live, "UPDATE Commits SET n = 2 WHERE n = 0");
            ASSERT_GT(QFileInfo(live + "-wal").size(), 0);
            if (committedMeanwhile) committed = {2};
        } else if (c.other != Other::KeptFromBefore) {
            OtherConnection meanwhile(live);
            ASSERT_TRUE(meanwhile.IsOpen());
            committedMeanwhile = meanwhile.Change(2).isEmpty();
            if (committedMeanwhile) committed = {2};
        }
    };

    const DatabaseUpkeep::Result r = upkeep_.Run();

    // Nothing is compacted under a program that has the file open already.
    EXPECT_EQ(r.compacted, c.other != Other::KeptFromBefore);
    EXPECT_EQ(r.swapped, c.swapped);
    EXPECT_EQ(r.swap, c.swap);
    EXPECT_EQ(committedMeanwhile, c.committedMeanwhile);
    // A copy that did not take the live name is not kept.
    EXPECT_FALSE(QFileInfo::exists(upkeep_.CompactedPath()));
    if (other) {
        EXPECT_EQ(other->Commit(3), QString());
        committed << 3;
        other.reset();
    }
    EXPECT_EQ(CommitsIn(live), committed);
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(live));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpkeepBesideAnotherProgram,
    ::testing::Values(
        // The file stays under the program that has it open.
        CommitCase{"KeptConnectionKeepsItsFile", Other::KeptFromBefore, false, false, std::nullopt},
        // A writer waits until the swap is made, and then writes to the new file.
        CommitCase{"WriterIsHeldOffUntilTheSwap", Other::CommitsMeanwhile, false, true,
                   DatabaseHold::Replaced::Yes},
        CommitCase{"OpenedMeanwhileKeepsItsFile", Other::OpensMeanwhile, false, false,
                   DatabaseHold::Replaced::OpenElsewhere},
        // WAL mode takes no writer's lock on the file: the change is seen.
        CommitCase{"CommitInWalModeStopsTheSwap", Other::CommitsInWalMode, true, false,
                   DatabaseHold::Replaced::Changed},
        // The file is as the compaction read it, and nobody has it open; its
        // log holds a commit that would be applied to the compacted file.
        CommitCase{"WalCommitOfAKilledWriterStopsTheSwap", Other::CommitsInWalModeAndIsKilled, true,
                   false, DatabaseHold::Replaced::Journal}),
    [](const auto& info) { return std::string(info.param.name); });

// A real program committing every 30 ms on a connection it keeps, in
// rollback-journal mode, while the start runs: in every start of the loop
// each commit it was told was made is in the live file afterwards, and none
// of its later commits is refused.
TEST(UpkeepBesideACommittingProgram, EveryAcknowledgedCommitIsKeptInEveryStart) {
    test::TempDrive drive;
    FakeClock clock;
    DatabaseUpkeep upkeep(drive.ProgramFolder(), clock);
    MakeLive(upkeep.LivePath(), false);
    QSet<qint64> committed = {0};
    for (int start = 0; start < 8; ++start) {
        test::SqliteCommitter other(upkeep.LivePath(), start * 100000 + 1);
        ASSERT_TRUE(other.IsCommitting());
        ASSERT_TRUE(other.WaitForCommits(3));

        const DatabaseUpkeep::Result r = upkeep.Run();

        ASSERT_TRUE(other.WaitForCommits(3));
        other.Stop();
        EXPECT_FALSE(r.swapped) << "start " << start;
        EXPECT_TRUE(other.Errors().isEmpty())
            << "start " << start << ": " << other.Errors().join('\n').toStdString();
        for (qint64 n : other.Committed())
            committed << n;
        const QSet<qint64> kept = CommitsIn(upkeep.LivePath());
        EXPECT_TRUE(kept.contains(committed))
            << "start " << start << ": " << (committed - kept).size() << " commits lost";
        EXPECT_TRUE(DatabaseUpkeep::IsIntact(upkeep.LivePath()));
    }
    // With nobody at the file, the next start compacts it with every commit.
    const DatabaseUpkeep::Result r = upkeep.Run();
    EXPECT_TRUE(r.swapped);
    EXPECT_EQ(CommitsIn(upkeep.LivePath()), committed);
}

} // namespace
} // namespace velmora
