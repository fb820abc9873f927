// An upgrade through the running programs on a temporary drive root: Velmora's
// own start-up (the splash's load and hand-over) meets a delivery, the user
// answers "Upgrade Now?" with OK, and the real restart and upgrade bootstraps
// installed beside it do the rest. The main program they start at the end is
// a small script that notes its arguments. The bootstraps run without a
// display, so the upgrade bootstrap writes its message to the terminal; the
// test keeps that output in a file.
#include "settings/database_upkeep.h"
#include "settings/run_state.h"
#include "settings/secret_box.h"
#include "settings/settings_database.h"
#include "shell/init_splash_window.h"
#include "startup/upgrade_record.h"
#include "support/fake_clock.h"
#include "support/launching_shell.h"
#include "support/scripted_dialogs.h"
#include "support/sql_files.h"
#include "support/sqlite_committer.h"
#include "support/temp_drive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {
namespace {

const QString kBuilt = QStringLiteral(VELMORA_BINARY_DIR "/src/bootstrap/");

class UpgradeEndToEnd : public ::testing::Test {
  protected:
    QString Path(const QString& relative) const { return folder + "/" + relative; }
    void PutProgram(const QString& relative, const QByteArray& content) {
        WriteOldFile(Path(relative), content);
        QFile::setPermissions(Path(relative),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void Install(const QString& built, const QString& relative) {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        ASSERT_TRUE(QFile::copy(kBuilt + built, Path(relative))) << built.toStdString();
    }
    QStringList TempFiles(const QString& pattern) const {
        return QDir(Path("Temp")).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QByteArray StartedWith(const QString& relative) { return test::StartedWith(Path(relative)); }
    // The bootstraps' output once it holds the text (the last box may come
    // after the program they started has noted its start), or as it is when
    // it does not within the bound.
    QByteArray TerminalWith(const QByteArray& text) {
        QDeadlineTimer deadline(30000);
        while (!ReadAll(output).contains(text) && !deadline.hasExpired())
            QThread::msleep(50);
        return ReadAll(output);
    }
    // Velmora's start over the folder as the office makes it: the splash
    // loads and hands over, and the upgrade check asks; OK starts the restart
    // bootstrap and ends the program. A delivery of neither a program nor a
    // settings database is handed over with "2", unasked. The settings as
    // the ending program leaves them (its start-up compacts the file).
    QByteArray StartVelmoraAndAccept(const QStringList& handedOverWith = {}) {
        const bool asked = handedOverWith.isEmpty();
        FakeClock clock;
        ScriptedDialogs dialogs;
        dialogs.Answer(DialogAnswer::Ok);
        LaunchingShell shell(output, bootstraps);
        RunState state;
        SettingsDatabase database;
        auto splash =
            std::make_unique<InitSplashWindow>(folder, state, database, clock, dialogs, shell);
        int ended = 0, mainShown = 0;
        splash->endProgram = [&] { ++ended; };
        splash->showMainWindow = [&] { ++mainShown; };
        EXPECT_EQ(splash->Load(), InitSplashWindow::LoadResult::Show);
        splash->StartupHandOver();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(mainShown, 0);
        EXPECT_EQ(dialogs.shown().size(), asked ? 1 : 0);
        if (asked && !dialogs.shown().isEmpty())
            EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Upgrade Now?");
        EXPECT_EQ(shell.started.size(), 1);
        if (!shell.started.isEmpty()) EXPECT_EQ(shell.started[0].args, handedOverWith);
        // The program ends: its instance lock is free.
        const QByteArray settings = ReadAll(SettingsDatabase::LivePath(folder));
        splash.reset();
        return settings;
    }

    TempDrive drive;
    QString folder = drive.ProgramFolder();
    QTemporaryDir scratch;
    QString output = scratch.path() + "/terminal.txt";
    QProcessEnvironment bootstraps; // added to the environment of the programs started
    SecretBox secrets{scratch.path() + "/settings.key"};
};

TEST_F(UpgradeEndToEnd, AnAcceptedUpgradeInstallsMigratesSwapsAndRestarts) {
    // The install as scripts/run leaves it.
    Install("restart/Velmora Restart Bootstrap",
            "VelmoraRestartBootstrap/Velmora Restart Bootstrap");
    Install("upgrade/Velmora Upgrade Bootstrap",
            "VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap");
    PutProgram("Velmora", NotingProgram("installed"));
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);

    // What the office set up before the upgrade.
    const std::optional<QString> password = secrets.Protect("s3cret");
    ASSERT_TRUE(password && SecretBox::IsProtected(*password));
    Sql(live, "INSERT INTO FilterDefinitions (ForcedSort, FilterName, Author) "
              "VALUES ('1002', 'Smith letters', 'Smith')");
    Sql(live,
        "UPDATE FtpSettings SET FtpServerName = 'Clinic', FtpServerUserID = 'typist', "
        "FtpServerPassword = ? WHERE NumericSortImage = '2'",
        {*password});
    Sql(live, "UPDATE WorkXRef SET WorkXRef = 'Letters' WHERE NumericSorter = '1'");

    // The delivery: a new program, a prompt, a new settings database and a
    // folder of notes that no step installs.
    PutProgram("Upgrade/Velmora", NotingProgram("delivered"));
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    QDir().mkpath(Path("Upgrade"));
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
    WriteOldFile(Path("Upgrade/notes/readme.txt"), "release notes");

    // Velmora's start; the upgrade is accepted.
    const QByteArray before = StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgraded");

    // The restart bootstrap installed the program and the prompt, keeping the
    // old program in Temp, and set the notes aside.
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("delivered"));
    const QStringList programBackups = TempFiles("Velmora upgraded * ??");
    ASSERT_EQ(programBackups.size(), 1) << programBackups.join('|').toStdString();
    EXPECT_EQ(ReadAll(Path("Temp/" + programBackups[0])), NotingProgram("installed"));
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "new intro");
    const QStringList leftovers = QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs);
    ASSERT_EQ(leftovers.size(), 1);
    EXPECT_EQ(ReadAll(Path("Temp/" + leftovers[0] + "/notes/readme.txt")), "release notes");

