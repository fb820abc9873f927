#include "bootstrap/common/program_trial.h"
#include "bootstrap/restart/restart_bootstrap.h"

#include "program_fixtures.h"
#include "restart_bootstrap_run.h"
#include "restart_fixture.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"
#include "support/fault_injection.h"
#include "support/launching_shell.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::RestartBootstrapRun;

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
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    Put("Upgrade/Intro.wav", "new intro");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Get("Velmora"), "#!/bin/sh\n# new program\n");
    EXPECT_EQ(Get("Temp/Velmora upgraded 03 08 2015 20 14 06"), "old program");
    EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
    EXPECT_EQ(Get("Prompts/Save.wav"), "old save");
    EXPECT_FALSE(Has("Upgrade"));
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
    // Tried under its trial name, then put in place.
    EXPECT_FALSE(Has(TrialProgramName()));
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, Folder(TrialProgramName()));
    EXPECT_EQ(shell.started[0].args, QStringList{"1"});
}

// Whatever the argument, a run that installed a file is an upgrade, and says
// so before the restart.
TEST_F(RestartBootstrapRun, TheMessageWhateverTheArgument) {
    // "2" without a live database: nothing to copy, the program is installed.
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    EXPECT_EQ(Run({"2"}), 0);
    EXPECT_EQ(Get("Velmora"), "#!/bin/sh\n# new program\n");
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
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
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    Put("Upgrade/Treadwire", "#!/bin/sh\n# new reader\n");
    test::MakeSettingsFile(paths.LiveDatabase());
    test::MakeSettingsFile(paths.UpgradeDatabase());
    test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '4'");
    const QByteArray live = test::Digest(paths.LiveDatabase());
    EXPECT_EQ(Run({}), 0);
    // The new program waits beside the old one for its trial.
    EXPECT_EQ(Get("Velmora"), "old program");
    EXPECT_EQ(Get(TrialProgramName()), "#!/bin/sh\n# new program\n");
    EXPECT_EQ(Get("Treadwire"), "#!/bin/sh\n# new reader\n");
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

// The settings go over before anything is installed: a migration that fails
// as a whole leaves the old program on the old settings, and the delivery
// where it was, to be offered again at the next start.
TEST_F(RestartBootstrapRun, AFailedMigrationKeepsTheLiveDatabaseAndHandsNothingOn) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString told;
        bool setAside = false; // the delivered database is refused and set aside
    };
    const QString delivered = QDir::toNativeSeparators(Folder("Upgrade/Velmora.mdb"));
    const Case cases[] = {
        {"not a database", [this] { Put("Upgrade/Velmora.mdb", "not a database"); },
         QStringLiteral("the delivered settings database \"%1\" cannot be opened as a settings "
                        "database")
             .arg(delivered),
         true},
        {"a table missing",
         [this] { test::Sql(paths.UpgradeDatabase(), "DROP TABLE FtpSettings"); },
         QStringLiteral("the delivered settings database \"%1\" has no table FtpSettings")
             .arg(delivered),
         true},
        {"live settings that cannot be read",
         [this] {
             QFile::remove(paths.LiveDatabase());
             QDir().mkpath(paths.LiveDatabase());
         },
         "the live settings database cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfresh();
        c.spoil();
        const QByteArray live = test::Digest(paths.LiveDatabase());
        const QByteArray deliveredDigest = test::Digest(paths.UpgradeDatabase());

        EXPECT_EQ(Run({}), 0);

        EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
        EXPECT_EQ(Get("Velmora"), "old program");
        EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
        EXPECT_EQ(Get("Upgrade/Velmora"), "#!/bin/sh\n# new program\n");
        EXPECT_EQ(Get("Upgrade/Intro.wav"), "new intro");
        ASSERT_EQ(shell.started.size(), 1);
        EXPECT_EQ(shell.started[0].program, paths.MainProgram());
        ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
        const QString text = dialogs.shown()[0].text;
        EXPECT_TRUE(text.contains(c.told)) << text.toStdString();
        if (c.setAside) {
            // A damaged delivery is not offered again as it is: set aside,
            // named, with what to do; the rest waits until the delivery changes.
            const QString leftovers = "Temp/Upgrade leftovers 03 08 2015 20 14 06";
            EXPECT_EQ(test::Digest(Folder(leftovers + "/Velmora.mdb")), deliveredDigest);
            EXPECT_FALSE(Has("Upgrade/Velmora.mdb"));
            EXPECT_TRUE(text.contains(QStringLiteral("set aside in \"%1\"")
                                          .arg(QDir::toNativeSeparators(Folder(leftovers)))))
                << text.toStdString();
            EXPECT_TRUE(text.contains("Put a sound settings database for this upgrade into"))
                << text.toStdString();
            EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::LeftBehind);
            continue;
        }
        EXPECT_EQ(test::Digest(paths.UpgradeDatabase()), deliveredDigest);
        EXPECT_FALSE(Has("Temp/Upgrade leftovers 03 08 2015 20 14 06"));
        // Nothing recorded: the next start asks again.
        EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::None);
        EXPECT_TRUE(text.contains("offers the upgrade again")) << text.toStdString();
    }
}

