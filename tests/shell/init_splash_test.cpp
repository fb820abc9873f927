/*
 * Runs the splash window's start against a throwaway program folder and checks what it leaves
 * behind: the run state, the files in the folder, the dialogs, the programs started, and whether
 * the main window or the program's end follows. A test first lays out files, locks, records or
 * faults, then calls Load, which answers Show or EndProgram. After Show, StartupHandOver is called
 * directly or reached by the delay timer or a double click, and the outcome arrives in one of two
 * callbacks. The clock is a fake, so names and lines that carry the time can be worked out by the
 * test.
 */
#include "platform/core/file_in_use.h"
#include "settings/database_upkeep.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/init_splash_window.h"
#include "startup/program_ending.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_check.h"
#include "startup/upgrade_record.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"

#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"
#include "support/unwritable_folder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMetaObject>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::ReadAll;

// The source the program folders are copied from; the tests change their copies, not this file.
const QString kShipped = velmora::test::ShippedDatabaseFile();

// Writes one field of the only row of a table in the live database.
void SetField(const QString& db, const QString& table, const QString& field,
              const QVariant& value) {
    {
        // The connection and the query live in a block of their own, because removeDatabase must
        // not find a handle still using the connection.
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("set"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        // Table and field names cannot be bound as SQL values, so they are put into the text; the
        // value is bound, which lets a null QVariant arrive as NULL. There is no WHERE, so the
        // update relies on the table having one row.
        q.prepare(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, field));
        q.addBindValue(value);
        ASSERT_TRUE(q.exec());
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("set"));
}

// Spoils every page of a database file but the first: the file still opens,
// and nothing in it can be read.
void DamageAllButFirstPage(const QString& db) {
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // With one page or less there would be nothing to spoil. A file of 12288 bytes gets 8192 bytes
    // overwritten from offset 4096 on and keeps its length, so its size does not give the damage
    // away.
    ASSERT_GT(size, 4096);
    f.seek(4096);
    f.write(QByteArray(size - 4096, '\xA5'));
}

// A program folder holding the shipped database and a live copy of it.
QString MakeProgramFolder(const test::TempDrive& drive) {
    const QString folder = drive.ProgramFolder();
    QDir().mkpath(folder + QStringLiteral("/Shipped"));
    EXPECT_TRUE(QFile::copy(kShipped, folder + QStringLiteral("/Shipped/Velmora.mdb")))
        << kShipped.toStdString();
    // QFile::copy does not replace an existing file, so this also expects a folder that has no
    // live database yet.
    EXPECT_TRUE(QFile::copy(kShipped, folder + QStringLiteral("/Velmora.mdb")));
    // The copy takes over the permissions of its source, which may be read-only, while the tests
    // and the start both have to write the live file.
    QFile(folder + QStringLiteral("/Velmora.mdb"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return folder;
}

// The members are built from top to bottom: drive_ gives the place for folder_, and splash_ is
// built from the members above it, so it is also destroyed before them. The folder with its two
// databases is therefore there before a test begins. A test changes files first and calls Load
// after that.
class InitSplashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The callbacks count instead of showing a window or quitting. A hand-over that ran twice
        // would be seen as 2, and one that took the wrong way as a count in the other member.
        splash_.showMainWindow = [this] { ++mainShown_; };
        splash_.endProgram = [this] { ++ended_; };
    }
    // The wait cursor that Load sets belongs to the application, not to the window, and would
    // otherwise last into the next test.
    void TearDown() override { SetNormalCursor(); }

    QString Live() const { return folder_ + QStringLiteral("/Velmora.mdb"); }
    QString File(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    // Gives null when no child has this type and object name. The callers use the result at once,
    // so a renamed control stops the test.
    template <typename T> T* Child(const char* name) {
        return splash_.findChild<T*>(QLatin1String(name));
    }
    // Calls the timeout signal by name, so its slots run before this returns and no test has to
    // wait for the interval. The timer's own state is not changed, and it need not be active.
    static void Fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout"); }

    test::TempDrive drive_;
    QString folder_ = MakeProgramFolder(drive_);
    FakeClock clock_;
    test::ScriptedDialogs dialogs_;
    test::RecordingShell shell_;
    RunState state_;
    SettingsDatabase database_;
    InitSplashWindow splash_{folder_, state_, database_, clock_, dialogs_, shell_};
    int mainShown_ = 0;
    int ended_ = 0;
};

TEST_F(InitSplashTest, LoadKeepsDatabaseAndBuildsVersionText) {
    SetField(Live(), QStringLiteral("RevisionInfo"), QStringLiteral("Revision"),
             QStringLiteral("Revision: 4.2"));
    // Read after SetField, so these bytes hold the new revision. The backup must equal the live
    // file as it stood when Load began, not as Load left it.
    const QByteArray before = ReadAll(Live());

    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);

    EXPECT_EQ(state_.VersionText.toUtf8(),
              QByteArray("Version:\n\r22.04.04.VM\n\rRevision: 4.2\n\rBuild: 040415:1240"));
    EXPECT_EQ(Child<QLabel>("lblVersion")->text(), state_.VersionText);
    EXPECT_EQ(ReadAll(File(QStringLiteral("Backup_Velmora.mdb"))), before);
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(Live()));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("Compacted_Velmora.mdb"))));
    // The values are in the run state by now, and the start does not keep the database open after
    // reading them.
    EXPECT_FALSE(database_.IsOpen());
    EXPECT_EQ(state_.OemLogoCode, QString());
    EXPECT_FALSE(state_.AlertProgramPresent);
    EXPECT_EQ(state_.ProgressStep, 0);
    EXPECT_EQ(splash_.pos(), splash_.CentredPosition());
    auto* progress = Child<QTimer>("tmrProgressBar");
    auto* delay = Child<QTimer>("tmrStartupDelay");
    EXPECT_TRUE(progress->isActive());
    // The delay of 5000 ms has room for ten ticks of 500 ms, which matches the ten steps of the
    // bar.
    EXPECT_EQ(progress->interval(), 500);
    EXPECT_TRUE(delay->isActive());
    EXPECT_EQ(delay->interval(), 5000);
    // Qt gives null when no override cursor is set, so this is asserted before the shape is read.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(InitSplashTest, OemCodeAndAlertProgram) {
    SetField(Live(), QStringLiteral("GeneralSettings"), QStringLiteral("OEMLogo"),
             QStringLiteral("QRT"));
    // LoadKeepsDatabaseAndBuildsVersionText expects the flag to be false without this file. A file
    // at the path is what turns it true.
    test::WriteOldFile(AlertProgramPath());
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    EXPECT_EQ(state_.OemLogoCode, QStringLiteral("QRT"));
    EXPECT_TRUE(state_.AlertProgramPresent);
}

