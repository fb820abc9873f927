// An upgrade through the running programs on a temporary drive root: Velmora's
// own start-up (the splash's load and hand-over) meets a delivery, the user
// answers "Upgrade Now?" with OK, and the real restart and upgrade bootstraps
// installed beside it do the rest. The main program they start at the end is
// a small script that notes its arguments. The bootstraps run without a
// display, so the upgrade bootstrap writes its message to the terminal; the
// test keeps that output in a file.
#include "upgrade_end_to_end_fixture.h"

#include "support/dropped_capabilities.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace velmora::test {
namespace {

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
    // The run's last box names what the restart bootstrap set aside.
    EXPECT_TRUE(terminal.contains(QStringLiteral("set aside in \"%1\": \"notes\"")
                                      .arg(QDir::toNativeSeparators(Path("Temp/" + leftovers[0])))
                                      .toLocal8Bit()))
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
    PutProgram("Upgrade/Treadwire.exe", "#!/bin/sh\n# new reader\n");
    WriteOldFile(Path("Upgrade/README.txt"), "what is new");

    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgraded");
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("delivered"));
    EXPECT_EQ(ReadAll(Path("Treadwire")), "#!/bin/sh\n# new reader\n");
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
    EXPECT_TRUE(
        terminal.contains(QStringLiteral("The upgraded program \"%1\" did not run on this computer")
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
    // New settings, or a prompt installed with a copy of the live ones: an
    // upgrade either way.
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

// A delivered program that takes its folder and then hangs before its window
// shows: a held lock and a started process prove nothing. At the trial's end
// it is stopped whole, everything the upgrade changed goes back and the user
// is told; the old program starts, and so does every later start.
TEST_F(UpgradeEndToEnd, ADeliveryThatHangsAfterTakingItsFolderIsStoppedAndUndone) {
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    PutProgram("Treadwire", "old reader");
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    const QByteArray hanging = ProgramHangingAfterItsLock("delivered");
    PutProgram("Upgrade/Velmora", hanging);
    PutProgram("Upgrade/Treadwire", "#!/bin/sh\n# new reader\n");
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");

    const QByteArray before = StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    // The old program starts once the trial is over.
    ASSERT_EQ(test::StartedWith(Path("Velmora"), int(2 * ProgramTrial::kTrialLengthMs)), "1")
        << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgrade Undone");
    EXPECT_FALSE(TrialProgramRuns());
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_EQ(ReadAll(Path("Treadwire")), "old reader");
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro");
    EXPECT_EQ(ReadAll(live), before);
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    const QStringList leftovers = QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs);
    ASSERT_EQ(leftovers.size(), 1);
    EXPECT_EQ(ReadAll(Path("Temp/" + leftovers[0] + "/Velmora")), hanging);
    EXPECT_TRUE(terminal.contains(QStringLiteral("its window did not show within %1 seconds")
                                      .arg(ProgramTrial::kTrialLengthMs / 1000)
                                      .toLocal8Bit()))
        << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("upgraded successfully")) << terminal.toStdString();
    QFile::remove(Path("Velmora.started"));
    ExpectAPlainStart();
}

// A delivered program that shows its window and ends with 1 a moment later
// at every start (a crash in its first refresh): a window that closes on its
// own proves nothing. The upgrade goes back whole (program, Treadwire,
// prompts, settings), the user is told, and every later start is the old
// program's.
TEST_F(UpgradeEndToEnd, ADeliveryThatEndsWithAnErrorAfterItsWindowIsUndone) {
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    PutProgram("Treadwire", "old reader");
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    Sql(live, "UPDATE GeneralSettings SET Volume = '4'");
    const QByteArray failing = ProgramFailingAfterItsWindow("delivered", 1500);
    PutProgram("Upgrade/Velmora", failing);
    PutProgram("Upgrade/Treadwire", "#!/bin/sh\n# new reader\n");
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");

    const QByteArray before = StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(test::StartedWith(Path("Velmora"), int(2 * ProgramTrial::kTrialLengthMs)), "1")
        << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgrade Undone");
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_EQ(ReadAll(Path("Treadwire")), "old reader");
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro");
    EXPECT_EQ(ReadAll(live), before);
    EXPECT_EQ(Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "4");
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    const QStringList leftovers = QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs);
    ASSERT_EQ(leftovers.size(), 1);
    EXPECT_EQ(ReadAll(Path("Temp/" + leftovers[0] + "/Velmora")), failing);
    EXPECT_TRUE(terminal.contains("after its window showed")) << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("upgraded successfully")) << terminal.toStdString();
    QFile::remove(Path("Velmora.started"));
    ExpectAPlainStart();
}