// A value the delivered database refuses costs that value only: the rest is
// carried over and installed, and the value is listed.
TEST_F(RestartBootstrapRun, ARefusedValueIsListedAndTheUpgradeGoesOn) {
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    test::MakeSettingsFile(paths.LiveDatabase());
    test::MakeSettingsFile(paths.UpgradeDatabase());
    test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '4'");
    test::Sql(paths.LiveDatabase(),
              "UPDATE FtpSettings SET FtpServerName = 'Clinic', FtpServerDir = 'in' "
              "WHERE ForcedSort = '10'");
    test::Sql(paths.UpgradeDatabase(),
              "CREATE TRIGGER Refuse BEFORE UPDATE OF FtpServerDir ON FtpSettings "
              "WHEN NEW.FtpServerDir = 'in' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString delivered = paths.UpgradeDatabase();
    const QString dir = "SELECT FtpServerDir FROM FtpSettings WHERE ForcedSort = '10'";
    const QString deliveredDir = test::Sql(delivered, dir).toString();
    ASSERT_NE(deliveredDir, "in");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Get(TrialProgramName()), "#!/bin/sh\n# new program\n");
    EXPECT_EQ(test::Sql(delivered, "SELECT Volume FROM GeneralSettings").toString(), "4");
    EXPECT_EQ(test::Sql(delivered, "SELECT FtpServerName FROM FtpSettings WHERE ForcedSort = '10'")
                  .toString(),
              "Clinic");
    EXPECT_EQ(test::Sql(delivered, dir).toString(), deliveredDir);
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.UpgradeBootstrap());
    ASSERT_EQ(Titles(), QStringList{"Velmora - Settings Not Carried Over"});
    EXPECT_TRUE(dialogs.shown()[0].text.contains("FtpServerDir of FTP folder 1 was not carried "
                                                 "over: refused"))
        << dialogs.shown()[0].text.toStdString();
}

// The record of the upgrade: unfinished from the start of the run until all
// is in place; the upgrade bootstrap finishes a hand-over.
TEST_F(RestartBootstrapRun, TheRecordSaysUnfinishedUntilEverythingIsInPlace) {
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    test::MakeSettingsFile(paths.LiveDatabase());
    test::MakeSettingsFile(paths.UpgradeDatabase());
    EXPECT_EQ(Run({}), 0);
    const UpgradeRecord handedOver = UpgradeRecord::Read(Folder());
    EXPECT_EQ(handedOver.state, UpgradeRecord::State::Unfinished);
    EXPECT_TRUE(handedOver.replacing);
    // Started by hand, the run itself notes that the new program now waits
    // for the delivered settings.
    EXPECT_TRUE(handedOver.settingsPending);

    // Without a settings database the run itself ends the upgrade.
    EmptyFolder();
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    EXPECT_EQ(Run({}), 0);
    EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(Folder())));

    // What could not be installed stays, recorded as left behind.
    EmptyFolder();
    Put("Prompts/Intro.wav", "old intro");
    Put("Upgrade/Intro.wav", "new intro");
    const QString prompt = Folder("Prompts/Intro.wav");
    test::SetRenameFault([&](const QString&, const QString& to) { return to == prompt ? EIO : 0; });
    EXPECT_EQ(Run({}), 0);
    test::SetRenameFault(nullptr);
    EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
    EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::LeftBehind);
    EXPECT_EQ(UpgradeRecord::Read(Folder()).fingerprint,
              DeliveryFingerprint(paths.UpgradeFolder()));
}