TEST_F(InitSplashTest, NullOemFieldKeepsDefaultCode) {
    // An invalid QVariant is bound as NULL. A field without a value must leave the code at "VM"
    // and must not stop the start.
    SetField(Live(), QStringLiteral("GeneralSettings"), QStringLiteral("OEMLogo"), QVariant());
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    EXPECT_EQ(state_.OemLogoCode, QStringLiteral("VM"));
}

TEST_F(InitSplashTest, MissingDatabaseIsMadeFromShipped) {
    // There is no backup in the folder either, so the shipped database is the one source left, and
    // no dialog is needed to get to Show.
    QFile::remove(Live());
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(Live()));
    EXPECT_FALSE(state_.VersionText.isEmpty());
}

TEST_F(InitSplashTest, NoUsableDatabaseEndsWithMessage) {
    // make spoils a good program folder in one way, and says is the wording expected right after
    // the quoted path of the live database. This tells a database that cannot be made from one
    // that cannot be read.
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> make;
        const char* says;
    };
    const Case cases[] = {
        {"no database anywhere",
         [](const QString& folder) {
             QFile::remove(folder + QStringLiteral("/Velmora.mdb"));
             QFile::remove(folder + QStringLiteral("/Shipped/Velmora.mdb"));
         },
         "cannot be created"},
        {"empty revision",
         [](const QString& folder) {
             // QString("") is not null, so it is bound as an empty text and not as NULL. The row
             // is there and readable, yet a revision without text is refused just like a missing
             // row.
             SetField(folder + QStringLiteral("/Velmora.mdb"), QStringLiteral("RevisionInfo"),
                      QStringLiteral("Revision"), QString(""));
         },
         "cannot be read"},
        {"no revision row",
         [](const QString& folder) {
             QSqlDatabase c =
                 QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("del"));
             c.setDatabaseName(folder + QStringLiteral("/Velmora.mdb"));
             ASSERT_TRUE(c.open());
             // The query is a temporary that ends with this statement, so it no longer uses the
             // connection when close is called.
             QSqlQuery(c).exec(QStringLiteral("DELETE FROM RevisionInfo"));
             c.close();
         },
         "cannot be read"},
    };
    // Folder, state, database and dialogs are new for each case, so nothing left by one case can
    // satisfy the checks of the next.
    for (const Case& c : cases) {
        test::TempDrive drive;
        const QString folder = MakeProgramFolder(drive);
        c.make(folder);
        // This cannot be done inside the lambda, where the handle c still uses the connection. For
        // the cases that never opened "del", removing an unknown name does nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("del"));
        test::ScriptedDialogs dialogs;
        RunState state;
        SettingsDatabase database;
        InitSplashWindow splash(folder, state, database, clock_, dialogs, shell_);
        EXPECT_EQ(splash.Load(), InitSplashWindow::LoadResult::EndProgram) << c.name;
        ASSERT_EQ(dialogs.shown().size(), 1) << c.name;
        EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Velmora - Cannot Start"));
        EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Critical);
        EXPECT_TRUE(dialogs.shown()[0].text.contains(
            QStringLiteral("\"%1\" %2")
                .arg(QDir::toNativeSeparators(folder + QStringLiteral("/Velmora.mdb")),
                     QLatin1String(c.says))))
            << c.name << ": " << dialogs.shown()[0].text.toStdString();
        // A delay timer left running would still hand over to the main window after the start had
        // been refused.
        EXPECT_FALSE(splash.findChild<QTimer*>(QStringLiteral("tmrStartupDelay"))->isActive());
        EXPECT_FALSE(database.IsOpen());
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Compacted_Velmora.mdb"))) << c.name;
    }
}

// The hand-over says what Load says when the main window's settings do not
// open after all.
TEST_F(InitSplashTest, DatabaseMessageOfTheHandOverIsLoads) {
    SetField(Live(), QStringLiteral("RevisionInfo"), QStringLiteral("Revision"), QString(""));
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::EndProgram);
    // Opened by hand to give the state of a hand-over that has the database in use. The message
    // call must close it again, as the last check of this test shows.
    ASSERT_TRUE(database_.Open(Live()));

    splash_.SayDatabaseCannotBeRead();

    ASSERT_EQ(dialogs_.shown().size(), 2);
    const auto& load = dialogs_.shown()[0];
    const auto& handOver = dialogs_.shown()[1];
    EXPECT_EQ(handOver.title, QStringLiteral("Velmora - Cannot Start"));
    EXPECT_EQ(handOver.text, QStringLiteral("The settings database \"%1\" cannot be "
                                            "read.\n\rVelmora cannot start.")
                                 .arg(QDir::toNativeSeparators(Live())));
    // The literal above fixes the wording; these comparisons tie the two messages together, so a
    // change made to one of them alone is noticed.
    EXPECT_EQ(handOver.title, load.title);
    EXPECT_EQ(handOver.text, load.text);
    EXPECT_EQ(handOver.icon, load.icon);
    EXPECT_EQ(handOver.buttons, load.buttons);
    EXPECT_FALSE(database_.IsOpen());
}

TEST_F(InitSplashTest, MissingLiveIsRestoredFromIntactBackup) {
    // The office's settings survive only in the backup.
    SetField(Live(), QStringLiteral("GeneralSettings"), QStringLiteral("OEMLogo"),
             QStringLiteral("QRT"));
    const QString backup = File(QStringLiteral("Backup_Velmora.mdb"));
    // Renamed, not copied, so the live file is missing and the backup is the one database that
    // holds "QRT". Finding that code after Load proves that the backup was used and not the
    // shipped database, which is there too.
    ASSERT_TRUE(QFile::rename(Live(), backup));
    const QByteArray before = ReadAll(backup);

    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);

    EXPECT_EQ(state_.OemLogoCode, QStringLiteral("QRT"));
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(Live()));
    // The restore must copy the backup and not move it, or a second failure would find no backup
    // left.
    EXPECT_EQ(ReadAll(backup), before);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Settings Restored"));
    EXPECT_TRUE(dialogs_.shown()[0].text.contains(QStringLiteral("restored from the backup")))
        << dialogs_.shown()[0].text.toStdString();
    EXPECT_EQ(dialogs_.shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs_.shown()[0].buttons, DialogButtons::Ok);
}

