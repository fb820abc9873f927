#include "bootstrap/restart/restart_bootstrap.h"

#include "restart_fixture.h"
#include "startup/startup_steps.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class RestartBootstrapRun : public test::RestartFixture {
  protected:
    int Run(const QStringList& args, qint64 waitMs = 200) {
        return RestartBootstrap(paths, clock, dialogs, shell, waitMs).Run(args);
    }
};

TEST_F(RestartBootstrapRun, OneRestartsTheProgramAndChangesNoFile) {
    Put("Velmora", "program");
    Put("Upgrade/Intro.wav", "new prompt");
    test::MakeSettingsFile(paths.LiveDatabase());
    const auto before = Snapshot();
    EXPECT_EQ(Run({"1"}), 0);
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.MainProgram());
    EXPECT_EQ(shell.started[0].args, QStringList{"1"});
    EXPECT_EQ(shell.started[0].workingDir, paths.InstallFolder());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RestartBootstrapRun, AnyOtherArgumentEndsAtOnce) {
    Put("Velmora", "old");
    Put("Upgrade/Velmora", "new");
    const auto before = Snapshot();
    for (const QStringList& args :
         {QStringList{"x"}, QStringList{"3"}, QStringList{"1 "}, QStringList{"1", "2"}}) {
        EXPECT_EQ(Run(args), 0);
        EXPECT_TRUE(shell.started.isEmpty()) << args.join('|').toStdString();
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(RestartBootstrapRun, WhileTheProgramHoldsItsLockNothingIsTouched) {
    Put("Velmora", "old");
    Put("Upgrade/Velmora", "new");
    Put("Prompts/NoDocs.wav", "retired");
    test::MakeSettingsFile(paths.LiveDatabase());
    SingleInstance program(paths.InstallFolder());
    ASSERT_TRUE(program.TryTake());
    const auto before = Snapshot();
    for (const QStringList& args : {QStringList{}, QStringList{"1"}, QStringList{"2"}}) {
        EXPECT_EQ(Run(args), 1);
        EXPECT_TRUE(shell.started.isEmpty());
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(RestartBootstrapRun, AProgramOnlyUpgrade) {
    Put("Velmora", "old program");
    Put("Prompts/Intro.wav", "old intro");
    Put("Prompts/Save.wav", "old save");
    Put("Upgrade/Velmora", "new program");
    Put("Upgrade/Intro.wav", "new intro");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Get("Velmora"), "new program");
    EXPECT_EQ(Get("Temp/Velmora upgraded 03 08 2015 20 14 06"), "old program");
    EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
    EXPECT_EQ(Get("Prompts/Save.wav"), "old save");
    EXPECT_FALSE(Has("Upgrade"));
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.MainProgram());
    EXPECT_EQ(shell.started[0].args, QStringList{"1"});
}

TEST_F(RestartBootstrapRun, TheMessageOnlyWithoutAnArgument) {
    // "2" without a live database: nothing to copy, the program is installed.
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "new program");
    EXPECT_EQ(Run({"2"}), 0);
    EXPECT_EQ(Get("Velmora"), "new program");
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(Has("Upgrade"));
}

TEST_F(RestartBootstrapRun, NothingDeliveredShowsNoMessage) {
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.MainProgram());
}

TEST_F(RestartBootstrapRun, AFullUpgradeMigratesAndHandsOver) {
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "new program");
    Put("Upgrade/Treadwire", "new reader");
    test::MakeSettingsFile(paths.LiveDatabase());
    test::MakeSettingsFile(paths.UpgradeDatabase());
    test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '4'");
    const QByteArray live = test::Digest(paths.LiveDatabase());
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Get("Velmora"), "new program");
    EXPECT_EQ(Get("Treadwire"), "new reader");
    EXPECT_EQ(test::Sql(paths.UpgradeDatabase(), "SELECT Volume FROM GeneralSettings").toString(),
              "4");
    EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.UpgradeBootstrap());
    EXPECT_EQ(shell.started[0].args, QStringList{"1"});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RestartBootstrapRun, TwoWithPromptsOnlyHandsOverTheLiveCopy) {
    Put("Upgrade/Intro.wav", "new intro");
    test::MakeSettingsFile(paths.LiveDatabase());
    test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '6'");
    EXPECT_EQ(Run({"2"}), 0);
    EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
    EXPECT_EQ(test::Sql(paths.UpgradeDatabase(), "SELECT Volume FROM GeneralSettings").toString(),
              "6");
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.UpgradeBootstrap());
}