// A delivered program is checked before anything is replaced: one that cannot
// run here is set aside, said with what to do, and the old program starts
// with its settings; nothing installed, nothing migrated. So is one the
// system's loader cannot ready: a library or the loader it names missing
// here (the loader is asked from the install folder, so a library of its own
// beside the installed program counts). One copied without its execute bit
// gets it when installed. The programs are real: the system's own "true",
// the fixture program, and spoiled copies of them.
TEST_F(RestartBootstrapRun, ADeliveredProgramThatCannotRunIsNeverInstalled) {
    const QByteArray real = test::RealProgram();
    ASSERT_TRUE(real.startsWith("\x7f"
                                "ELF"))
        << "no program of this computer at /bin/true";
    QByteArray otherMachine = real;
    otherMachine[18] = char(otherMachine[18] ^ 0x7f); // e_machine
    // An interpreter that is there but may not be run.
    const QString interpreter = drive.Path("Tools/velmora-shell");
    test::WriteOldFile(interpreter, test::ReadAll("/bin/sh"));
    QFile::setPermissions(interpreter, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QByteArray library = test::FixtureLibrary();
    const QByteArray olderLibrary = test::OlderFixtureLibrary();
    ASSERT_FALSE(library.isEmpty());
    ASSERT_FALSE(olderLibrary.isEmpty());
    struct Case {
        const char* what;
        QByteArray program;
        QFile::Permissions mode;
        QString problem; // empty: installed
        // Made for another computer, or the loader refused it: an upgrade for
        // this computer is asked for (else a whole copy).
        bool loader = false;
        QByteArray installedLibrary; // beside the installed program
        QString libraryName = test::FixtureLibraryName();
    };
    // A loader that is there but is not the system's own (another user's
    // copy), at a path short enough to be named in the program.
    QTemporaryDir shortFolder(QStringLiteral("/tmp/vlXXXXXX"));
    ASSERT_TRUE(shortFolder.isValid());
    const QString foreignLoader = shortFolder.path() + "/ld";
    ASSERT_TRUE(
        QFile::copy(QFileInfo(QString::fromLocal8Bit(test::LoaderOf(real))).canonicalFilePath(),
                    foreignLoader));
    QFile::setPermissions(foreignLoader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(foreignLoader).constData(), 65534, 65534), 0);
    }
    ASSERT_LT(foreignLoader.size(), test::LoaderOf(real).size());
    const QFile::Permissions exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;
    const QList<Case> cases = {
        {"whole, without its execute bit", real, plain, ""},
        {"needing a library found beside the installed program", test::ProgramNeedingALibrary(),
         exec, "", true, library},
        {"cut short", real.left(real.size() / 2), exec, "is cut short"},
        {"cut short in its header", real.left(40), exec, "is cut short"},
        {"without a section table, cut short", test::WithoutSectionTableCutShort(real), exec,
         "is cut short"},
        {"a text file", "Velmora 5.0 is on the server, ask Dana.\r\n", exec,
         "is not a program for this computer"},
        {"for another computer", otherMachine, exec, "is a program for another kind of computer",
         true},
        {"a script for a missing interpreter", "#!/opt/none/velmora-shell\n", exec,
         "is a script whose interpreter \"/opt/none/velmora-shell\" is not on this computer", true},
        {"a script whose interpreter may not be run", "#!" + interpreter.toUtf8() + "\n", exec,
         QStringLiteral("is a script whose interpreter \"%1\" may not be run").arg(interpreter),
         true},
        {"needing a library this computer lacks", test::ProgramNeedingALibrary(), exec,
         QStringLiteral("needs the library \"%1\", which is not on this computer")
             .arg(test::FixtureLibraryName()),
         true},
        {"needing a newer version of a library than this computer's",
         test::ProgramNeedingALibrary(), exec,
         QStringLiteral("needs the version \"VELMORA_FIXTURE_2\" of the library \"%1\", which "
                        "this computer lacks")
             .arg(test::FixtureLibraryName()),
         true, olderLibrary},
        {"naming a loader this computer lacks", test::WithLoader(real, "/velmora/none/ld.so"), exec,
         "needs the loader \"/velmora/none/ld.so\", which is not on this computer", true},
        {"naming a loader that is not the system's own",
         test::WithLoader(real, foreignLoader.toLocal8Bit()), exec,
         QStringLiteral("needs the loader \"%1\", which is not one of this computer's own")
             .arg(foreignLoader),
         true},
        {"needing a library that is cut short here", test::ProgramNeedingALibrary(), exec,
         QStringLiteral("cannot be loaded on this computer (\"%1: error while loading shared "
                        "libraries: %2: file too short\")")
             .arg(QDir::toNativeSeparators(Folder(".Velmora.vtmp-loader")),
                  Folder(test::FixtureLibraryName())),
         true,
         QByteArray("\x7f"
                    "ELF",
                    4)},
        {"needing a function without a version that this computer's library lacks",
         test::ProgramNeedingANewerPlainLibrary(), exec,
         "needs the function \"velmora_plain_newer\", which none of the libraries it loads on "
         "this computer has",
         true, test::OlderPlainLibrary(), test::PlainLibraryName()},
        {"needing a function without a version found beside the installed program",
         test::ProgramNeedingANewerPlainLibrary(), exec, "", true, test::PlainLibrary(),
         test::PlainLibraryName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfresh();
        QFile::remove(Folder("Upgrade/Velmora"));
        Put("Upgrade/Velmora", c.program);
        QFile::setPermissions(Folder("Upgrade/Velmora"), c.mode);
        if (!c.installedLibrary.isEmpty()) Put(c.libraryName, c.installedLibrary);
        const QByteArray live = test::Digest(paths.LiveDatabase());
        const QByteArray delivered = test::Digest(paths.UpgradeDatabase());

        EXPECT_EQ(Run({}), 0);

        ASSERT_EQ(shell.started.size(), 1);
        // The loader was asked under a name of its own, which is gone.
        EXPECT_FALSE(Has(".Velmora.vtmp-loader"));
        if (c.problem.isEmpty()) {
            EXPECT_EQ(Get("Velmora"), "old program");
            EXPECT_EQ(Get(TrialProgramName()), c.program);
            EXPECT_TRUE(QFileInfo(Folder(TrialProgramName())).isExecutable());
            EXPECT_EQ(shell.started[0].program, paths.UpgradeBootstrap());
            continue;
        }
        // Nothing replaced or migrated; the old program starts.
        EXPECT_EQ(Get("Velmora"), "old program");
        EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
        EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
        EXPECT_EQ(test::Digest(paths.UpgradeDatabase()), delivered);
        EXPECT_EQ(shell.started[0].program, paths.MainProgram());
        // Set aside, named, with what to do.
        const QString kept = "Temp/Upgrade leftovers 03 08 2015 20 14 06/Velmora";
        EXPECT_EQ(Get(kept), c.program);
        EXPECT_FALSE(Has("Upgrade/Velmora"));
        ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
        const QString text = dialogs.shown()[0].text;
        const QString upgrade = QDir::toNativeSeparators(Folder("Upgrade"));
        for (const QString& part :
             {QStringLiteral("\"%1\" was not installed: it %2.")
                  .arg(QDir::toNativeSeparators(Folder("Upgrade/Velmora")), c.problem),
              QStringLiteral("set aside in \"%1\"")
                  .arg(QDir::toNativeSeparators(
                      Folder("Temp/Upgrade leftovers 03 08 2015 20 14 06"))),
              c.loader
                  ? QStringLiteral("Ask for an upgrade made for this computer, put it into "
                                   "\"%1\"")
                        .arg(upgrade)
                  : QStringLiteral("Put a whole copy of \"Velmora\" into \"%1\"").arg(upgrade)})
            EXPECT_TRUE(text.contains(part))
                << "lacks: " << part.toStdString() << "\nin: " << text.toStdString();
        EXPECT_FALSE(text.contains("upgraded successfully"));
        // What is left is not handed over again until it changes.
        EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::LeftBehind);
    }
}