TEST_F(InitSplashTest, DamagedLiveIsKeptAndRestoredFromIntactBackup) {
    // The office's settings are in the backup; the live file is damaged.
    SetField(Live(), QStringLiteral("GeneralSettings"), QStringLiteral("OEMLogo"),
             QStringLiteral("QRT"));
    const QString backup = File(QStringLiteral("Backup_Velmora.mdb"));
    // Copied before the damage is done, so the backup is intact and holds "QRT" while the live
    // file keeps its name and loses its content.
    ASSERT_TRUE(QFile::copy(Live(), backup));
    const QByteArray backupBefore = ReadAll(backup);
    DamageAllButFirstPage(Live());
    const QByteArray damaged = ReadAll(Live());

    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);

    EXPECT_EQ(state_.OemLogoCode, QStringLiteral("QRT"));
    EXPECT_FALSE(state_.VersionText.isEmpty());
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(Live()));
    EXPECT_EQ(ReadAll(backup), backupBefore);
    // The kept name is made from the time. The fake clock gives the test the same time that Load
    // used, so the name can be computed instead of searched for.
    const QString kept = File(DatabaseUpkeep::KeptDamagedName(clock_.Now()));
    // The damaged file is kept byte for byte, so it can still be looked into after the restore.
    EXPECT_EQ(ReadAll(kept), damaged);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    const auto& box = dialogs_.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("Velmora - Settings Restored"));
    EXPECT_EQ(box.text,
              QStringLiteral("The settings database \"%1\" was damaged.\n\r"
                             "The settings were restored from the backup \"%2\".\n\r"
                             "The damaged file was kept as \"%3\".\n\r"
                             "Settings changed since the last start may need to be made again.")
                  .arg(QDir::toNativeSeparators(Live()), QDir::toNativeSeparators(backup),
                       QDir::toNativeSeparators(kept)));
    EXPECT_EQ(box.icon, DialogIcon::Warning);
    EXPECT_EQ(box.buttons, DialogButtons::Ok);

    // And the start goes on to the main window.
    splash_.StartupHandOver();
    EXPECT_EQ(mainShown_, 1);
    EXPECT_EQ(ended_, 0);
}

TEST_F(InitSplashTest, DamagedLiveThatCannotBeRestoredEndsWithMessage) {
    const QString backup = File(QStringLiteral("Backup_Velmora.mdb"));
    ASSERT_TRUE(QFile::copy(Live(), backup));
    DamageAllButFirstPage(Live());
    const QByteArray damaged = ReadAll(Live());
    // Nothing can take the live name: neither the backup's copy nor the
    // damaged file going back.
    test::SetRenameFault([](const QString&, const QString& to) {
        return to.endsWith(QLatin1String("/Velmora.mdb")) ? EIO : 0;
    });

    const InitSplashWindow::LoadResult result = splash_.Load();
    // Taken off before the first check, because a failed ASSERT leaves the test at once and would
    // leave the fault set.
    test::SetRenameFault(nullptr);

    EXPECT_EQ(result, InitSplashWindow::LoadResult::EndProgram);
    const QString kept = File(DatabaseUpkeep::KeptDamagedName(clock_.Now()));
    // The live name stays empty in this case, so the kept file is where the user's damaged
    // settings are found, and the message has to name it.
    EXPECT_EQ(ReadAll(kept), damaged);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Cannot Start"));
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("The settings database \"%1\" is damaged and cannot be restored "
                             "from the backup \"%2\".\n\rThe damaged file was kept as "
                             "\"%3\".\n\rVelmora cannot start.")
                  .arg(QDir::toNativeSeparators(Live()), QDir::toNativeSeparators(backup),
                       QDir::toNativeSeparators(kept)));
}

TEST_F(InitSplashTest, DatabaseMadeFromShippedNeverReplacesBackup) {
    // A backup that cannot be read is not restored, and not overwritten
    // either: it goes aside under its kept name at once.
    QFile::remove(Live());
    const QString backup = File(QStringLiteral("Backup_Velmora.mdb"));
    // Plain text instead of a database. With the live file gone and the backup unreadable, the
    // start falls through to the shipped database.
    test::WriteOldFile(backup, "older backup, damaged");

    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);

    const QString kept = File(DatabaseUpkeep::KeptDamagedBackupName(clock_.Now()));
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(Live()));
    EXPECT_EQ(ReadAll(kept), QByteArray("older backup, damaged"));
    // The backup's name stays free after this start: the shipped settings must not take the place
    // of the office's backup.
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("Compacted_Velmora.mdb"))));
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Settings Replaced"));
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("The settings database \"%1\" was missing.\n\rThe backup \"%2\" is "
                             "damaged.\n\rVelmora starts with the settings it was installed "
                             "with; the office's settings must be made again.\n\rThe backup was "
                             "kept as \"%3\".")
                  .arg(QDir::toNativeSeparators(Live()), QDir::toNativeSeparators(backup),
                       QDir::toNativeSeparators(kept)));
}

TEST_F(InitSplashTest, UnwritableProgramFolderEndsWithMessage) {
    // Readable by anyone: only the folder is out of reach.
    QFile(Live()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    InitSplashWindow::LoadResult result;
    {
        // Lives in a block of its own, so the folder can be written again before the checks run
        // and before the temporary drive has to be cleaned up. The result is declared outside to
        // outlast it.
        test::UnwritableFolder locked(drive_.Root(), folder_);
        // Permission bits do not stop a user such as root. Without this check a folder that could
        // still be written would make the test fail in a misleading way.
        ASSERT_TRUE(locked.IsUnwritable());
        result = splash_.Load();
    }
    EXPECT_EQ(result, InitSplashWindow::LoadResult::EndProgram);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Cannot Start"));
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("The program folder \"%1\" cannot be written.\n\rVelmora cannot "
                             "start.")
                  .arg(QDir::toNativeSeparators(folder_)));
    EXPECT_EQ(dialogs_.shown()[0].icon, DialogIcon::Critical);
    EXPECT_FALSE(Child<QTimer>("tmrStartupDelay")->isActive());
    EXPECT_FALSE(database_.IsOpen());
    // A backup would show that the start had gone on to the upkeep of the database before it
    // noticed the folder.
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("Backup_Velmora.mdb"))));
}

