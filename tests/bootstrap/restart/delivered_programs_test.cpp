// The programs an upgrade brings besides Velmora, and the one it hands the
// settings to: a delivered pedal reader is installed only when it can run
// here, with the mode a program needs; delivered settings go in only when
// the installed upgrade bootstrap can run; and one that ends as soon as it
// is handed over leaves everything as it was, told, with Velmora started on
// what it had.
#include "bootstrap/restart/restart_bootstrap.h"
#include "bootstrap/restart/upgrade_installation.h"

#include "program_fixtures.h"
#include "restart_fixture.h"
#include "support/launching_shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

class DeliveredPrograms : public test::RestartFixture {
  protected:
    // A program folder as the office has it, with a delivery of a new
    // program, a prompt and new settings.
    void StartAfresh() {
        EmptyFolder();
        shell.started.clear();
        dialogs = test::ScriptedDialogs();
        PutProgram(Folder("Velmora"), test::NotingProgram("old"));
        PutProgram(Folder("Treadwire"), "#!/bin/sh\n# old reader\n");
        Put("Prompts/Intro.wav", "old intro");
        Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
        Put("Upgrade/Intro.wav", "new intro");
        test::MakeSettingsFile(paths.LiveDatabase());
        test::MakeSettingsFile(paths.UpgradeDatabase());
    }
    // Nothing of the delivery went in: the old program, prompt, reader and
    // settings, the delivered settings not carried over.
    void ExpectNothingInstalled(const QByteArray& live, const QByteArray& delivered) {
        EXPECT_EQ(Get("Velmora"), test::NotingProgram("old"));
        EXPECT_FALSE(Has(TrialProgramName()));
        EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
        EXPECT_EQ(Get("Treadwire"), "#!/bin/sh\n# old reader\n");
        EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
        EXPECT_EQ(test::Digest(paths.UpgradeDatabase()), delivered);
    }
    QString Shown(const QString& relative) const {
        return QDir::toNativeSeparators(Folder(relative));
    }
};

// A delivered Treadwire is checked as the delivered Velmora is, before
// anything is installed: one without its execute bit is installed with the
// installed one's mode; one that cannot run is set aside and told with what
// to do, and nothing of the upgrade goes in (the rest waits until the
// delivery changes).
TEST_F(DeliveredPrograms, APedalReaderIsInstalledOnlyWhenItCanRun) {
    const QByteArray real = test::RealProgram();
    struct Case {
        const char* what;
        QByteArray reader;
        QFile::Permissions mode;
        QString problem; // empty: installed
        QString advice;
        bool folder = false; // `reader` in a folder of its name
    };
    const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions exec = plain | QFile::ExeOwner;
    const QString whole =
        QStringLiteral("Put a whole copy of \"Treadwire\" into \"%1\"").arg(Shown("Upgrade"));
    const Case cases[] = {
        {"whole, without its execute bit", real, plain, QString(), QString()},
        {"a script without its execute bit", "#!/bin/sh\n# new reader\n", plain, QString(),
         QString()},
        {"empty", QByteArray(), exec, "is empty", whole},
        {"cut short", real.left(real.size() / 2), exec, "is cut short", whole},
        {"a script whose interpreter is not here", "#!/opt/none/sh\n", plain,
         "is a script whose interpreter \"/opt/none/sh\" is not on this computer",
         QStringLiteral("Ask for an upgrade made for this computer, put it into \"%1\"")
             .arg(Shown("Upgrade"))},
        {"a script written on Windows", "#!/bin/sh\r\n# new reader\r\n", exec,
         "is a script with Windows line ends: its interpreter \"/bin/sh\" followed by a "
         "carriage return is not on this computer",
         QStringLiteral("Ask for an upgrade made for this computer, put it into \"%1\"")
             .arg(Shown("Upgrade"))},
        {"a folder holding the new reader", real, exec, "is a folder, not a program file",
         QStringLiteral("Put the file \"Treadwire\" itself into \"%1\" in its place")
             .arg(Shown("Upgrade")),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfresh();
        const QString file = c.folder ? "Upgrade/Treadwire/Treadwire" : "Upgrade/Treadwire";
        Put(file, c.reader);
        QFile::setPermissions(Folder(file), c.mode);
        const QByteArray live = test::Digest(paths.LiveDatabase());
        const QByteArray delivered = test::Digest(paths.UpgradeDatabase());

        const UpgradeRun run = UpgradeInstallation(paths, clock, dialogs).ApplyUpgradeFiles();

        if (c.problem.isEmpty()) {
            EXPECT_TRUE(run.handOver);
            EXPECT_EQ(Get("Treadwire"), c.reader);
            // A pedal reader that cannot be started would never read a pedal.
            EXPECT_TRUE(QFileInfo(Folder("Treadwire")).isExecutable());
            EXPECT_EQ(Get("Temp/Treadwire upgraded 03 08 2015 20 14 06"),
                      "#!/bin/sh\n# old reader\n");
            EXPECT_TRUE(dialogs.shown().isEmpty());
            continue;
        }
        EXPECT_FALSE(run.handOver);
        ExpectNothingInstalled(live, delivered);
        const QString leftovers = "Temp/Upgrade leftovers 03 08 2015 20 14 06";
        EXPECT_EQ(Get(leftovers + (c.folder ? "/Treadwire/Treadwire" : "/Treadwire")), c.reader);
        EXPECT_EQ(Get("Upgrade/Velmora"), "#!/bin/sh\n# new program\n");
        ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
        const QString text = dialogs.shown()[0].text;
        for (const QString& part :
             {QStringLiteral("The upgraded pedal reader \"%1\" was not installed: it %2. It was "
                             "set aside in \"%3\".")
                  .arg(Shown("Upgrade/Treadwire"), c.problem, Shown(leftovers)),
              c.advice, QStringLiteral("Nothing was installed")})
            EXPECT_TRUE(text.contains(part))
                << "lacks: " << part.toStdString() << "\nin: " << text.toStdString();
        EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::LeftBehind);
    }
}