// A part refused after an earlier run of the same upgrade replaced installed
// files: going back is no longer possible, so the upgrade stays to be
// finished and the next start says what stopped it. It is never told as
// "Nothing was installed" with the record closed, which would leave the new
// program to run on the old settings.
TEST_F(RestartBootstrapRun, APartRefusedAfterAnEarlierRunReplacedFilesStaysToBeFinished) {
    struct Case {
        const char* what;
        const char* file;
        QByteArray content;
        const char* told;
    };
    for (const Case& c : {Case{"the program", "Upgrade/Velmora", "not a program",
                               "was not installed: it is not a program for this computer."},
                          Case{"the settings", "Upgrade/Velmora.mdb", "not a database",
                               "cannot be opened as a settings database"}}) {
        SCOPED_TRACE(c.what);
        StartAfresh();
        Put(c.file, c.content);
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Unfinished;
        record.handOvers = 1;
        record.replacing = true;
        record.settingsPending = true;
        ASSERT_TRUE(record.Write(Folder()));

        EXPECT_EQ(Run({}), 0);

        const UpgradeRecord after = UpgradeRecord::Read(Folder());
        EXPECT_TRUE(after.NewProgramWaitsForSettings());
        EXPECT_TRUE(after.blocked.contains(c.told)) << after.blocked.toStdString();
        ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
        const QString text = dialogs.shown()[0].text;
        EXPECT_TRUE(text.contains("Velmora finishes the upgrade when it next starts"))
            << text.toStdString();
        EXPECT_FALSE(text.contains("Nothing was installed")) << text.toStdString();
        ASSERT_EQ(shell.started.size(), 1);
        EXPECT_EQ(shell.started[0].program, paths.MainProgram());
    }
}