// A lock left by a run that was killed, in a folder this user cannot change:
// no copy runs, and the start says what is wrong instead of "already running".
TEST_F(InitSplashTest, StaleLockInAFolderThatCannotBeWrittenIsToldAsSuch) {
    QFile(Live()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    // The lock as a run leaves it, with the number of a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    // Read before the wait for the end, while QProcess still knows the number.
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QByteArray lock;
    {
        // A real lock is taken so that the lines after the process number are the ones Qt writes
        // on this computer. The file is read while the lock is held, since unlock removes it.
        QLockFile earlier(InstanceLockPath(folder_));
        ASSERT_TRUE(earlier.tryLock(0));
        lock = ReadAll(InstanceLockPath(folder_));
        earlier.unlock();
    }
    // Swaps the first line and keeps the rest from its line break on. With 77 as the ended
    // process, "4321\nVelmora\nhost\n" becomes "77\nVelmora\nhost\n".
    lock = QByteArray::number(deadPid) + lock.mid(lock.indexOf('\n'));
    test::WriteOldFile(InstanceLockPath(folder_), lock);
    QFile(InstanceLockPath(folder_))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    InitSplashWindow::LoadResult result;
    {
        test::UnwritableFolder locked(drive_.Root(), folder_);
        ASSERT_TRUE(locked.IsUnwritable());
        result = splash_.Load();
    }
    EXPECT_EQ(result, InitSplashWindow::LoadResult::EndProgram);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Cannot Start"));
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("The program folder \"%1\" cannot be written: the lock \"%2\" left "
                             "by an earlier run cannot be removed.\n\rGive this user the right to "
                             "change the folder, then start Velmora again.\n\rVelmora cannot "
                             "start.")
                  .arg(QDir::toNativeSeparators(folder_),
                       QDir::toNativeSeparators(InstanceLockPath(folder_))));
    // The marker is what a second start leaves for a copy that is running. None runs here, so none
    // may be left.
    EXPECT_FALSE(QFile::exists(PopUpMarkerPath(folder_)));
    EXPECT_EQ(ReadAll(InstanceLockPath(folder_)), lock);
}

// In a program folder shared by several workstations, a lock naming another
// computer belongs to a run there, whatever its process number means here:
// the start takes it for a copy already running (it leaves the marker and
// ends), never for a stale lock of its own to be told as a folder that cannot
// be written.
TEST_F(InitSplashTest, AnotherComputersLockIsACopyRunningThere) {
    // A process number that runs nothing here.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // Three lines as in a lock of Qt's: process number, program name, computer name. The name
    // contains this computer's own name but is not equal to it, so a comparison of part of the
    // name would go wrong. The number alone would make the lock look stale.
    const QByteArray lock = QByteArray::number(deadPid) + "\nVelmora\nanother-workstation-" +
                            QSysInfo::machineHostName().toUtf8() + "\n";
    test::WriteOldFile(InstanceLockPath(folder_), lock);

    EXPECT_EQ(splash_.Load(), InitSplashWindow::LoadResult::EndProgram);

    EXPECT_TRUE(dialogs_.shown().isEmpty());
    EXPECT_TRUE(QFile::exists(PopUpMarkerPath(folder_)));
    // The lock belongs to the other computer's run, so its bytes must be as they were; a start
    // that broke it would let two copies into one folder.
    EXPECT_EQ(ReadAll(InstanceLockPath(folder_)), lock);
}

// A lock that cannot be made because the drive is full says so.
TEST_F(InitSplashTest, FullDriveIsToldAsFull) {
    QFile(Live()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    const QString probeFolder = folder_ + QLatin1Char('/');
    // Refuses to create a file below the program folder and lets other opens through, among them
    // opening a file that exists. The slash at the end of probeFolder keeps a neighbouring folder
    // whose name merely begins the same out of it.
    test::SetOpenFault([&](const QString& path, int flags) {
        return path.startsWith(probeFolder) && (flags & O_CREAT) ? ENOSPC : 0;
    });
    InitSplashWindow::LoadResult result;
    {
        // The lock is made by Qt, out of the fault's reach: the folder refuses it.
        test::UnwritableFolder locked(drive_.Root(), folder_);
        ASSERT_TRUE(locked.IsUnwritable());
        result = splash_.Load();
    }
    // The fault refers to probeFolder, a local of this test, so it must be gone before the test is
    // left, even by a failed ASSERT.
    test::SetOpenFault(nullptr);
    EXPECT_EQ(result, InitSplashWindow::LoadResult::EndProgram);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    // Both conditions hold at once here: the folder refuses the lock and the drive is full. The
    // message has to name the full drive, since rights on the folder would not help.
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("The drive of the program folder \"%1\" is full.\n\rMake room on "
                             "the drive, then start Velmora again.\n\rVelmora cannot start.")
                  .arg(QDir::toNativeSeparators(folder_)));
}

// A second start while the bootstraps are slow to begin: a bootstrap of this
// folder runs (here a program standing for it that never takes the folder)
// and the record says the upgrade is unfinished. The start says an upgrade is
// being finished and touches nothing: no second hand-over, no upkeep.
TEST_F(InitSplashTest, ASecondStartDuringAHandOverLeavesItToTheBootstrap) {
    const QString bootstrap = File(QStringLiteral("VelmoraRestartBootstrap/") +
                                   ProgramFileName(QStringLiteral("Velmora Restart Bootstrap")));
    QDir().mkpath(QFileInfo(bootstrap).path());
    // A copy of sleep under the bootstrap's own path, so the running process is one whose program
    // file is this folder's bootstrap.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), bootstrap));
    QDir().mkpath(File(QStringLiteral("Upgrade")));
    // A file waits in the Upgrade folder, so a start that overlooked the running bootstrap would
    // have a reason to hand over again.
    test::WriteOldFile(File(QStringLiteral("Upgrade/Intro.wav")), "new intro");
    UpgradeRecord record;
    record.state = UpgradeRecord::State::Unfinished;
    record.handOvers = 1;
    ASSERT_TRUE(record.Write(folder_));
    const QByteArray recordBefore = ReadAll(UpgradeRecord::PathIn(folder_));
    const QByteArray liveBefore = ReadAll(Live());
    QProcess slow;
    // Sixty seconds outlast the checks; the process is ended by hand further down.
    slow.start(bootstrap, {QStringLiteral("60")});
    ASSERT_TRUE(slow.waitForStarted());

    EXPECT_EQ(splash_.Load(), InitSplashWindow::LoadResult::EndProgram);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Upgrade Being Finished"));
    // A second bootstrap started here would work on the same files as the first.
    EXPECT_TRUE(shell_.started.isEmpty());
    EXPECT_EQ(ReadAll(UpgradeRecord::PathIn(folder_)), recordBefore);
    EXPECT_EQ(ReadAll(Live()), liveBefore);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("Backup_Velmora.mdb"))));
    // The folder is left free for the bootstrap.
    {
        // Taken in a block of its own: it proves that the refused start gave the folder back, and
        // lets go of it again before the next start needs it.
        SingleInstance bootstrapLock(folder_);
        EXPECT_TRUE(bootstrapLock.TryTake());
    }

    // Once no bootstrap runs, the start goes on (and its hand-over finishes
    // the upgrade, as before).
    slow.kill();
    // Waits until the process is really gone. After kill alone it might still be found running,
    // and the next start would be refused too.
    slow.waitForFinished();
    test::ScriptedDialogs later;
    RunState state;
    SettingsDatabase database;
    // The next start is a new window with its own state and dialogs, as it would be in a new
    // process.
    InitSplashWindow next(folder_, state, database, clock_, later, shell_);
    EXPECT_EQ(next.Load(), InitSplashWindow::LoadResult::Show);
    EXPECT_TRUE(later.shown().isEmpty());
}

