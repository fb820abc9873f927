// An upgrade ended at every step of its work on the installed programs: the
// build is installed on a temporary drive root, Velmora's own start-up hands a
// delivery to the installed restart bootstrap, and the bootstraps are killed
// (SIGKILL, through the kill switch loaded into them) at their first, second,
// third... rename, delete or folder removal, until a run goes through. After
// each kill Velmora starts again. Every round must end with the new program
// on the migrated settings, or with the old program on the old settings and
// the upgrade offered again; never a mixed pair, never an upgrade dropped
// without a word. The main program is a small script that notes its start.
#include "settings/database_upkeep.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/init_splash_window.h"
#include "startup/upgrade_record.h"
#include "support/fake_clock.h"
#include "support/launching_shell.h"
#include "support/scripted_dialogs.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace velmora::test {
namespace {

const QByteArray kOldProgram = NotingProgram("installed");
const QByteArray kNewProgram = NotingProgram("delivered");
const QString kNewRevision = QStringLiteral("Revision: 5.0");

class InterruptedUpgrade : public ::testing::Test {
  protected:
    // The build installed once; each round gets its own drive with a copy.
    static void SetUpTestSuite() {
        installed = new QTemporaryDir;
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(VELMORA_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(VELMORA_BINARY_DIR),
                       QStringLiteral("--prefix"), installed->path()});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();
    }
    static void TearDownTestSuite() {
        delete installed;
        installed = nullptr;
    }

    QString Path(const QString& relative) const { return folder + "/" + relative; }
    QString Live() const { return SettingsDatabase::LivePath(folder); }
    void PutProgram(const QString& relative, const QByteArray& content) {
        QFile::remove(Path(relative));
        WriteOldFile(Path(relative), content);
        QFile::setPermissions(Path(relative),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A fresh drive: the install (files linked, not copied: every change the
    // programs make is a rename or a new file), the office's settings and
    // the delivery.
    void NewRound() {
        drive.reset(); // before the next one takes VELMORA_DRIVE
        drive = std::make_unique<TempDrive>();
        folder = drive->ProgramFolder();
        QDirIterator it(installed->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = Path(QDir(installed->path()).relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_EQ(
                ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
                << to.toStdString();
        }
        PutProgram("Velmora", kOldProgram);
        MakeSettingsFile(Live());
        Sql(Live(), "UPDATE GeneralSettings SET Volume = '4'");
        Sql(Live(), "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Author) "
                    "VALUES ('1002', 'Smith letters', 'Smith')");
        Sql(Live(), "UPDATE FtpSettings SET FtpServerName = 'Clinic' WHERE ForcedSort = '11'");
        Sql(Live(), "UPDATE WorkXRef SET WorkXRef = 'Letters' WHERE NumericSorter = '1'");
        oldRevision = Sql(Live(), "SELECT Revision FROM RevisionInfo").toString();
        ASSERT_NE(oldRevision, kNewRevision);

        PutProgram("Upgrade/Velmora", kNewProgram);
        WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
        MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
        Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = ?", {kNewRevision});
    }

    // Velmora starts over the program folder: its splash loads and hands
    // over. True when it ended to let the bootstraps work.
    bool StartVelmora(ScriptedDialogs& dialogs, LaunchingShell& shell) {
        FakeClock clock;
        RunState state;
        SettingsDatabase database;
        auto splash =
            std::make_unique<InitSplashWindow>(folder, state, database, clock, dialogs, shell);
        int ended = 0, mainShown = 0;
        splash->endProgram = [&] { ++ended; };
        splash->showMainWindow = [&] { ++mainShown; };
        EXPECT_EQ(splash->Load(), InitSplashWindow::LoadResult::Show);
        splash->StartupHandOver();
        EXPECT_EQ(ended + mainShown, 1);
        return ended == 1;
    }

    // Waits (bounded) until the bootstraps are killed or have started the
    // main program; true when they were killed.
    bool WaitForTheBootstraps() {
        const QString started = Path("Velmora.started");
        QDeadlineTimer deadline(120000);
        while (!QFile::exists(killed) && !QFile::exists(started) && !deadline.hasExpired())
            QThread::msleep(20);
        QThread::msleep(100);
        EXPECT_TRUE(QFile::exists(killed) || QFile::exists(started)) << Terminal();
        return QFile::exists(killed);
    }

    std::string Terminal() const { return ReadAll(output).toStdString(); }

    // The office's own settings are in the live database, which is whole.
    void ExpectTheOfficeSettings(const std::string& round) {
        ASSERT_TRUE(QFile::exists(Live())) << round;
        EXPECT_TRUE(DatabaseUpkeep::IsIntact(Live())) << round;
        EXPECT_EQ(Sql(Live(), "SELECT Volume FROM GeneralSettings").toString(), "4") << round;
        EXPECT_EQ(Sql(Live(), "SELECT Author FROM FilterDefinitions WHERE FilterName = "
                              "'Smith letters'")
                      .toString(),
                  "Smith")
            << round;
        EXPECT_EQ(
            Sql(Live(), "SELECT FtpServerName FROM FtpSettings WHERE ForcedSort = '11'").toString(),
            "Clinic")
            << round;
        EXPECT_EQ(Sql(Live(), "SELECT WorkXRef FROM WorkXRef WHERE NumericSorter = '1'").toString(),
                  "Letters")
            << round;
    }
    void ExpectUpgraded(const std::string& round) {
        EXPECT_EQ(ReadAll(Path("Velmora")), kNewProgram) << round;
        EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), kNewRevision)
            << round;
        ExpectTheOfficeSettings(round);
        EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "new intro") << round;
        EXPECT_FALSE(QFileInfo::exists(Path("Upgrade"))) << round;
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder))) << round;
    }
    void ExpectAsBeforeAndOffered(const ScriptedDialogs& dialogs, const std::string& round) {
        EXPECT_EQ(ReadAll(Path("Velmora")), kOldProgram) << round;
        EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), oldRevision)
            << round;
        ExpectTheOfficeSettings(round);
        ASSERT_EQ(dialogs.shown().size(), 1) << round;
        EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Upgrade Now?") << round;
        EXPECT_EQ(ReadAll(Path("Upgrade/Velmora")), kNewProgram) << round;
        EXPECT_EQ(Sql(Path("Upgrade/Velmora.mdb"), "SELECT Revision FROM RevisionInfo").toString(),
                  kNewRevision)
            << round;
    }

    static QTemporaryDir* installed;
    std::unique_ptr<TempDrive> drive;
    QTemporaryDir scratch;
    QString folder;
    QString oldRevision;
    QString output = scratch.path() + "/terminal.txt";
    QString counter = scratch.path() + "/steps";
    QString killed = counter + ".killed";
};