// Starts programs for real; the first start may be refused, as the system
// refuses a program it cannot start.
class RefusingShell : public test::LaunchingShell {
  public:
    using LaunchingShell::LaunchingShell;
    bool StartProgram(const QString& program, const QStringList& args, const QString& workingDir,
                      qint64* pid = nullptr, StartMode mode = StartMode::Detached) override {
        if (refuseFirst && started.isEmpty()) {
            started.append({program, args, workingDir});
            return false;
        }
        return LaunchingShell::StartProgram(program, args, workingDir, pid, mode);
    }
    bool refuseFirst = false;
};

// The new program is started once all is in place, and the upgrade is kept
// only once it has shown that it runs here: its window showed and stayed the
// settled time, or the user closed it and it ended with success. A held lock,
// a started process or a window that closes on its own proves nothing. One
// that ends otherwise, is not started, hangs before its window or stops
// answering after it is stopped whole, and the old program goes back in its
// place: the new one is kept in the leftovers, the user is told which file
// failed, where it is and what to do, and the old program starts. The
// programs run for real.
TEST_F(RestartBootstrapRun, AnInstalledProgramThatDoesNotRunHereIsPutBack) {
    struct Case {
        const char* what;
        QByteArray program;
        QString why; // empty: it runs, and the upgrade is kept
        bool startRefused = false;
        bool trialRecordFails = false; // the record cannot be put on trial (a full drive)
        bool stays = false;            // runs on after its trial, not closed by the user
    };
    const QByteArray old = test::NotingProgram("old");
    const QString ended = "it ended before its window showed";
    const QString late = "its window did not show within 2 seconds, and it was stopped";
    const QString after = "it ended by itself after its window showed";
    const QString record = UpgradeRecord::PathIn(Folder());
    const QList<Case> cases = {
        {"closed by the user once its window showed", test::NotingProgram("new"), ""},
        {"its window staying", test::ProgramStaying("new", test::kSettledMs), "", false, false,
         true},
        {"a launcher that starts the program in the background and ends",
         test::LaunchingProgram("new", "sleep 0.5"), ""},
        {"a launcher whose child never gets there", "#!/bin/sh\nsleep 60 &\nexit 0\n", late},
        // The child outlives what this test waits for the trial's programs.
        {"a launcher whose child moved into a group of its own and never gets there",
         "#!/bin/sh\npython3 -c 'import os; os.setpgrp(); os.execvp(\"sleep\", [\"sleep\", "
         "\"600\"])' &\nexit 0\n",
         late},
        {"a launcher waiting for its child, which moved into a group of its own and never gets "
         "there",
         "#!/bin/sh\nexec python3 -c 'import os, subprocess; subprocess.Popen([\"sleep\", "
         "\"600\"], preexec_fn=os.setpgrp).wait()'\n",
         late},
        {"taking its folder and ending before its start-up is through",
         test::ProgramEndingAfterItsLock("new"), ended},
        {"taking its folder and hanging", test::ProgramHangingAfterItsLock("new"), late},
        {"showing its window and ending with 1 a moment later",
         test::ProgramFailingAfterItsWindow("new", 100), after},
        // The settled time is the bootstrap's to count, too.
        {"saying at once that its window stays, and ending with 1 before the settled time",
         test::ProgramFailingAfterItsWindow("new", int(test::kSettledMs) * 5 / 6, true), after},
        {"showing its window and no longer answering",
         test::ProgramFailingAfterItsWindow("new", 600000),
         "it stopped answering after its window showed, and was stopped"},
        {"closed by the user and ending with 3", test::ProgramClosedWith("new", 3),
         "it ended with an error when it was closed"},
        {"a launcher whose child takes its folder and ends before its start-up is through",
         "#!/bin/sh\n(sleep 0.3; exec sh \"$0.child\") &\nexit 0\n", ended},
        {"a launcher whose program shows its window and ends with 1",
         "#!/bin/sh\n(exec sh \"$0.failing\" \"$0\") &\nexit 0\n", after},
        {"its trial not noted", "#!/bin/sh\nexit 1\n",
         QStringLiteral("its trial could not be noted in \"%1\"")
             .arg(QDir::toNativeSeparators(record)),
         false, true},
        {"damaged in its middle", test::DamagedInItsMiddle(test::RealProgram()), ended},
        {"a launcher script that exits 1", "#!/bin/sh\nexit 1\n", ended},
        {"never getting there", "#!/bin/sh\nexec sleep 60\n", late},
        {"not started by the system", test::NotingProgram("new"), "the system did not start it",
         true},
    };
    const QString setAside =
        QStringLiteral("set aside in \"%1\": \"notes.txt\"")
            .arg(QDir::toNativeSeparators(Folder("Temp/Upgrade leftovers 03 08 2015 20 14 06")));
    const QFile::Permissions exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyFolder();
        Put("Velmora", old);
        QFile::setPermissions(Folder("Velmora"), exec);
        Put("Prompts/Intro.wav", "old intro");
        Put("Upgrade/Velmora", c.program);
        QFile::setPermissions(Folder("Upgrade/Velmora"), exec);
        Put("Upgrade/Intro.wav", "new intro");
        Put("Treadwire", "old reader");
        Put("Upgrade/Treadwire", "#!/bin/sh\n# new reader\n");
        Put("Upgrade/Save.wav", "a new prompt");
        Put("Upgrade/notes.txt", "what is new");
        // What a launcher's child runs.
        Put("Velmora on trial.child", test::ProgramEndingAfterItsLock("new"));
        Put("Velmora on trial.failing", test::ProgramFailingAfterItsWindow("new", 100));
        test::ScriptedDialogs boxes;
        RefusingShell launcher(drive.Path("output.txt"));
        launcher.refuseFirst = c.startRefused;
        if (c.trialRecordFails)
            test::SetRenameFault([&](const QString& from, const QString& to) {
                return to == record && test::ReadAll(from).startsWith("trial") ? ENOSPC : 0;
            });

        const int code =
            RestartBootstrap(paths, clock, boxes, launcher, 200, test::kTrialMs, test::kSettledMs)
                .Run({});
        test::SetRenameFault(nullptr);

        // The program that runs in the end has started.
        EXPECT_EQ(test::StartedWith(paths.MainProgram(), 30000), "1");
        // Nothing of the group tried is left running, and what runs in the
        // end (the old program, or the new one started again) ends.
        EXPECT_TRUE(test::ProgramsOfTheDriveEnded(drive.Root(), 30000));
        // Nothing is half-done.
        EXPECT_EQ(Get("Temp/Velmora upgraded 03 08 2015 20 14 06"), old);
        EXPECT_FALSE(Has("Upgrade"));
        EXPECT_FALSE(Has(TrialProgramName()));
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(Folder())));
        EXPECT_EQ(QDir(Folder()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
        ASSERT_FALSE(launcher.started.isEmpty());
        // Tried under its trial name, unless its trial could not be noted;
        // the old program, when it goes back, under its own, and so does the
        // new one when it restarts after the user closed it.
        const int tried = c.trialRecordFails ? 0 : 1;
        if (tried) {
            EXPECT_EQ(launcher.started[0].program, Folder(TrialProgramName()));
        }
        for (const auto& start : launcher.started.mid(tried))
            EXPECT_EQ(start.program, paths.MainProgram());
        for (const auto& start : launcher.started)
            EXPECT_EQ(start.args, QStringList{"1"});
        if (c.why.isEmpty()) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(Get("Velmora"), c.program);
            EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
            EXPECT_EQ(Get("Treadwire"), "#!/bin/sh\n# new reader\n");
            EXPECT_EQ(launcher.started.size(), c.stays ? 1 : 2);
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].title, "Velmora - Upgraded");
            // It says Velmora restarts only where it does: not while the
            // proven program runs on.
            EXPECT_EQ(boxes.shown()[0].text.contains("and will restart now."), !c.stays)
                << boxes.shown()[0].text.toStdString();
            EXPECT_TRUE(boxes.shown()[0].text.startsWith("Velmora has been upgraded successfully"));
            // The run's one box names what it set aside.
            EXPECT_TRUE(boxes.shown()[0].text.contains(setAside))
                << boxes.shown()[0].text.toStdString();
            continue;
        }
        EXPECT_EQ(code, 1);
        // Everything the upgrade replaced is back; what it added is gone.
        EXPECT_EQ(Get("Velmora"), old);
        EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
        EXPECT_EQ(Get("Treadwire"), "old reader");
        EXPECT_FALSE(Has("Prompts/Save.wav"));
        EXPECT_TRUE(QFileInfo(Folder("Velmora")).isExecutable());
        const QString aside = "Temp/Upgrade leftovers 03 08 2015 20 14 06/Velmora";
        EXPECT_EQ(Get(aside), c.program);
        EXPECT_EQ(launcher.started.size(), tried + 1);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, "Velmora - Upgrade Undone");
        const QString text = boxes.shown()[0].text;
        for (const QString& part :
             {QStringLiteral("The upgraded program \"%1\" did not run on this computer: %2.")
                  .arg(QDir::toNativeSeparators(Folder("Velmora")), c.why),
              QStringLiteral("starts with the program and settings it had"),
              QStringLiteral("set aside as \"%1\"").arg(QDir::toNativeSeparators(Folder(aside))),
              QStringLiteral("Put back as they were: \"%1\", \"%2\"")
                  .arg(QDir::toNativeSeparators(Folder("Prompts/Intro.wav")),
                       QDir::toNativeSeparators(Folder("Treadwire"))),
              QStringLiteral("the other upgraded files are in \"%1\"")
                  .arg(QDir::toNativeSeparators(
                      Folder("Temp/Upgrade leftovers 03 08 2015 20 14 06"))),
              // What to do fits why: a program that never got as far as its
              // window, or that the system would not start, is not for this
              // computer; one that ran here and failed asks for a corrected
              // upgrade; a folder that kept its trial from being noted, for
              // the same upgrade again.
              (c.why == ended || c.why == QLatin1String("the system did not start it")
                   ? QStringLiteral("Ask for an upgrade made for this computer, put it into "
                                    "\"%1\", then start Velmora again.")
               : c.trialRecordFails
                   ? QStringLiteral("To try the upgrade again, put the upgraded files back into "
                                    "\"%1\" under their own names, then start Velmora again.")
                   : QStringLiteral("Ask for a corrected upgrade, put it into \"%1\", then start "
                                    "Velmora again."))
                  .arg(QDir::toNativeSeparators(Folder("Upgrade"))),
              setAside})
            EXPECT_TRUE(text.contains(part))
                << "lacks: " << part.toStdString() << "\nin: " << text.toStdString();
    }
}