// How a failed trial meets the settings another program wrote meanwhile:
// the upgrade's settings as the office's have them, or with a field added
// (with a default the other program never writes); and whether the
// bootstrap is ended (kill -9) once the settings are back, before it told.
struct FailedTrial {
    const char* name;
    bool addedField;
    bool endedAfterThePutBack;
};
void PrintTo(const FailedTrial& f, std::ostream* os) {
    *os << f.name;
}

class AFailedTrialBesideACommittingProgram : public UpgradeEndToEnd,
                                             public ::testing::WithParamInterface<FailedTrial> {};

// Another program adds a work filter to the live settings every 300 ms, as
// an office's tool would, through the whole upgrade; the delivered program
// shows its window and ends with 1 four seconds later, after the new
// settings went in place. The upgrade goes back, and no filter the other
// program was told it added is lost: those added while the settings were
// the upgrade's are carried into the settings put back (a field they lack
// that holds only its default is not the office's data), and the box says
// so. Ended once the settings are back, the put-back is finished at the next
// start, which keeps what was written since and tells the same.
TEST_P(AFailedTrialBesideACommittingProgram, LosesNoCommit) {
    const FailedTrial trial = GetParam();
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    const QString revision = Sql(live, "SELECT Revision FROM RevisionInfo").toString();
    PutProgram("Upgrade/Velmora", ProgramFailingAfterItsWindow("delivered", 4000));
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
    if (trial.addedField)
        Sql(Path("Upgrade/Velmora.mdb"),
            "ALTER TABLE FilterDefinitions ADD COLUMN Shared TEXT NOT NULL DEFAULT 'N'");
    const QString killed = scratch.path() + "/steps.killed";
    if (trial.endedAfterThePutBack) {
        // The program on trial is installed (its copy made, then renamed
        // into place), and is set aside right after the settings are back.
        bootstraps.insert("LD_PRELOAD", VELMORA_KILL_SWITCH);
        bootstraps.insert("VELMORA_KILL_COUNTER", scratch.path() + "/steps");
        bootstraps.insert("VELMORA_KILL_AT", "3");
        bootstraps.insert("VELMORA_KILL_MATCH", TrialProgramName());
    }
    SqliteCommitter::Way way;
    way.everyMs = 300;
    way.connectionPerCommit = true;
    way.statement = "INSERT INTO FilterDefinitions (ForcedSort, FilterName) "
                    "VALUES (CAST(?1 + 5000 AS TEXT), 'Added ' || ?1)";
    SqliteCommitter other(live, 1, way);
    ASSERT_TRUE(other.IsCommitting());
    ASSERT_TRUE(other.WaitForCommits(2));

    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    QString told;
    if (!trial.endedAfterThePutBack) {
        ASSERT_EQ(test::StartedWith(Path("Velmora"), int(2 * ProgramTrial::kTrialLengthMs)), "1")
            << ReadAll(output).toStdString();
        told = QString::fromLocal8Bit(TerminalWith("Velmora - Upgrade Undone"));
    } else {
        QDeadlineTimer deadline(2 * ProgramTrial::kTrialLengthMs);
        while (!QFile::exists(killed) && !deadline.hasExpired())
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(killed)) << ReadAll(output).toStdString();
        EXPECT_TRUE(ReadAll(killed).contains("Upgrade leftovers")) << ReadAll(killed).toStdString();
        ASSERT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
        // The office starts Velmora again: the put-back is finished and told.
        RecordingShell shell;
        const ScriptedDialogs::Shown box = StartVelmoraTellingOnce(false, shell);
        EXPECT_EQ(box.title, "Velmora - Upgrade Undone");
        told = box.text;
    }
    // It goes on committing, to the settings put back.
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
                                << told.toStdString();
    EXPECT_TRUE(other.Errors().isEmpty()) << other.Errors().join('\n').toStdString();
    EXPECT_TRUE(DatabaseUpkeep::IsIntact(live));
    // The office's own settings otherwise, with the program it had.
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), revision);
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_TRUE(told.contains("What was written to the settings since the upgrade was carried "
                              "into them ("))
        << told.toStdString();
    EXPECT_FALSE(told.contains("does not fit")) << told.toStdString();
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
    EXPECT_EQ(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Deliveries, AFailedTrialBesideACommittingProgram,
                         ::testing::Values(FailedTrial{"SettingsAsTheOfficeHasThem", false, false},
                                           FailedTrial{"SettingsWithAFieldAdded", true, false},
                                           FailedTrial{"EndedOnceTheSettingsAreBack", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which bootstrap a delivery brings that cannot be read, and whether its
// folder holds its Temp folder (the layout the installation makes).
struct UnreadableBootstrap {
    const char* name;
    const char* folder;
    const char* program;
    bool temp;
};
void PrintTo(const UnreadableBootstrap& u, std::ostream* os) {
    *os << u.name;
}

class UpgradeWithAnUnreadableBootstrap : public UpgradeEndToEnd,
                                         public ::testing::WithParamInterface<UnreadableBootstrap> {
};

// A delivered bootstrap this user may not read (mode 000): the installed one
// stays where it is, the start says which file could not be installed and
// why, the installed bootstraps take the rest of the delivery (here none:
// "2") and start Velmora; every later start is a plain one.
TEST_P(UpgradeWithAnUnreadableBootstrap, LeavesVelmoraStartingWithItsBootstraps) {
    const UnreadableBootstrap u = GetParam();
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    MakeSettingsFile(SettingsDatabase::LivePath(folder));
    const QString installed = QString::fromLatin1(u.folder) + "/" + u.program;
    if (u.temp) ASSERT_TRUE(QDir().mkpath(Path(QString::fromLatin1(u.folder) + "/Temp")));
    const QByteArray before = ReadAll(Path(installed));
    const QString delivered = Path(QStringLiteral("Upgrade/") + u.program);
    PutProgram(QStringLiteral("Upgrade/") + u.program, "#!/bin/sh\n# a new bootstrap\nexit 0\n");
    QFile::setPermissions(delivered, QFileDevice::Permissions());
    {
        // Root reads any file; here it meets the rules a user meets.
        DroppedCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
        StartVelmoraAndAccept({"2"}, 1);
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].title, "Velmora - Upgrade Incomplete");
    EXPECT_TRUE(told[0].text.startsWith(
        QStringLiteral("\"%1\" was not installed as \"%2\": it could not be read (Permission "
                       "denied). The installed one stays in place.")
            .arg(QDir::toNativeSeparators(delivered), QDir::toNativeSeparators(Path(installed)))))
        << told[0].text.toStdString();

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = ReadAll(output);
    EXPECT_FALSE(terminal.contains("Not part of an upgrade")) << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("did not start")) << terminal.toStdString();
    EXPECT_EQ(ReadAll(Path(installed)), before);
    EXPECT_TRUE(QFileInfo(Path(installed)).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    QFile::remove(Path("Velmora.started"));
    ExpectAPlainStart();
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, UpgradeWithAnUnreadableBootstrap,
    ::testing::Values(UnreadableBootstrap{"UpgradeBootstrapWithTemp", "VelmoraUpgradeBootstrap",
                                          "Velmora Upgrade Bootstrap", true},
                      UnreadableBootstrap{"UpgradeBootstrapWithoutTemp", "VelmoraUpgradeBootstrap",
                                          "Velmora Upgrade Bootstrap", false},
                      UnreadableBootstrap{"RestartBootstrapWithTemp", "VelmoraRestartBootstrap",
                                          "Velmora Restart Bootstrap", true},
                      UnreadableBootstrap{"RestartBootstrapWithoutTemp", "VelmoraRestartBootstrap",
                                          "Velmora Restart Bootstrap", false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a delivery of neither a program nor settings holds, handed over with
// "2": besides its files, always a file no step installs.
enum class Brings { APrompt, APedalReader, ABootstrap, NothingToInstall };
void PrintTo(Brings b, std::ostream* os) {
    const char* names[] = {"APrompt", "APedalReader", "ABootstrap", "NothingToInstall"};
    *os << names[int(b)];
}

class UpgradeWithoutProgramOrSettings : public UpgradeEndToEnd,
                                        public ::testing::WithParamInterface<Brings> {};

// A delivery that installs a prompt, a pedal reader or a bootstrap is an
// upgrade and is told as one, the Velmora then restarted; one that installs
// nothing is not. Either way the file no step installs is set aside and named
// with where it went, and the settings stay as they were.
TEST_P(UpgradeWithoutProgramOrSettings, IsToldAsAnUpgradeWhenItInstalledAFile) {
    const Brings brings = GetParam();
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    PutProgram("Treadwire", "old reader");
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    Sql(live, "UPDATE GeneralSettings SET Volume = '4'");
    if (brings == Brings::APrompt) WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    if (brings == Brings::APedalReader)
        PutProgram("Upgrade/Treadwire", "#!/bin/sh\n# new reader\n");
    if (brings == Brings::ABootstrap) {
        ASSERT_TRUE(QDir().mkpath(Path("VelmoraRestartBootstrap/Temp")));
        Install("restart/Velmora Restart Bootstrap", "Upgrade/Velmora Restart Bootstrap");
    }
    WriteOldFile(Path("Upgrade/notes.txt"), "what is new");

    StartVelmoraAndAccept({"2"});
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const bool told = brings != Brings::NothingToInstall;
    const QByteArray terminal = TerminalWith(told ? "Velmora - Upgraded" : "\"notes.txt\"");
    EXPECT_EQ(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully and "
                                "will restart now."),
              told)
        << terminal.toStdString();
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")),
              brings == Brings::APrompt ? "new intro" : "old intro");
    EXPECT_EQ(ReadAll(Path("Treadwire")),
              brings == Brings::APedalReader ? "#!/bin/sh\n# new reader\n" : "old reader");
    if (brings == Brings::ABootstrap) {
        EXPECT_EQ(QDir(Path("VelmoraRestartBootstrap/Temp"))
                      .entryList({"Velmora Restart Bootstrap upgraded *"}, QDir::Files)
                      .size(),
                  1);
    }
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_EQ(Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "4");
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    const QStringList leftovers = QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs);
    ASSERT_EQ(leftovers.size(), 1);
    const QString aside = Path("Temp/" + leftovers[0]);
    EXPECT_EQ(ReadAll(aside + "/notes.txt"), "what is new");
    EXPECT_TRUE(terminal.contains(QStringLiteral("set aside in \"%1\": \"notes.txt\"")
                                      .arg(QDir::toNativeSeparators(aside))
                                      .toLocal8Bit()))
        << terminal.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Deliveries, UpgradeWithoutProgramOrSettings,
                         ::testing::Values(Brings::APrompt, Brings::APedalReader,
                                           Brings::ABootstrap, Brings::NothingToInstall),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// A delivery whose program is a launcher that starts the real program in the
// background and ends at once: the program it starts is the one on trial.
// The built Velmora starts, shows its window and stays, and the upgrade is
// kept; the run's boxes say only that, never "Being Finished" nor "Undone".
TEST_F(UpgradeEndToEnd, AForkingLauncherWhoseProgramWorksIsKept) {
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    for (const char* queue :
         {"Files/PendingProcessing/dS2Queue", "Files/PendingProcessing/eU2Queue"})
        ASSERT_TRUE(QDir().mkpath(Path(queue)));
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    Sql(live, "UPDATE GeneralSettings SET Volume = '4'");
    const QByteArray launcher = "#!/bin/sh\n# a launcher of 5.0\nunset LD_PRELOAD\n"
                                "(QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                                QFile::encodeName(scratch.path()) + "' exec '" +
                                QFile::encodeName(kVelmora) + "' \"$@\") &\nexit 0\n";
    PutProgram("Upgrade/Velmora", launcher);
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");

    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    const QByteArray terminal = TerminalWithOneOf(
        {"Velmora - Upgraded", "Velmora - Upgrade Undone"}, 2 * ProgramTrial::kTrialLengthMs);
    // The program the launcher started runs on: its lock names it.
    const qint64 pid = ReadAll(InstanceLockPath(folder)).split('\n').value(0).toLongLong();
    const bool runs = pid > 0 && ::kill(pid_t(pid), 0) == 0;
    if (runs) ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully"))
        << terminal.toStdString();
    for (const char* other : {"Being Finished", "Undone", "Not Finished"})
        EXPECT_FALSE(terminal.contains(other)) << other << "\n" << terminal.toStdString();
    EXPECT_TRUE(runs);
    EXPECT_EQ(ReadAll(Path("Velmora")), launcher);
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "new intro");
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), "Revision: 5.0");
    EXPECT_EQ(Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "4");
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(folder)));
}

INSTANTIATE_TEST_SUITE_P(Deliveries, UpgradeBesideACommittingProgram,
                         ::testing::Values(Delivery::Database, Delivery::CopyOfLive),
                         [](const auto& info) {
                             return info.param == Delivery::Database ? "Database" : "CopyOfLive";
                         });

} // namespace
} // namespace velmora::test