// An upgrade whose new program was on trial when its bootstrap ended (a
// kill, a power cut), its window not shown or not yet proven to stay, is put
// back by the next start of the installed program,
// before it reads the settings, which are the new program's: every file the
// upgrade replaced comes back from its copy in Temp, the new ones go to the
// leftovers, and the start says so and goes on with the old pair. A start
// that finds the folder held by another copy touches nothing.
TEST_F(InitSplashTest, AStartAfterAnUpgradeEndedOnTrialPutsItBack) {
    // The three states have the same outcome: the new program has not proven itself, so the old
    // files come back.
    for (const auto state : {UpgradeRecord::State::Trial, UpgradeRecord::State::Shown,
                             UpgradeRecord::State::Undoing}) {
        SCOPED_TRACE(int(state));
        // The round before leaves copies and leftovers in these folders, and they must not serve
        // this one.
        QDir(File(QStringLiteral("Temp"))).removeRecursively();
        QDir(File(QStringLiteral("Upgrade"))).removeRecursively();
        const QString live = SettingsDatabase::LivePath(folder_);
        test::MakeSettingsFile(live);
        // Volume marks whose settings are in the file. The old ones say 4 and are saved as the
        // copy in Temp; further down the live file is set to 9, as if the new program had changed
        // it. Reading 4 after the start proves that the copy came back.
        test::Sql(live, "UPDATE GeneralSettings SET Volume = '4'");
        const QByteArray oldSettings = test::ReadAll(live);
        test::WriteOldFile(File(QStringLiteral("Temp/Velmora upgraded 03 08 2015 20 14 06 .mdb")),
                           oldSettings);
        test::WriteOldFile(File(QStringLiteral("Temp/Intro upgraded 03 08 2015 20 14 06 .wav")),
                           "old intro");
        test::WriteOldFile(File(QStringLiteral("Prompts/Intro.wav")), "new intro");
        test::WriteOldFile(File(TrialProgramName()), "new program");
        test::Sql(live, "UPDATE GeneralSettings SET Volume = '9'");
        UpgradeRecord record;
        record.state = state;
        record.handOvers = 1;
        // Each pair names a file the upgrade put in the folder and the copy of what stood there
        // before. An empty second name means that there was nothing before, so undoing takes the
        // file away instead of bringing one back.
        record.putBack = {{TrialProgramName(), QString()},
                          {QStringLiteral("Prompts/Intro.wav"),
                           QStringLiteral("Temp/Intro upgraded 03 08 2015 20 14 06 .wav")},
                          {QStringLiteral("Velmora.mdb"),
                           QStringLiteral("Temp/Velmora upgraded 03 08 2015 20 14 06 .mdb")}};
        ASSERT_TRUE(record.Write(folder_));
        {
            // Plays the other copy that holds the folder. The block ends its hold, so that the
            // start after it can take the folder and do the work that this one had to leave alone.
            SingleInstance running(folder_);
            ASSERT_TRUE(running.TryTake());
            test::ScriptedDialogs boxes;
            RunState state;
            SettingsDatabase database;
            InitSplashWindow second(folder_, state, database, clock_, boxes, shell_);
            EXPECT_EQ(second.Load(), InitSplashWindow::LoadResult::EndProgram);
            // Still there, so the refused start has not begun to put the upgrade back.
            EXPECT_TRUE(QFile::exists(File(TrialProgramName())));
        }
        test::ScriptedDialogs boxes;
        RunState runState;
        SettingsDatabase database;
        InitSplashWindow start(folder_, runState, database, clock_, boxes, shell_);
        EXPECT_EQ(start.Load(), InitSplashWindow::LoadResult::Show);
        EXPECT_EQ(test::Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "4");
        EXPECT_EQ(test::ReadAll(File(QStringLiteral("Prompts/Intro.wav"))), "old intro");
        EXPECT_FALSE(QFile::exists(File(TrialProgramName())));
        // With the record gone, the following start will not try to undo the same upgrade again.
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder_)));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, "Velmora - Upgrade Undone");
        const QString text = boxes.shown()[0].text;
        EXPECT_TRUE(text.contains("Velmora is back as it was")) << text.toStdString();
        // The message lists what came back, so the user can see which files are the old ones
        // again.
        EXPECT_TRUE(
            text.contains(QDir::toNativeSeparators(File(QStringLiteral("Prompts/Intro.wav")))))
            << text.toStdString();
        EXPECT_TRUE(text.contains("The upgraded program was set aside as")) << text.toStdString();
    }
}

// An upgrade whose new program showed that it runs (its window stayed, or the
// user closed it) when its bootstrap ended before putting it in place and
// telling: the next start of the installed program puts it in place at the
// hand-over, tells the upgrade as the bootstrap would have, and starts it
// instead of going on itself.
TEST_F(InitSplashTest, AStartAfterTheNewProgramShowedThatItRunsPutsItInPlace) {
    // Two ways in which the new program has shown that it runs. Both have to end in the same
    // message and the same files.
    for (const auto state : {UpgradeRecord::State::Proven, UpgradeRecord::State::Exited}) {
        SCOPED_TRACE(int(state));
        test::WriteOldFile(File(QStringLiteral("Velmora")), "old program");
        test::WriteOldFile(File(TrialProgramName()), "new program");
        UpgradeRecord record;
        record.state = state;
        record.handOvers = 1;
        // The record carries a mark, but the window below is given none, so this start is the
        // installed program's and not the trial's.
        record.trialMark = QStringLiteral("9e1f");
        record.putBack = {{TrialProgramName(), QString()}};
        ASSERT_TRUE(record.Write(folder_));
        test::ScriptedDialogs boxes;
        // A shell for this round alone, since the check below counts the programs started and
        // looks at the first one.
        test::RecordingShell shell;
        RunState runState;
        SettingsDatabase database;
        InitSplashWindow start(folder_, runState, database, clock_, boxes, shell);
        int ended = 0, shown = 0;
        start.endProgram = [&] { ++ended; };
        start.showMainWindow = [&] { ++shown; };
        // Load still answers Show although the upgrade is not finished. The program is put in
        // place by StartupHandOver, so the outcome shows after that call.
        ASSERT_EQ(start.Load(), InitSplashWindow::LoadResult::Show);
        start.StartupHandOver();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(shown, 0);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, "Velmora - Upgraded");
        EXPECT_EQ(boxes.shown()[0].text,
                  "Velmora has been upgraded successfully and will restart now.");
        EXPECT_EQ(test::ReadAll(File(QStringLiteral("Velmora"))), "new program");
        EXPECT_FALSE(QFile::exists(File(TrialProgramName())));
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder_)));
        ASSERT_EQ(shell.started.size(), 1);
        // The program is started under its installed name, which by now holds the new program's
        // bytes.
        EXPECT_EQ(shell.started[0].program, File(QStringLiteral("Velmora")));
    }
}