QTemporaryDir* InterruptedUpgrade::installed = nullptr;

TEST_F(InterruptedUpgrade, EveryStepEndsInOneOfTheTwoWholeStates) {
    QStringList rounds;
    int step = 1;
    for (;; ++step) {
        NewRound();
        QFile::remove(counter);
        QFile::remove(killed);
        QFile::remove(output);

        // The first start: the upgrade is accepted, and the bootstraps are
        // ended at the step.
        QProcessEnvironment kill;
        kill.insert("LD_PRELOAD", VELMORA_KILL_SWITCH);
        kill.insert("VELMORA_KILL_COUNTER", counter);
        kill.insert("VELMORA_KILL_AT", QString::number(step));
        ScriptedDialogs first;
        first.Answer(DialogAnswer::Ok);
        LaunchingShell killing(output, kill);
        ASSERT_TRUE(StartVelmora(first, killing));
        if (!WaitForTheBootstraps()) break; // no step left: the upgrade went through
        const QString where = QString::fromUtf8(ReadAll(killed)).trimmed();
        const std::string round = where.toStdString() + "\n" + Terminal();
        QFile::remove(killed);

        // The next start, as the office would make it; a question is
        // declined.
        ScriptedDialogs next;
        next.Answer(DialogAnswer::Cancel);
        LaunchingShell shell(output);
        if (StartVelmora(next, shell)) {
            ASSERT_FALSE(WaitForTheBootstraps()) << round;
            EXPECT_EQ(ReadAll(Path("Velmora.started")).trimmed(), "1") << round;
            ExpectUpgraded(round);
            rounds << where + ": finished at the next start";
        } else if (ReadAll(Path("Velmora")) == kNewProgram) {
            // Ended after all was in place: the start goes on, upgraded.
            EXPECT_TRUE(next.shown().isEmpty()) << round;
            ExpectUpgraded(round);
            rounds << where + ": upgraded already";
        } else {
            ExpectAsBeforeAndOffered(next, round);
            rounds << where + ": offered again";
        }
        if (HasFailure()) return;
    }
    ASSERT_GT(step, 1);
    EXPECT_EQ(ReadAll(Path("Velmora.started")).trimmed(), "1");
    ExpectUpgraded("not ended");
    // The steps met, for the record of what was tried.
    std::printf("%s\n", qPrintable(rounds.join('\n')));
}

// Ends the upgrade bootstrap, every time, before it touches the settings.
QProcessEnvironment KilledBeforeTheSwap(const QString& counter) {
    QProcessEnvironment kill;
    kill.insert("LD_PRELOAD", VELMORA_KILL_SWITCH);
    kill.insert("VELMORA_KILL_COUNTER", counter);
    kill.insert("VELMORA_KILL_AT", "1");
    kill.insert("VELMORA_KILL_MATCH", ".Velmora.mdb.upgrade");
    return kill;
}