// A program holding the folder proves nothing. When the trial ends while a
// program started apart from the trial's group (not stopped with it) holds
// the folder, nothing is put back under it: the user is told to end it, and
// the record stays for the next start to put the upgrade back.
TEST_F(RestartBootstrapRun, AProgramHoldingItsFolderApartFromItsTrialLeavesItToTheNextStart) {
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "#!/bin/sh\n# a program that never shows its window\n");
    std::unique_ptr<SingleInstance> running;
    shell.onStart = [&](const test::RecordingShell::Started&) {
        running = std::make_unique<SingleInstance>(Folder());
        ASSERT_TRUE(running->TryTake());
    };
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(Get("Velmora"), "old program");
    EXPECT_EQ(Get(TrialProgramName()), "#!/bin/sh\n# a program that never shows its window\n");
    EXPECT_EQ(shell.started.size(), 1);
    ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Not Finished"});
    EXPECT_TRUE(dialogs.shown()[0].text.contains("started apart from the upgrade's trial"))
        << dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::Trial);
}

// A program that cannot be put in place stops the run before the settings
// would go over to it. Nothing was replaced: the upgrade is offered again;
// after an earlier run replaced files, it stays to be finished.
TEST_F(RestartBootstrapRun, AProgramThatCannotBeInstalledStopsTheRun) {
    for (const bool replacedBefore : {false, true}) {
        SCOPED_TRACE(replacedBefore);
        StartAfresh();
        UpgradeRecord record;
        record.state = UpgradeRecord::State::Unfinished;
        record.handOvers = 1;
        record.replacing = replacedBefore;
        ASSERT_TRUE(record.Write(Folder()));
        const QByteArray live = test::Digest(paths.LiveDatabase());
        test::SetRenameFault([&](const QString&, const QString& to) {
            return to == Folder(TrialProgramName()) || to == paths.MainProgram() ? EIO : 0;
        });
        EXPECT_EQ(Run({}), 0);
        test::SetRenameFault(nullptr);

        EXPECT_EQ(Get("Velmora"), "old program");
        EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
        EXPECT_EQ(Get("Upgrade/Intro.wav"), "new intro");
        EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
        EXPECT_TRUE(Has("Upgrade/Velmora.mdb"));
        ASSERT_EQ(shell.started.size(), 1);
        EXPECT_EQ(shell.started[0].program, paths.MainProgram());
        ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
        EXPECT_EQ(UpgradeRecord::Read(Folder()).state,
                  replacedBefore ? UpgradeRecord::State::Unfinished : UpgradeRecord::State::None);
        // The next start says why this run stopped.
        if (replacedBefore)
            EXPECT_TRUE(UpgradeRecord::Read(Folder()).blocked.contains(
                "could not take the installed one's place"))
                << UpgradeRecord::Read(Folder()).blocked.toStdString();
        EXPECT_TRUE(dialogs.shown()[0].text.contains(
            replacedBefore ? "finishes the upgrade when it next starts"
                           : "offers the upgrade again"))
            << dialogs.shown()[0].text.toStdString();
    }
}