// The program on trial is the one started with the trial's mark, directly or
// by the launcher the bootstrap started, in the bootstrap's session: it goes
// on to its window without putting its own upgrade back. A start without the
// mark is not it: it puts the upgrade back. A start with another trial's
// mark, or with this one's from another session (a launcher detached it from
// the trial), or after the trial ended, is refused: it ends at once, says
// nothing and touches nothing.
TEST_F(InitSplashTest, OnlyTheProgramWithTheTrialsMarkGoesOnAsTheProgramOnTrial) {
    // The ways a start can be treated while a trial is noted. OnTrial and Ordinary both get Show
    // from Load and differ in whether the upgrade is still there afterwards; Refused gets
    // EndProgram.
    enum class Start { OnTrial, Ordinary, Refused };
    struct Case {
        const char* mark;
        qint64 session; // the trial's, as noted; -1: not noted; -2: no trial any more
        Start start;
    };
    // The session of this test process, standing for the bootstrap's. A trial noted with own + 1
    // therefore belongs to another session, while -1 leaves nothing to compare and the mark
    // decides.
    const qint64 own = qint64(::getsid(0));
    for (const Case& c :
         {Case{"5eed", own, Start::OnTrial}, Case{"5eed", -1, Start::OnTrial},
          // Noted by a bootstrap whose session is out of sight (a container).
          Case{"5eed", 0, own == 0 ? Start::OnTrial : Start::Refused},
          Case{"", own, Start::Ordinary}, Case{"0dd", own, Start::Refused},
          Case{"5eed", own + 1, Start::Refused}, Case{"5eed", -2, Start::Refused}}) {
        SCOPED_TRACE(std::string(c.mark) + " " + std::to_string(c.session));
        test::WriteOldFile(File(TrialProgramName()), "new program");
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Trial;
        record.handOvers = 1;
        record.trialMark = QStringLiteral("5eed");
        // Keeps -2 out of the record, where it would have no meaning: it becomes -1 here, and the
        // line that tests for less than -1 then replaces the whole record with an empty one.
        record.trialSession = qMax<qint64>(c.session, -1);
        record.putBack = {{TrialProgramName(), QString()}};
        if (c.session < -1) record = UpgradeRecord{};
        ASSERT_TRUE(record.Write(folder_));
        // Both files are read after the layout is finished, so that a refused start can be held to
        // having changed neither of them.
        const QByteArray before = test::ReadAll(UpgradeRecord::PathIn(folder_));
        const QByteArray liveBefore = test::ReadAll(Live());
        test::ScriptedDialogs boxes;
        RunState runState;
        SettingsDatabase database;
        InitSplashWindow start(folder_, runState, database, clock_, boxes, shell_);
        // Has to be set before Load, which decides by it. An empty mark is the ordinary start.
        start.trialMark = QString::fromUtf8(c.mark);
        int ended = 0, shown = 0;
        start.endProgram = [&] { ++ended; };
        start.showMainWindow = [&] { ++shown; };
        if (c.start == Start::Refused) {
            EXPECT_EQ(start.Load(), InitSplashWindow::LoadResult::EndProgram);
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_TRUE(QFile::exists(File(TrialProgramName())));
            EXPECT_EQ(test::ReadAll(UpgradeRecord::PathIn(folder_)), before);
            // A refused start must not leave the folder locked, or it would stand in the way of
            // the real trial.
            EXPECT_FALSE(QFile::exists(InstanceLockPath(folder_)));
            EXPECT_EQ(test::ReadAll(Live()), liveBefore);
            // The refusal left the trial's program in place, so the test removes it before the
            // next case.
            QFile::remove(File(TrialProgramName()));
            continue;
        }
        ASSERT_EQ(start.Load(), InitSplashWindow::LoadResult::Show);
        if (c.start == Start::OnTrial) {
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_TRUE(QFile::exists(File(TrialProgramName())));
            start.StartupHandOver();
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(ended, 0);
            // Handing over to the main window does not by itself count as proof that the program
            // runs, so the record still says Trial.
            EXPECT_EQ(UpgradeRecord::Read(folder_).state, UpgradeRecord::State::Trial);
            continue;
        }
        // The start without the mark also got Show, but only after the upgrade was undone, which
        // the one dialog and the missing files prove.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, "Velmora - Upgrade Undone");
        EXPECT_FALSE(QFile::exists(File(TrialProgramName())));
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder_)));
    }
}