// The upgrade bootstrap cannot put the settings in place, start after start:
// once the new program is installed, the question offers to finish or to end,
// never to run the new program on the old settings.
TEST_F(InterruptedUpgrade, NewProgramNeverRunsOnOldSettingsWhenTheSwapNeverComes) {
    NewRound();
    for (int start = 1; start <= 3; ++start) {
        QFile::remove(counter);
        QFile::remove(killed);
        ScriptedDialogs dialogs;
        if (start == 1) dialogs.Answer(DialogAnswer::Ok);
        LaunchingShell killing(output, KilledBeforeTheSwap(counter));
        ASSERT_TRUE(StartVelmora(dialogs, killing)) << start;
        ASSERT_TRUE(WaitForTheBootstraps()) << start << Terminal();
        EXPECT_EQ(dialogs.shown().size(), start == 1 ? 1 : 0) << start;
    }
    ASSERT_EQ(ReadAll(Path("Velmora")), kNewProgram);
    ASSERT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), oldRevision);
    QFile::remove(killed);

    ScriptedDialogs fourth;
    fourth.Answer(DialogAnswer::Cancel);
    LaunchingShell shell(output);
    EXPECT_TRUE(StartVelmora(fourth, shell));
    EXPECT_TRUE(shell.started.isEmpty());
    ASSERT_EQ(fourth.shown().size(), 1);
    EXPECT_EQ(fourth.shown()[0].title, "Velmora - Upgrade Not Finished");
    EXPECT_FALSE(fourth.shown()[0].text.contains("without upgrading"));

    // Asked again, OK finishes it.
    ScriptedDialogs fifth;
    fifth.Answer(DialogAnswer::Ok);
    LaunchingShell finishing(output);
    ASSERT_TRUE(StartVelmora(fifth, finishing));
    ASSERT_FALSE(WaitForTheBootstraps()) << Terminal();
    ExpectUpgraded("finished when asked");
}

// The upgrade bootstrap refuses the migrated settings and sets them aside; the
// Upgrade folder, then empty, goes. The next start must not take that for a
// finished upgrade: it says what blocks it, and finishes once the settings
// are delivered again.
TEST_F(InterruptedUpgrade, NewProgramNeverRunsOnOldSettingsWhenTheSettingsAreRefused) {
    NewRound();
    QFile::remove(counter);
    QFile::remove(killed);
    ScriptedDialogs first;
    first.Answer(DialogAnswer::Ok);
    LaunchingShell killing(output, KilledBeforeTheSwap(counter));
    ASSERT_TRUE(StartVelmora(first, killing));
    ASSERT_TRUE(WaitForTheBootstraps()) << Terminal();
    QFile::remove(killed);
    // Spoiled after the migration, the copy is refused by the swap.
    Sql(Path("Upgrade/Velmora.mdb"), "DROP TABLE RevisionInfo");
    LaunchingShell bootstrap(output);
    ASSERT_TRUE(bootstrap.StartProgram(Path("VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap"),
                                       {"1"}, folder));
    ASSERT_FALSE(WaitForTheBootstraps()) << Terminal();
    ASSERT_FALSE(QFileInfo::exists(Path("Upgrade/Velmora.mdb"))) << Terminal();
    ASSERT_EQ(ReadAll(Path("Velmora")), kNewProgram);
    QFile::remove(Path("Velmora.started"));

    ScriptedDialogs next;
    next.Answer(DialogAnswer::Cancel);
    LaunchingShell shell(output);
    EXPECT_TRUE(StartVelmora(next, shell));
    EXPECT_TRUE(shell.started.isEmpty());
    ASSERT_EQ(next.shown().size(), 1);
    EXPECT_EQ(next.shown()[0].title, "Velmora - Upgrade Not Finished");
    EXPECT_TRUE(next.shown()[0].text.contains("has no table RevisionInfo"))
        << next.shown()[0].text.toStdString();
    EXPECT_FALSE(next.shown()[0].text.contains("without upgrading"));
    EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), oldRevision);

    // The settings delivered again: OK finishes the upgrade.
    QDir().mkpath(Path("Upgrade"));
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = ?", {kNewRevision});
    ScriptedDialogs last;
    last.Answer(DialogAnswer::Ok);
    LaunchingShell finishing(output);
    ASSERT_TRUE(StartVelmora(last, finishing));
    ASSERT_FALSE(WaitForTheBootstraps()) << Terminal();
    ExpectUpgraded("finished once delivered again");
}

// SQLite leaves an empty journal beside a database after some exits: it holds
// nothing and stops no upgrade.
TEST_F(InterruptedUpgrade, EmptyJournalBesideTheSettingsStopsNothing) {
    NewRound();
    WriteOldFile(Live() + "-journal", QByteArray());
    ScriptedDialogs first;
    first.Answer(DialogAnswer::Ok);
    LaunchingShell shell(output);
    ASSERT_TRUE(StartVelmora(first, shell));
    ASSERT_FALSE(WaitForTheBootstraps()) << Terminal();
    ExpectUpgraded(Terminal());
}

// So does an empty write-ahead log that no program holds: SQLite leaves it
// in place beside a database it does not use in WAL mode.
TEST_F(InterruptedUpgrade, EmptyWriteAheadLogLeftBesideTheSettingsStopsNothing) {
    NewRound();
    WriteOldFile(Live() + "-wal", QByteArray());
    ScriptedDialogs first;
    first.Answer(DialogAnswer::Ok);
    LaunchingShell shell(output);
    ASSERT_TRUE(StartVelmora(first, shell));
    ASSERT_FALSE(WaitForTheBootstraps()) << Terminal();
    ExpectUpgraded(Terminal());
}

} // namespace
} // namespace velmora::test