// A delivery of support files only ("2": the live settings are copied into
// it to be carried over) whose pedal reader is refused (a script written on
// Windows, a folder under its name): nothing is installed, and the copy of
// the settings in use goes with the run, so that it never comes back as
// delivered settings; what waits is the delivery as it came, not handed
// over again until it changes.
TEST_F(DeliveredPrograms, ARefusedPedalReaderInASupportDeliveryLeavesNoCopyOfTheSettings) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "a script written on Windows");
        StartAfresh();
        QFile::remove(Folder("Upgrade/Velmora"));
        QFile::remove(paths.UpgradeDatabase());
        if (folder)
            PutProgram(Folder("Upgrade/Treadwire/Treadwire"), "#!/bin/sh\n# new reader\n");
        else
            PutProgram(Folder("Upgrade/Treadwire"), "#!/bin/sh\r\n# new reader\r\n");
        const QByteArray live = test::Digest(paths.LiveDatabase());

        EXPECT_EQ(
            RestartBootstrap(paths, clock, dialogs, shell, 200, test::kTrialMs, test::kSettledMs)
                .Run({"2"}),
            0);

        ASSERT_EQ(shell.started.size(), 1);
        EXPECT_EQ(shell.started[0].program, paths.MainProgram());
        EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
        EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
        EXPECT_EQ(Get("Treadwire"), "#!/bin/sh\n# old reader\n");
        EXPECT_FALSE(Has("Upgrade/Velmora.mdb"));
        EXPECT_EQ(Get("Upgrade/Intro.wav"), "new intro");
        ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
        EXPECT_TRUE(dialogs.shown()[0].text.contains(
            QStringLiteral("The upgraded pedal reader \"%1\" was not installed: it %2.")
                .arg(Shown("Upgrade/Treadwire"),
                     folder ? QStringLiteral("is a folder, not a program file")
                            : QStringLiteral("is a script with Windows line ends: its "
                                             "interpreter \"/bin/sh\" followed by a carriage "
                                             "return is not on this computer"))))
            << dialogs.shown()[0].text.toStdString();
        const UpgradeRecord record = UpgradeRecord::Read(Folder());
        EXPECT_EQ(record.state, UpgradeRecord::State::LeftBehind);
        EXPECT_EQ(record.fingerprint, DeliveryFingerprint(Folder("Upgrade")));
    }
}

// The upgrade bootstrap puts delivered settings in place; one installed
// that cannot run would leave a half-installed upgrade. With delivered
// settings nothing is installed and the run says why and what to do; with
// only a copy of the live settings (a delivery of a prompt, "2"), the copy
// goes and the prompt is installed all the same, the bootstrap named.
TEST_F(DeliveredPrograms, SettingsWaitForAnUpgradeBootstrapThatCanRun) {
    const QByteArray real = test::RealProgram();
    struct Case {
        const char* what;
        std::function<void(const QString&)> spoil;
        QString problem;
    };
    const Case cases[] = {
        {"empty", [](const QString& at) { test::WriteOldFile(at, QByteArray()); }, "is empty"},
        {"cut short",
         [&](const QString& at) { test::WriteOldFile(at, real.left(real.size() / 2)); },
         "is cut short"},
        {"not to be run",
         [](const QString& at) { QFile::setPermissions(at, QFile::ReadOwner | QFile::WriteOwner); },
         "may not be run"},
        {"missing", [](const QString& at) { QFile::remove(at); }, "is missing"},
    };
    for (const Case& c : cases) {
        for (const bool copyOfLive : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (copyOfLive ? ", a copy of the live settings" : ""));
            StartAfresh();
            if (copyOfLive) {
                QFile::remove(Folder("Upgrade/Velmora"));
                QFile::remove(paths.UpgradeDatabase());
            }
            c.spoil(paths.UpgradeBootstrap());
            const QByteArray live = test::Digest(paths.LiveDatabase());
            const QByteArray delivered = test::Digest(paths.UpgradeDatabase());

            const int code = RestartBootstrap(paths, clock, dialogs, shell, 200, test::kTrialMs,
                                              test::kSettledMs)
                                 .Run(copyOfLive ? QStringList{"2"} : QStringList{});
            EXPECT_EQ(code, 0);

            // Velmora starts on what it had; the upgrade bootstrap is not.
            ASSERT_EQ(shell.started.size(), 1);
            EXPECT_EQ(shell.started[0].program, paths.MainProgram());
            EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
            ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
            const QString text = dialogs.shown()[0].text;
            EXPECT_TRUE(text.contains(
                QStringLiteral("The upgrade bootstrap \"%1\", which puts "
                               "the upgraded settings in place, %2.")
                    .arg(QDir::toNativeSeparators(paths.UpgradeBootstrap()), c.problem)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(
                QStringLiteral("Put a whole copy of \"%1\" into \"%2\"")
                    .arg(QFileInfo(paths.UpgradeBootstrap()).fileName(), Shown("Upgrade"))))
                << text.toStdString();
            if (copyOfLive) {
                // Only our own copy went: the prompt is the upgrade.
                EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
                EXPECT_FALSE(Has("Upgrade"));
                continue;
            }
            ExpectNothingInstalled(live, delivered);
            EXPECT_TRUE(text.contains("Nothing was installed")) << text.toStdString();
            EXPECT_EQ(UpgradeRecord::Read(Folder()).state, UpgradeRecord::State::LeftBehind);
        }
    }
}