    // The upgrade bootstrap kept the old database and put the migrated one in
    // its place, holding what the office had set up.
    const QStringList databaseBackups = TempFiles("Velmora upgraded * .mdb");
    ASSERT_EQ(databaseBackups.size(), 1);
    EXPECT_EQ(ReadAll(Path("Temp/" + databaseBackups[0])), before);
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), "Revision: 5.0");
    EXPECT_EQ(Sql(live, "SELECT Author FROM FilterDefinitions WHERE FilterName = 'Smith letters'")
                  .toString(),
              "Smith");
    EXPECT_EQ(Sql(live, "SELECT FtpServerName || '/' || FtpServerUserID FROM FtpSettings "
                        "WHERE NumericSortImage = '2'")
                  .toString(),
              "Clinic/typist");
    const QString stored =
        Sql(live, "SELECT FtpServerPassword FROM FtpSettings WHERE NumericSortImage = '2'")
            .toString();
    EXPECT_EQ(stored, *password);
    EXPECT_EQ(secrets.Reveal(stored), std::optional<QString>("s3cret"));
    EXPECT_EQ(Sql(live, "SELECT WorkXRef FROM WorkXRef WHERE NumericSorter = '1'").toString(),
              "Letters");
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(live));

    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    for (const char* side : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(live + side)) << side;
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully "
                                  "and will restart now."))
        << terminal.toStdString();
}

// A delivery named as Windows names the programs ("Velmora.exe",
// "Treadwire.exe") is the same upgrade: the question comes, the program is
// tried and installed as "Velmora", the reader as "Treadwire"; a file no step
// installs is set aside and named in the run's message with where it went.
TEST_F(UpgradeEndToEnd, ADeliveryNamedForWindowsIsInstalledUnderTheNamesHere) {
    Install("restart/Velmora Restart Bootstrap",
            "VelmoraRestartBootstrap/Velmora Restart Bootstrap");
    Install("upgrade/Velmora Upgrade Bootstrap",
            "VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap");
    PutProgram("Velmora", NotingProgram("installed"));
    PutProgram("Treadwire", "old reader");
    MakeSettingsFile(SettingsDatabase::LivePath(folder));
    PutProgram("Upgrade/Velmora.exe", NotingProgram("delivered"));
    PutProgram("Upgrade/Treadwire.exe", "new reader");
    WriteOldFile(Path("Upgrade/README.txt"), "what is new");

    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgraded");
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("delivered"));
    EXPECT_EQ(ReadAll(Path("Treadwire")), "new reader");
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    const QStringList leftovers = QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs);
    ASSERT_EQ(leftovers.size(), 1);
    const QString aside = Path("Temp/" + leftovers[0]);
    EXPECT_EQ(ReadAll(aside + "/README.txt"), "what is new");
    EXPECT_TRUE(terminal.contains("Velmora has been upgraded successfully"))
        << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("set aside in \"%1\": \"README.txt\"")
                                      .arg(QDir::toNativeSeparators(aside))
                                      .toLocal8Bit()))
        << terminal.toStdString();
}

