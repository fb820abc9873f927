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
// A delivery whose program does not run here.
const QByteArray kFailingProgram = "#!/bin/sh\n# delivered, fails\nexit 1\n";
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
    void NewRound(const QByteArray& deliveredProgram = kNewProgram) {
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

        WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
        PutProgram("Upgrade/Velmora", deliveredProgram);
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
        const InitSplashWindow::LoadResult loaded = splash->Load();
        EXPECT_EQ(loaded, InitSplashWindow::LoadResult::Show) << Told(dialogs);
        if (loaded != InitSplashWindow::LoadResult::Show) return false;
        splash->StartupHandOver();
        EXPECT_EQ(ended + mainShown, 1);
        return ended == 1;
    }

    // Waits (bounded) until the bootstraps, and whatever they started, have
    // ended; true when they were killed, false when they started the main
    // program.
    bool WaitForTheBootstraps() {
        EXPECT_TRUE(ProgramsOfTheDriveEnded(drive->Root())) << Terminal();
        EXPECT_TRUE(QFile::exists(killed) || QFile::exists(Path("Velmora.started"))) << Terminal();
        return QFile::exists(killed);
    }

    std::string Terminal() const { return ReadAll(output).toStdString(); }
    static std::string Told(const ScriptedDialogs& dialogs) {
        std::string told;
        for (const auto& box : dialogs.shown())
            told += (box.title + ": " + box.text + "\n").toStdString();
        return told;
    }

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
    // Nothing a bootstrap staged is left beside the settings, the prompts or
    // the bootstraps once the next start has run. (A copy cut short under a
    // dot-temp name of its own goes at a start once it is a few seconds old.)
    void ExpectNoStagingLeft(const std::string& round) {
        for (const char* sub :
             {"", "/Prompts", "/VelmoraUpgradeBootstrap", "/VelmoraRestartBootstrap"}) {
            QStringList left = QDir(folder + sub).entryList({".*"}, QDir::Files | QDir::Hidden);
            left.removeIf([](const QString& name) { return name.contains(".vtmp-"); });
            EXPECT_EQ(left.join(' ').toStdString(), "") << sub << "\n" << round;
        }
    }
    void ExpectUpgraded(const std::string& round) {
        ExpectNoStagingLeft(round);
        EXPECT_EQ(ReadAll(Path("Velmora")), kNewProgram) << round;
        EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), kNewRevision)
            << round;
        ExpectTheOfficeSettings(round);
        EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "new intro") << round;
        EXPECT_FALSE(QFileInfo::exists(Path("Upgrade"))) << round;
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder))) << round;
    }
    // The old program on the old settings with everything the upgrade
    // replaced back, nothing of it left half-way, and the user told: the
    // upgrade offered again whole, or put back with a box (from this start or
    // from the bootstrap it handed over to).
    void ExpectAsBeforeAndTold(const ScriptedDialogs& dialogs, const std::string& round) {
        ExpectNoStagingLeft(round);
        EXPECT_EQ(ReadAll(Path("Velmora")), kOldProgram) << round;
        EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), oldRevision)
            << round;
        ExpectTheOfficeSettings(round);
        EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro") << round;
        EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName()))) << round;
        const bool offered =
            !dialogs.shown().isEmpty() && dialogs.shown()[0].title == "Velmora - Upgrade Now?";
        if (offered) {
            ExpectAsBeforeAndOffered(dialogs, round);
            return;
        }
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder))) << round;
        EXPECT_FALSE(QFileInfo::exists(Path("Upgrade"))) << round;
        const bool toldHere =
            !dialogs.shown().isEmpty() && dialogs.shown()[0].title == "Velmora - Upgrade Undone";
        EXPECT_TRUE(toldHere || ReadAll(output).contains("Velmora - Upgrade Undone")) << round;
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

    QStringList EveryStep(const QByteArray& delivered, bool runs);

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