TEST_F(RestartBootstrapRun, UnknownFilesAreSetAside) {
    Put("Upgrade/Intro.wav", "new intro");
    Put("Upgrade/readme.txt", "notes");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Get("Temp/Upgrade leftovers 03 08 2015 20 14 06/readme.txt"), "notes");
    EXPECT_FALSE(Has("Upgrade"));
    // A prompt installed is an upgrade; what was set aside is named with
    // where it went.
    ASSERT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
    EXPECT_TRUE(dialogs.shown()[0].text.contains(
        QStringLiteral("set aside in \"%1\": \"readme.txt\"")
            .arg(QDir::toNativeSeparators(Folder("Temp/Upgrade leftovers 03 08 2015 20 14 06")))))
        << dialogs.shown()[0].text.toStdString();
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
    ASSERT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
    EXPECT_TRUE(dialogs.shown()[0].text.contains("\"docs\""))
        << dialogs.shown()[0].text.toStdString();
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
        PutProgram(paths.UpgradeBootstrap(), kUpgradeBootstrap);
        test::MakeSettingsFile(paths.LiveDatabase());
        test::Sql(paths.LiveDatabase(), "UPDATE GeneralSettings SET Volume = '3'");
        QDir().mkpath(paths.UpgradeFolder());
        for (const QString& name : c.delivered)
            test::MakeSettingsFile(paths.UpgradeFolder() + "/" + name);
        const QByteArray other = c.setAside.isEmpty()
                                     ? QByteArray()
                                     : test::Digest(paths.UpgradeFolder() + "/" + c.setAside);
        EXPECT_EQ(
            RestartBootstrap(paths, clock, dialogs, shell, 200, test::kTrialMs, test::kSettledMs)
                .Run({}),
            0);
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