TEST_F(RestartBootstrapRun, AFailedMigrationKeepsTheLiveDatabaseAndHandsNothingOn) {
    Put("Upgrade/Intro.wav", "new intro");
    test::MakeSettingsFile(paths.LiveDatabase());
    test::MakeSettingsFile(paths.UpgradeDatabase());
    test::Sql(paths.UpgradeDatabase(), "CREATE TRIGGER Refuse BEFORE UPDATE ON FtpSettings "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QByteArray live = test::Digest(paths.LiveDatabase());
    const QByteArray delivered = test::Digest(paths.UpgradeDatabase());
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.MainProgram());
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
    EXPECT_FALSE(Has("Upgrade"));
    EXPECT_EQ(test::Digest(Folder("Temp/Upgrade leftovers 03 08 2015 20 14 06/Velmora.mdb")),
              delivered);
}

TEST_F(RestartBootstrapRun, UnknownFilesAreSetAside) {
    Put("Upgrade/Intro.wav", "new intro");
    Put("Upgrade/readme.txt", "notes");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Get("Temp/Upgrade leftovers 03 08 2015 20 14 06/readme.txt"), "notes");
    EXPECT_FALSE(Has("Upgrade"));
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
}

TEST_F(RestartBootstrapRun, SubFoldersAreSetAsideWithWhatTheyHold) {
    Put("Upgrade/Intro.wav", "new intro");
    Put("Upgrade/docs/readme.txt", "notes");
    Put("Upgrade/docs/more/Intro.wav", "not a delivered prompt");
    EXPECT_EQ(Run({}), 0);
    const QString aside = "Temp/Upgrade leftovers 03 08 2015 20 14 06/docs/";
    EXPECT_EQ(Get(aside + "readme.txt"), "notes");
    EXPECT_EQ(Get(aside + "more/Intro.wav"), "not a delivered prompt");
    EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
    EXPECT_FALSE(Has("Upgrade"));
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
}

// A database named in another letter case is the delivered one, as Windows
// would find it; beside the exact name it is another file and stays whole.
TEST_F(RestartBootstrapRun, ADatabaseInAnotherLetterCase) {
    struct Case {
        QStringList delivered;
        QString migrated;
        QString setAside;
    };
    for (const Case& c :
         {Case{{"velmora.mdb"}, "velmora.mdb", ""}, Case{{"VELMORA.MDB"}, "VELMORA.MDB", ""},
          Case{{"Velmora.mdb", "velmora.mdb"}, "Velmora.mdb", "velmora.mdb"}}) {
        SCOPED_TRACE(c.delivered.join(' ').toStdString());
        test::TempDrive drive;
        InstallPaths paths(drive.ProgramFolder());
        test::ScriptedDialogs dialogs;
        test::RecordingShell shell;
        test::MakeSettingsFile(paths.LiveDatabase());
        test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '3'");
        QDir().mkpath(paths.UpgradeFolder());
        for (const QString& name : c.delivered)
            test::MakeSettingsFile(paths.UpgradeFolder() + "/" + name);
        const QByteArray other = c.setAside.isEmpty()
                                     ? QByteArray()
                                     : test::Digest(paths.UpgradeFolder() + "/" + c.setAside);
        EXPECT_EQ(RestartBootstrap(paths, clock, dialogs, shell, 200).Run({}), 0);
        EXPECT_EQ(paths.DeliveredDatabase(), paths.UpgradeFolder() + "/" + c.migrated);
        EXPECT_EQ(
            test::Sql(paths.DeliveredDatabase(), "SELECT Volume FROM GeneralSettings").toString(),
            "3");
        ASSERT_EQ(shell.started.size(), 1);
        EXPECT_EQ(shell.started[0].program, paths.UpgradeBootstrap());
        const QString leftovers = paths.TempFolder() + "/Upgrade leftovers 03 08 2015 20 14 06/";
        if (c.setAside.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(leftovers));
        else
            EXPECT_EQ(test::Digest(leftovers + c.setAside), other);
    }
}

} // namespace
} // namespace velmora