// Copies cut short leave their dot-temp files; the next start removes ours,
// and only ours, and none that another program holds or still writes.
TEST_F(InitSplashTest, StaleCopiesOfOursAreRemovedAtStart) {
    // The names share one shape: a dot, the name of the target, ".vtmp-" and six letters or
    // digits. They lie in the program folder itself and in four of its folders, so a search of the
    // top folder alone would miss half of them.
    const QStringList ours = {
        QStringLiteral("..Velmora.upgrade.vtmp-a1B2c3"),
        QStringLiteral("..Velmora.mdb.upgrade.vtmp-x1y2z3"),
        QStringLiteral("..Backup_Velmora.mdb.new.vtmp-Zz09aa"),
        QStringLiteral(".UpgradeHandOver.txt.vtmp-q1w2e3"),
        QStringLiteral("Upgrade/..Velmora.mdb.copy.vtmp-r4t5y6"),
        QStringLiteral("Prompts/..Intro.wav.upgrade.vtmp-u7i8o9"),
        QStringLiteral("Temp/..Velmora upgraded 07 04 2026 09 05 03 .mdb.vtmp-p0o9i8"),
        QStringLiteral("VelmoraRestartBootstrap/..Velmora Restart Bootstrap.new.vtmp-l1k2j3"),
    };
    // One step away from the shape or the places above in each case, so each name tests one
    // condition of the match.
    const QStringList others = {
        QStringLiteral("Velmora.upgrade.vtmp-a1B2c3"),   // no dot: not a name of ours
        QStringLiteral("..Velmora.mdb.vtmp-abc"),        // not six letters
        QStringLiteral("..Velmora.mdb.vtmp-abcdef.txt"), // something after
        QStringLiteral("Files/..Notes.txt.vtmp-a1b2c3"), // not a folder of the program's own
    };
    for (const QString& name : ours + others)
        test::WriteOldFile(File(name), "part of a copy");
    // Held by another program, and still being written: they stay.
    const QString held = File(QStringLiteral("..Treadwire.upgrade.vtmp-h1h2h3"));
    test::WriteOldFile(held, "held");
    FileHold hold(held);
    ASSERT_TRUE(hold.IsHeld());
    const QString fresh = File(QStringLiteral("Prompts/..Save.wav.upgrade.vtmp-f1f2f3"));
    {
        // Written through QFile instead of WriteOldFile and closed again at the end of the block.
        // No handle is open when Load runs, so the file must be spared for another reason than
        // being in use.
        QFile f(fresh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("being written");
    }

    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);

    for (const QString& name : ours)
        EXPECT_FALSE(QFile::exists(File(name))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_EQ(ReadAll(File(name)), "part of a copy") << name.toStdString();
    EXPECT_EQ(ReadAll(held), "held");
    EXPECT_EQ(ReadAll(fresh), "being written");
}

TEST_F(InitSplashTest, PedalReaderButton) {
    // A program folder for each value, because the setting is read during Load and a window is
    // loaded once.
    for (bool useTreadwire : {true, false}) {
        test::TempDrive drive;
        const QString folder = MakeProgramFolder(drive);
        SetField(folder + QStringLiteral("/Velmora.mdb"), QStringLiteral("GeneralSettings"),
                 QStringLiteral("UseTreadwire"), useTreadwire ? 1 : 0);
        RunState state;
        SettingsDatabase database;
        InitSplashWindow splash(folder, state, database, clock_, dialogs_, shell_);
        ASSERT_EQ(splash.Load(), InitSplashWindow::LoadResult::Show);
        auto* button = splash.findChild<QPushButton*>(QStringLiteral("cmdUseTreadwire"));
        // isHidden is asked because the splash has not been shown: isVisible would be false in
        // both cases, while isHidden tells whether the button itself was hidden.
        EXPECT_EQ(button->isHidden(), useTreadwire);
        EXPECT_FALSE(state.PedalReaderChosenAtStart);
        if (!useTreadwire) {
            EXPECT_EQ(button->text(), QStringLiteral("Use Treadwire Driver"));
            // A click sends the button's signal even though the window is not on the screen. The
            // choice goes into the run state, and the button hides so that it cannot be made
            // twice.
            button->click();
            EXPECT_TRUE(button->isHidden());
            EXPECT_TRUE(state.PedalReaderChosenAtStart);
        }
    }
}

TEST_F(InitSplashTest, UnreadableSettingLeavesButtonVisible) {
    // The live database is missing and is made from the shipped one during this start; the button
    // must still be offered.
    QFile::remove(Live());
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    EXPECT_FALSE(Child<QPushButton>("cmdUseTreadwire")->isHidden());
}

TEST_F(InitSplashTest, StaleMarkerIsDeletedAtStart) {
    // A marker from an earlier run. This start gets the folder for itself, so the marker can have
    // no copy waiting for it and is removed.
    test::WriteOldFile(PopUpMarkerPath(folder_), "\"Velmora 1/1/2026 9:00:00\"\r\n");
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    EXPECT_FALSE(QFile::exists(PopUpMarkerPath(folder_)));
}

TEST_F(InitSplashTest, SecondInstanceLeavesOneMarkerLineAndTouchesNoDatabase) {
    // The lock is held by the test itself, which is enough for Load in the same process to find
    // the folder taken.
    SingleInstance first(folder_);
    ASSERT_TRUE(first.TryTake());
    test::WriteOldFile(PopUpMarkerPath(folder_), "\"Velmora earlier\"\r\n");
    const QByteArray before = ReadAll(Live());

    EXPECT_EQ(splash_.Load(), InitSplashWindow::LoadResult::EndProgram);

    // Compared as a whole, so the older line must be gone: the marker is replaced and does not
    // grow with further starts. The fake clock makes the time in the line known.
    EXPECT_EQ(ReadAll(PopUpMarkerPath(folder_)),
              PopUpMarkerLine(QStringLiteral("Velmora"), clock_.Now()));
    // The running copy may have the database in use, so the second start must neither compact it
    // nor back it up.
    EXPECT_EQ(ReadAll(Live()), before);
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("Backup_Velmora.mdb"))));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("Compacted_Velmora.mdb"))));
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