// An accepted upgrade whose program does not run here, through Velmora's own
// start and both installed bootstraps: the restart bootstrap installs it and
// migrates the settings, the upgrade bootstrap puts them in place and starts
// it; it ends at once, and the settings and then the program go back. The
// old program starts on the office's settings as they were, the new files
// are kept and named, and nothing says the upgrade succeeded.
TEST_F(UpgradeEndToEnd, AnUpgradedProgramThatDoesNotRunTakesTheSettingsBackWithIt) {
    Install("restart/Velmora Restart Bootstrap",
            "VelmoraRestartBootstrap/Velmora Restart Bootstrap");
    Install("upgrade/Velmora Upgrade Bootstrap",
            "VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap");
    PutProgram("Velmora", NotingProgram("installed"));
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    Sql(live, "UPDATE GeneralSettings SET Volume = '4'");
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QByteArray launcher = "#!/bin/sh\n# a launcher of 5.0\nexit 1\n";
    PutProgram("Upgrade/Velmora", launcher);
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");

    const QByteArray before = StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgrade Undone");
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_EQ(ReadAll(live), before);
    EXPECT_EQ(Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "4");
    // Everything the upgrade replaced is back.
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro");
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    const QStringList leftovers = QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs);
    ASSERT_EQ(leftovers.size(), 1);
    const QString aside = Path("Temp/" + leftovers[0] + "/");
    EXPECT_EQ(ReadAll(aside + "Velmora"), launcher);
    EXPECT_EQ(Sql(aside + "Velmora.mdb", "SELECT Revision FROM RevisionInfo").toString(),
              "Revision: 5.0");
    EXPECT_TRUE(terminal.contains(
        QStringLiteral("The upgraded program \"%1\" did not start on this computer")
            .arg(QDir::toNativeSeparators(Path("Velmora")))
            .toLocal8Bit()))
        << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("upgraded successfully")) << terminal.toStdString();
}

// How the upgrade brings its settings: a settings database of its own, or
// none (only a prompt), when the live settings are copied ("2").
enum class Delivery { Database, CopyOfLive };
void PrintTo(Delivery d, std::ostream* os) {
    *os << (d == Delivery::Database ? "Database" : "CopyOfLive");
}

class UpgradeBesideACommittingProgram : public UpgradeEndToEnd,
                                        public ::testing::WithParamInterface<Delivery> {};

// Another program adds a work filter to the live settings every 300 ms, on a
// connection of its own for each, as an office's tool would, from before
// Velmora's start through the whole upgrade. Every filter it was told was
// added is in the live settings once the upgrade says "Upgraded", also those
// added between the migration and the swap; the settings were migrated, and
// the file is whole.
TEST_P(UpgradeBesideACommittingProgram, EveryAcknowledgedCommitIsInTheUpgradedSettings) {
    const bool database = GetParam() == Delivery::Database;
    Install("restart/Velmora Restart Bootstrap",
            "VelmoraRestartBootstrap/Velmora Restart Bootstrap");
    Install("upgrade/Velmora Upgrade Bootstrap",
            "VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap");
    PutProgram("Velmora", NotingProgram("installed"));
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    // The migration turns it on, whatever the live file says.
    Sql(live, "UPDATE GeneralSettings SET AutoImportMode = 'N'");
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    if (database) {
        MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
        Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
    }
    SqliteCommitter::Way way;
    way.everyMs = 300;
    way.connectionPerCommit = true;
    way.statement = "INSERT INTO FilterDefinitions (ForcedSort, FilterName) "
                    "VALUES (CAST(?1 + 5000 AS TEXT), 'Added ' || ?1)";
    // The upgrade bootstrap is slow to begin the swap (its first step on its
    // copy of the delivery waits 1.5 s), as on a busy computer: the other
    // program commits meanwhile.
    bootstraps.insert("LD_PRELOAD", VELMORA_KILL_SWITCH);
    bootstraps.insert("VELMORA_KILL_COUNTER", scratch.path() + "/steps");
    bootstraps.insert("VELMORA_KILL_AT", "1");
    bootstraps.insert("VELMORA_KILL_MATCH", ".Velmora.mdb.upgrade");
    bootstraps.insert("VELMORA_KILL_PAUSE_MS", "1500");
    SqliteCommitter other(live, 1, way);
    ASSERT_TRUE(other.IsCommitting());
    ASSERT_TRUE(other.WaitForCommits(2));

    StartVelmoraAndAccept(database ? QStringList() : QStringList{"2"});
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgraded");
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully"))
        << terminal.toStdString();
    // It goes on committing, to the upgraded settings.
    other.TakeAnswersSoFar();
    ASSERT_TRUE(other.WaitForCommits(2));
    other.Stop();

    QSet<QString> kept;
    for (const QVariant& name : SqlColumn(live, "SELECT FilterName FROM FilterDefinitions"))
        kept << name.toString();
    QStringList lost;
    for (qint64 n : other.Committed())
        if (!kept.contains(QStringLiteral("Added %1").arg(n))) lost << QString::number(n);
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << other.Committed().size()
                                << " acknowledged commits lost: " << lost.join(' ').toStdString()
                                << "\n"
                                << terminal.toStdString();
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(live));
    EXPECT_EQ(Sql(live, "SELECT AutoImportMode FROM GeneralSettings").toString(), "Y");
    if (database)
        EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), "Revision: 5.0");
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "new intro");
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    // Nothing of the bootstraps' own is left beside the settings.
    EXPECT_EQ(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Deliveries, UpgradeBesideACommittingProgram,
                         ::testing::Values(Delivery::Database, Delivery::CopyOfLive),
                         [](const auto& info) {
                             return info.param == Delivery::Database ? "Database" : "CopyOfLive";
                         });

} // namespace
} // namespace velmora::test