// Starts programs for real; a start of the upgrade bootstrap may be refused,
// as the system refuses a program it cannot start.
class RefusingUpgradeBootstrap : public test::LaunchingShell {
  public:
    using LaunchingShell::LaunchingShell;
    bool StartProgram(const QString& program, const QStringList& args, const QString& workingDir,
                      qint64* pid = nullptr, StartMode mode = StartMode::Detached) override {
        if (refused == program) {
            started.append({program, args, workingDir});
            return false;
        }
        return LaunchingShell::StartProgram(program, args, workingDir, pid, mode);
    }
    QString refused;
};

// The installed upgrade bootstrap looks whole, but ends as soon as it is
// started (another program under its name), or the system refuses to start
// it: the restart bootstrap still holds the folder, puts back everything it
// installed, sets the delivery aside, says so, and starts Velmora on the
// program and settings it had. No later start asks to finish anything.
TEST_F(DeliveredPrograms, AnUpgradeBootstrapThatDoesNotComeUpLeavesAllAsItWas) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused by the system" : "ending at once");
        StartAfresh();
        PutProgram(paths.UpgradeBootstrap(), "#!/bin/sh\nexit 0\n");
        Put("Upgrade/Treadwire", "#!/bin/sh\n# new reader\n");
        const QByteArray live = test::Digest(paths.LiveDatabase());
        RefusingUpgradeBootstrap launcher(drive.Path("output.txt"));
        if (refused) launcher.refused = paths.UpgradeBootstrap();

        const int code =
            RestartBootstrap(paths, clock, dialogs, launcher, 200, test::kTrialMs, test::kSettledMs)
                .Run({});

        EXPECT_EQ(code, 1);
        EXPECT_EQ(test::StartedWith(paths.MainProgram(), 30000), "1");
        ASSERT_EQ(launcher.started.size(), 2);
        EXPECT_EQ(launcher.started[0].program, paths.UpgradeBootstrap());
        EXPECT_EQ(launcher.started[1].program, paths.MainProgram());
        EXPECT_TRUE(test::ProgramsOfTheDriveEnded(drive.Root(), 30000));
        QFile::remove(Folder("Velmora.started"));
        EXPECT_EQ(Get("Velmora"), test::NotingProgram("old"));
        EXPECT_FALSE(Has(TrialProgramName()));
        EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
        EXPECT_EQ(Get("Treadwire"), "#!/bin/sh\n# old reader\n");
        EXPECT_EQ(test::Digest(paths.LiveDatabase()), live);
        EXPECT_FALSE(Has("Upgrade"));
        EXPECT_FALSE(QFile::exists(UpgradeRecord::PathIn(Folder())));
        ASSERT_EQ(Titles(), QStringList{"Velmora - Upgrade Undone"});
        const QString text = dialogs.shown()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The upgraded settings were not put in place: "
                                                   "\"%1\", which puts the upgraded settings in "
                                                   "place, %2.")
                                        .arg(QDir::toNativeSeparators(paths.UpgradeBootstrap()),
                                             refused ? QStringLiteral("did not start")
                                                     : QStringLiteral("ended as soon as it was "
                                                                      "started"))))
            << text.toStdString();
        EXPECT_TRUE(text.contains("starts with the program and settings it had"))
            << text.toStdString();
        // The new files are kept, named.
        const QString leftovers = "Temp/Upgrade leftovers 03 08 2015 20 14 06";
        EXPECT_EQ(Get(leftovers + "/Velmora"), "#!/bin/sh\n# new program\n");
        EXPECT_TRUE(text.contains(Shown(leftovers))) << text.toStdString();
    }
}

} // namespace
} // namespace velmora