// Live settings that hold no settings table have nothing there to carry:
// the upgrade goes on, the delivered row with the values written first and
// the live cross references carried.
TEST_F(RestartBootstrapRun, LiveSettingsWithoutTheirSettingsTableStillUpgrade) {
    Put("Upgrade/Intro.wav", "new intro");
    test::MakeSettingsFile(paths.LiveDatabase());
    test::MakeSettingsFile(paths.UpgradeDatabase());
    test::Sql(paths.LiveDatabase(),
              "UPDATE WorkXRef SET WorkXRef = 'Letters' WHERE NumericSorter = '1'");
    test::Sql(paths.LiveDatabase(), "DROP TABLE GeneralSettings");
    test::Sql(paths.UpgradeDatabase(), "UPDATE GeneralSettings SET Volume = '7'");
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
    EXPECT_EQ(test::Sql(paths.UpgradeDatabase(), "SELECT Volume FROM GeneralSettings").toString(),
              "50000");
    EXPECT_EQ(test::Sql(paths.UpgradeDatabase(),
                        "SELECT WorkXRef FROM WorkXRef WHERE NumericSorter = '1'")
                  .toString(),
              "Letters");
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.UpgradeBootstrap());
    EXPECT_EQ(shell.started[0].args, QStringList{"1"});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// No live settings at all: nothing to carry, the upgrade goes on with the
// delivered settings and the values written first.
TEST_F(RestartBootstrapRun, AnUpgradeWithoutLiveSettingsGoesOn) {
    Put("Upgrade/Intro.wav", "new intro");
    test::MakeSettingsFile(paths.UpgradeDatabase());
    test::Sql(paths.UpgradeDatabase(), "UPDATE GeneralSettings SET Volume = '7'");
    ASSERT_FALSE(QFile::exists(paths.LiveDatabase()));
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(test::Sql(paths.UpgradeDatabase(), "SELECT Volume FROM GeneralSettings").toString(),
              "50000");
    ASSERT_EQ(shell.started.size(), 1);
    EXPECT_EQ(shell.started[0].program, paths.UpgradeBootstrap());
    EXPECT_EQ(shell.started[0].args, QStringList{"1"});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
} // namespace velmora