// A start while a run on this drive still ends (its window closed, work it
// left on a share not yet ended, its note and lock there): told why, and it
// ends touching nothing, not even an old marker. A note its run did not live
// to take away, or one whose number another process has since, is no run
// that ends: the start goes on and removes it.
TEST_F(InitSplashTest, AStartWhileARunOnTheDriveStillEndsIsToldWhyAndTouchesNothing) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished(30000));
    const QString host = QSysInfo::machineHostName();
    const QString share = QStringLiteral("/mnt/office/Dictations");
    const QString keep = QStringLiteral("\n\rStart Velmora again once it has ended.");
    // A row with waitsFor plays a run that still lives: the test holds the lock and a note with
    // that list, where an empty list means that no share is waited for. A row without it leaves a
    // note as plain text and no lock. The last row uses the number of this very process, which is
    // alive, so a living number alone must not make the note count.
    const struct {
        const char* what;
        // The note, written by this process (empty: as `note` says).
        std::optional<QStringList> waitsFor;
        QString note;
        QString told; // empty: the start goes on
    } rows[] = {
        {"ending, waiting for a share",
         QStringList{share},
         {},
         "Velmora is still ending.\n\rIt waits for \"" + share +
             "\" to answer again, so that the work it left there ends whole; it ends by itself "
             "once the share answers." +
             keep},
        {"ending, waiting for nothing", QStringList{}, {}, "Velmora is still ending." + keep},
        {"its process gone",
         std::nullopt,
         QStringLiteral("%1 100 %2\n%3\n").arg(gone.processId()).arg(host, share),
         {}},
        {"its number another process's now",
         std::nullopt,
         QStringLiteral("%1 1 %2\n%3\n").arg(QCoreApplication::applicationPid()).arg(host, share),
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDrive drive;
        const QString folder = MakeProgramFolder(drive);
        test::ScriptedDialogs dialogs;
        RunState state;
        SettingsDatabase database;
        InitSplashWindow splash(folder, state, database, clock_, dialogs, shell_);
        // The marker is laid in every row. Where the start is refused, finding it unchanged proves
        // that the refusal comes before the old marker is removed or a new one written.
        test::WriteOldFile(PopUpMarkerPath(folder), "\"Velmora earlier\"\r\n");
        const QByteArray live = ReadAll(folder + QStringLiteral("/Velmora.mdb"));
        // Held in optionals because two of the rows have neither. The lock is taken before the
        // note is made, the order of a run that owns the folder while it ends.
        std::optional<SingleInstance> first;
        std::optional<EndingNote> note;
        if (row.waitsFor) {
            first.emplace(folder);
            ASSERT_TRUE(first->TryTake());
            note.emplace(folder, *row.waitsFor);
        } else {
            test::WriteOldFile(EndingNotePath(folder), row.note.toUtf8());
        }
        const InitSplashWindow::LoadResult result = splash.Load();
        if (row.told.isEmpty()) {
            EXPECT_EQ(result, InitSplashWindow::LoadResult::Show);
            EXPECT_TRUE(dialogs.shown().isEmpty());
            // The leftover note is removed, so that it does not have to be judged again at the
            // next start.
            EXPECT_FALSE(QFile::exists(EndingNotePath(folder)));
            continue;
        }
        EXPECT_EQ(result, InitSplashWindow::LoadResult::EndProgram);
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Velmora - Still Ending"));
        EXPECT_EQ(dialogs.shown()[0].text, row.told);
        EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Information);
        EXPECT_EQ(ReadAll(PopUpMarkerPath(folder)), "\"Velmora earlier\"\r\n");
        EXPECT_EQ(ReadAll(folder + QStringLiteral("/Velmora.mdb")), live);
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Backup_Velmora.mdb")));
        // The note takes its file away when it is destroyed, which is how a run that ends properly
        // leaves nothing for the next start to weigh.
        note.reset();
        EXPECT_FALSE(QFile::exists(EndingNotePath(folder)));
    }
}

TEST_F(InitSplashTest, SecondInstanceThatCannotWriteMarkerSaysSo) {
    SingleInstance first(folder_);
    ASSERT_TRUE(first.TryTake());
    // A folder that is not empty stands where the marker belongs: it can be neither opened for
    // writing as a file nor removed in one step. The start cannot reach the running copy this way
    // and has to tell the user itself.
    QDir().mkpath(PopUpMarkerPath(folder_) + QStringLiteral("/blocked"));
    EXPECT_EQ(splash_.Load(), InitSplashWindow::LoadResult::EndProgram);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Is Already Running"));
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("Velmora appears to already be running.\n\rIf you see Velmora in the "
                             "task bar, click on it to open it."));
    EXPECT_EQ(dialogs_.shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs_.shown()[0].buttons, DialogButtons::Ok);
}

TEST_F(InitSplashTest, ProgressBarFillsInTenStepsThenEmpties) {
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    auto* timer = Child<QTimer>("tmrProgressBar");
    auto* bar = Child<QProgressBar>("ProgressBar1");
    EXPECT_EQ(bar->maximum(), 10);
    // Twelve ticks: ten fill the bar, the eleventh empties it to 0 instead of jumping to 1, and
    // the twelfth begins again. The timer must still run after each of them, as it is the
    // hand-over that stops it.
    for (int expected : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}) {
        Fire(timer);
        EXPECT_EQ(bar->value(), expected);
        EXPECT_TRUE(timer->isActive());
    }
}

TEST_F(InitSplashTest, OneHandOverWhenBothTriggersFire) {
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    // Shown first, so that the double click meets a visible picture and the hiding that follows
    // can be seen.
    splash_.show();
    QTest::mouseDClick(Child<QLabel>("picVelmora"), Qt::LeftButton);
    EXPECT_EQ(mainShown_, 1);
    EXPECT_TRUE(splash_.isHidden());
    EXPECT_FALSE(Child<QTimer>("tmrStartupDelay")->isActive());
    EXPECT_FALSE(Child<QTimer>("tmrProgressBar")->isActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Fire works on a stopped timer too, so this plays a timeout that arrives after the double
    // click has already handed over. It must change neither count.
    Fire(Child<QTimer>("tmrStartupDelay"));
    EXPECT_EQ(mainShown_, 1);
    EXPECT_EQ(ended_, 0);
}

TEST_F(InitSplashTest, DelayTimerHandsOver) {
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    // Stands for the delay running out without waiting five seconds for it.
    Fire(Child<QTimer>("tmrStartupDelay"));
    EXPECT_EQ(mainShown_, 1);
}

TEST_F(InitSplashTest, UpgradeHandedOverEndsInsteadOfShowingMainWindow) {
    // The folder is empty: its being there is enough to start a program at the hand-over and end
    // this one. Load itself still answers Show.
    QDir().mkpath(File(QStringLiteral("Upgrade")));
    // The owner needs the execute right to enter a folder, beside reading and writing it.
    QFile(File(QStringLiteral("Upgrade")))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    Fire(Child<QTimer>("tmrStartupDelay"));
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(mainShown_, 0);
    ASSERT_EQ(shell_.started.size(), 1);
    EXPECT_EQ(shell_.started[0].args, QStringList{QStringLiteral("2")});
}

TEST_F(InitSplashTest, CloseIsRefusedAndActivationSetsTitle) {
    ASSERT_EQ(splash_.Load(), InitSplashWindow::LoadResult::Show);
    EXPECT_EQ(splash_.windowTitle(), QStringLiteral("Velmora "));
    splash_.show();
    // close returns false when the window turns the close event down. This keeps a user from
    // ending the splash halfway through a start; hide still works and is used at the end of the
    // test.
    EXPECT_FALSE(splash_.close());
    EXPECT_TRUE(splash_.isVisible());
    // Both values are set to something else first, so that the checks show activation writing them
    // and not merely finding them as they were. The title also loses the blank at its end, which
    // it had after Load.
    state_.ListRefreshInProgress = true;
    state_.ProductTitle = QStringLiteral("Other");
    splash_.OnActivate();
    EXPECT_FALSE(state_.ListRefreshInProgress);
    EXPECT_EQ(splash_.windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(state_.ProductTitle, QStringLiteral("Velmora"));
    splash_.hide();
}

} // namespace
} // namespace velmora