// Kills the bootstraps at each step in turn of an upgrade of `delivered`, and
// starts Velmora after each kill; what each round ended as, for the record.
QStringList InterruptedUpgrade::EveryStep(const QByteArray& delivered, bool runs) {
    QStringList rounds;
    int step = 1;
    for (;; ++step) {
        NewRound(delivered);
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
        EXPECT_TRUE(StartVelmora(first, killing));
        if (!WaitForTheBootstraps()) break; // no step left: the upgrade went through
        const QString where = QString::fromUtf8(ReadAll(killed)).trimmed();
        const std::string round = where.toStdString() + "\n" + Terminal();
        QFile::remove(killed);
        // Whatever the program tried noted is not this start's.
        QFile::remove(Path("Velmora.started"));

        // The next start, as the office would make it; a question is
        // declined.
        ScriptedDialogs next;
        next.Answer(DialogAnswer::Cancel);
        LaunchingShell shell(output);
        const bool ended = StartVelmora(next, shell);
        if (ended) {
            EXPECT_FALSE(WaitForTheBootstraps()) << round;
            EXPECT_EQ(ReadAll(Path("Velmora.started")).trimmed(), "1") << round;
        }
        if (ReadAll(Path("Velmora")) == kNewProgram) {
            EXPECT_TRUE(runs) << round;
            ExpectUpgraded(round);
            rounds << where + (ended ? ": finished at the next start" : ": upgraded already");
        } else {
            ExpectAsBeforeAndTold(next, round);
            rounds << where + (next.shown().isEmpty() ? ": put back by the bootstrap"
                                                      : ": " + next.shown()[0].title);
        }
        if (HasFailure()) return rounds;
    }
    EXPECT_GT(step, 1);
    EXPECT_EQ(ReadAll(Path("Velmora.started")).trimmed(), "1");
    if (runs) {
        ExpectUpgraded("not ended");
    } else {
        ScriptedDialogs none;
        ExpectAsBeforeAndTold(none, "not ended: " + Terminal());
    }
    return rounds;
}

TEST_F(InterruptedUpgrade, EveryStepEndsInOneOfTheTwoWholeStates) {
    const QStringList rounds = EveryStep(kNewProgram, true);
    // The steps met, for the record of what was tried.
    std::printf("%s\n", qPrintable(rounds.join('\n')));
}

// The same for a delivery whose program does not run here: every kill ends
// with the old program on the old settings and everything back, told.
TEST_F(InterruptedUpgrade, EveryStepOfAnUpgradeThatDoesNotRunEndsAsBefore) {
    const QStringList rounds = EveryStep(kFailingProgram, false);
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
    // The new program waits beside the old one, never in its place.
    ASSERT_EQ(ReadAll(Path("Velmora")), kOldProgram);
    ASSERT_EQ(ReadAll(Path(TrialProgramName())), kNewProgram);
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
    // Without its settings the upgrade cannot go on: everything it replaced
    // is back, the old program started, and the bootstrap said why.
    EXPECT_EQ(ReadAll(Path("Velmora")), kOldProgram);
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro");
    EXPECT_EQ(Sql(Live(), "SELECT Revision FROM RevisionInfo").toString(), oldRevision);
    ExpectTheOfficeSettings("refused");
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    const std::string terminal = Terminal();
    EXPECT_NE(terminal.find("Velmora - Upgrade Undone"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("has no table RevisionInfo"), std::string::npos) << terminal;

    // The next start goes on with the old pair, asking nothing.
    QFile::remove(Path("Velmora.started"));
    ScriptedDialogs next;
    LaunchingShell shell(output);
    EXPECT_FALSE(StartVelmora(next, shell));
    EXPECT_TRUE(next.shown().isEmpty());
    EXPECT_TRUE(shell.started.isEmpty());
}

// SQLite leaves an empty file beside a database after some exits: a journal,
// or a write-ahead log that no program holds (left in place beside a
// database it does not use in WAL mode). Either holds nothing and stops no
// upgrade.
TEST_F(InterruptedUpgrade, AnEmptyFileSQLiteLeftBesideTheSettingsStopsNothing) {
    for (const char* left : {"-journal", "-wal"}) {
        SCOPED_TRACE(left);
        NewRound();
        QFile::remove(output);
        WriteOldFile(Live() + QLatin1String(left), QByteArray());
        ScriptedDialogs first;
        first.Answer(DialogAnswer::Ok);
        LaunchingShell shell(output);
        ASSERT_TRUE(StartVelmora(first, shell));
        ASSERT_FALSE(WaitForTheBootstraps()) << Terminal();
        ExpectUpgraded(Terminal());
    }
}

} // namespace
} // namespace velmora::test
