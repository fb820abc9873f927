// Deliveries that bring programs an office's copy spoiled, through Velmora's
// own start and the installed bootstraps, run for real: a bootstrap of either
// kind empty, cut short (its first 300,000 bytes), a script whose
// interpreter is missing or whose lines end as on Windows (CR LF), or a
// folder under its name holding it; the program or pedal reader likewise;
// and programs without their execute bit. The spoiled file is told and never installed; the rest of
// the upgrade is whole, or none of it is in; Velmora shows its window at the start that accepted
// the upgrade and at every later start.
#include "upgrade_end_to_end_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test {
namespace {

// A script written on Windows: its lines end in CR LF, so the system looks
// for an interpreter named "/bin/sh" and a carriage return.
const QByteArray kWindowsScript = "#!/bin/sh\r\n# 5.0\r\nexit 0\r\n";
const char* const kWindowsScriptWhy = "is a script with Windows line ends: its interpreter "
                                      "\"/bin/sh\" followed by a carriage return is not on this "
                                      "computer";

// Which bootstrap the delivery spoils, and how.
struct SpoiledBootstrap {
    const char* name;
    bool upgradeBootstrap; // else the restart bootstrap
    std::function<QByteArray(const QByteArray& built)> spoil;
    const char* why;
    bool folder = false; // delivered in a folder of its name, whole
};
void PrintTo(const SpoiledBootstrap& s, std::ostream* os) {
    *os << s.name;
}

class UpgradeWithASpoiledBootstrap : public UpgradeEndToEnd,
                                     public ::testing::WithParamInterface<SpoiledBootstrap> {};

// The delivery: the spoiled bootstrap, a new program, new settings, a new
// pedal reader copied without its execute bit and a prompt. The start that
// accepts it says which bootstrap was not installed and why, and keeps the
// installed one; the installed bootstraps install the rest, the new program
// shows that it runs, and Velmora restarts upgraded, the pedal reader one
// that can be started. Two later starts are plain ones.
TEST_P(UpgradeWithASpoiledBootstrap, IsToldAndTheRestIsInstalledWhole) {
    const SpoiledBootstrap s = GetParam();
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    PutProgram("Treadwire", "#!/bin/sh\n# old reader\n");
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    Sql(live, "UPDATE GeneralSettings SET Volume = '4'");
    const QString folderName = s.upgradeBootstrap ? QStringLiteral("VelmoraUpgradeBootstrap")
                                                  : QStringLiteral("VelmoraRestartBootstrap");
    const QString name = s.upgradeBootstrap ? QStringLiteral("Velmora Upgrade Bootstrap")
                                            : QStringLiteral("Velmora Restart Bootstrap");
    const QString installed = Path(folderName + "/" + name);
    const QByteArray before = ReadAll(installed);
    const QByteArray spoiled = s.spoil(before);
    PutProgram("Upgrade/" + name + (s.folder ? "/" + name : QString()), spoiled);
    PutProgram("Upgrade/Velmora", NotingProgram("delivered"));
    const QByteArray reader = "#!/bin/sh\n# new reader\n";
    WriteOldFile(Path("Upgrade/Treadwire"), reader);
    QFile::setPermissions(Path("Upgrade/Treadwire"), QFile::ReadOwner | QFile::WriteOwner);
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");

    StartVelmoraAndAccept({}, 1);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0].title, "Velmora - Upgrade Incomplete");
    const QString delivered = QDir::toNativeSeparators(Path("Upgrade/" + name));
    EXPECT_TRUE(told[0].text.startsWith(
        QStringLiteral("\"%1\" was not installed as \"%2\": it %3. The installed one stays in "
                       "place.")
            .arg(delivered, QDir::toNativeSeparators(installed), QString::fromLatin1(s.why))))
        << told[0].text.toStdString();

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgraded");
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully and "
                                  "will restart now."))
        << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("Undone")) << terminal.toStdString();
    // The installed bootstrap stays, whole and runnable; the spoiled one is
    // kept aside.
    EXPECT_EQ(ReadAll(installed), before);
    EXPECT_TRUE(QFileInfo(installed).isExecutable());
    const QStringList leftovers = QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs);
    ASSERT_EQ(leftovers.size(), 1);
    EXPECT_EQ(ReadAll(Path("Temp/" + leftovers[0] + "/" + name + (s.folder ? "/" + name : ""))),
              spoiled);
    // The rest of the upgrade, whole.
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("delivered"));
    EXPECT_EQ(ReadAll(Path("Treadwire")), reader);
    EXPECT_TRUE(QFileInfo(Path("Treadwire")).isExecutable());
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "new intro");
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), "Revision: 5.0");
    EXPECT_EQ(Sql(live, "SELECT Volume FROM GeneralSettings").toString(), "4");
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        QFile::remove(Path("Velmora.started"));
        ExpectAPlainStart();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, UpgradeWithASpoiledBootstrap,
    ::testing::Values(
        SpoiledBootstrap{"EmptyUpgradeBootstrap", true,
                         [](const QByteArray&) { return QByteArray(); }, "is empty"},
        SpoiledBootstrap{"EmptyRestartBootstrap", false,
                         [](const QByteArray&) { return QByteArray(); }, "is empty"},
        SpoiledBootstrap{"CutShortUpgradeBootstrap", true,
                         [](const QByteArray& built) { return built.left(300000); },
                         "is cut short"},
        SpoiledBootstrap{"CutShortRestartBootstrap", false,
                         [](const QByteArray& built) { return built.left(300000); },
                         "is cut short"},
        SpoiledBootstrap{"UpgradeBootstrapWithoutItsInterpreter", true,
                         [](const QByteArray&) { return QByteArray("#!/opt/none/sh\nexit 0\n"); },
                         "is a script whose interpreter \"/opt/none/sh\" is not on this computer"},
        SpoiledBootstrap{"RestartBootstrapWithoutItsInterpreter", false,
                         [](const QByteArray&) { return QByteArray("#!/opt/none/sh\nexit 0\n"); },
                         "is a script whose interpreter \"/opt/none/sh\" is not on this computer"},
        SpoiledBootstrap{"UpgradeBootstrapWithWindowsLineEnds", true,
                         [](const QByteArray&) { return kWindowsScript; }, kWindowsScriptWhy},
        SpoiledBootstrap{"RestartBootstrapWithWindowsLineEnds", false,
                         [](const QByteArray&) { return kWindowsScript; }, kWindowsScriptWhy},
        SpoiledBootstrap{"UpgradeBootstrapAsAFolder", true,
                         [](const QByteArray& built) { return built; },
                         "is a folder, not a program file", true},
        SpoiledBootstrap{"RestartBootstrapAsAFolder", false,
                         [](const QByteArray& built) { return built; },
                         "is a folder, not a program file", true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the box asks for about a delivered program refused.
enum class Ask { WholeCopy, ForThisComputer, TheFileItself };

// Which delivered program cannot run here, and how.
struct SpoiledProgram {
    const char* name;
    const char* file; // Velmora or Treadwire
    QByteArray content;
    const char* why;
    Ask ask;
    bool folder = false; // `content` delivered in a folder of the program's name
};
void PrintTo(const SpoiledProgram& s, std::ostream* os) {
    *os << s.name;
}

class UpgradeWithASpoiledProgram : public UpgradeEndToEnd,
                                   public ::testing::WithParamInterface<SpoiledProgram> {};

// A delivered program or pedal reader that can be read but cannot run here
// (empty, cut short, a script whose interpreter is missing or whose lines
// end as on Windows, a folder under its name), delivered with its execute
// bit beside new settings: nothing of the upgrade is installed, never the
// new settings under the old program, the run names the file, why and what
// to do, and Velmora restarts with what it had; later starts are plain ones
// until the delivery changes.
TEST_P(UpgradeWithASpoiledProgram, InstallsNothingAndIsTold) {
    const SpoiledProgram s = GetParam();
    const QString file = QString::fromLatin1(s.file);
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    const QByteArray oldReader = "#!/bin/sh\n# old reader\n";
    PutProgram("Treadwire", oldReader);
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    PutProgram("Upgrade/Velmora", NotingProgram("delivered"));
    PutProgram("Upgrade/Treadwire", "#!/bin/sh\n# new reader\n");
    if (s.folder) QFile::remove(Path("Upgrade/" + file));
    PutProgram("Upgrade/" + file + (s.folder ? "/" + file : QString()), s.content);
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");
    const QString revision = Sql(live, "SELECT Revision FROM RevisionInfo").toString();

    const QByteArray before = StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgrade Incomplete");
    const QString aside =
        QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs).value(0);
    ASSERT_FALSE(aside.isEmpty()) << terminal.toStdString();
    const QString upgrade = QDir::toNativeSeparators(Path("Upgrade"));
    const QString said =
        QStringLiteral("The upgraded %1 \"%2\" was not installed: it %3. It was set aside in "
                       "\"%4\". ")
            .arg(file == QLatin1String("Velmora") ? QStringLiteral("program")
                                                  : QStringLiteral("pedal reader"),
                 QDir::toNativeSeparators(Path("Upgrade/" + file)), QString::fromLatin1(s.why),
                 QDir::toNativeSeparators(Path("Temp/" + aside))) +
        (s.ask == Ask::ForThisComputer
             ? QStringLiteral("Ask for an upgrade made for this computer, put it into \"%1\"")
                   .arg(upgrade)
         : s.ask == Ask::TheFileItself
             ? QStringLiteral("Put the file \"%1\" itself into \"%2\" in its place")
                   .arg(file, upgrade)
             : QStringLiteral("Put a whole copy of \"%1\" into \"%2\"").arg(file, upgrade)) +
        QStringLiteral(", then start Velmora again. Nothing was installed");
    EXPECT_TRUE(terminal.contains(said.toLocal8Bit())) << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("upgraded successfully")) << terminal.toStdString();
    EXPECT_EQ(ReadAll(Path("Temp/" + aside + "/" + file + (s.folder ? "/" + file : QString()))),
              s.content);
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_EQ(ReadAll(Path("Treadwire")), oldReader);
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro");
    EXPECT_EQ(ReadAll(live), before);
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), revision);
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        QFile::remove(Path("Velmora.started"));
        ExpectAPlainStart();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, UpgradeWithASpoiledProgram,
    ::testing::Values(
        SpoiledProgram{"EmptyProgram", "Velmora", QByteArray(), "is empty", Ask::WholeCopy},
        SpoiledProgram{"CutShortProgram", "Velmora",
                       ReadAll("/bin/true").left(ReadAll("/bin/true").size() / 2), "is cut short",
                       Ask::WholeCopy},
        SpoiledProgram{"ProgramWithoutItsInterpreter", "Velmora", "#!/opt/none/sh\nexit 0\n",
                       "is a script whose interpreter \"/opt/none/sh\" is not on this computer",
                       Ask::ForThisComputer},
        SpoiledProgram{"EmptyPedalReader", "Treadwire", QByteArray(), "is empty", Ask::WholeCopy},
        SpoiledProgram{"CutShortPedalReader", "Treadwire",
                       ReadAll("/bin/true").left(ReadAll("/bin/true").size() / 2), "is cut short",
                       Ask::WholeCopy},
        SpoiledProgram{"PedalReaderWithoutItsInterpreter", "Treadwire", "#!/opt/none/sh\nexit 0\n",
                       "is a script whose interpreter \"/opt/none/sh\" is not on this computer",
                       Ask::ForThisComputer},
        SpoiledProgram{"ProgramWithWindowsLineEnds", "Velmora", kWindowsScript, kWindowsScriptWhy,
                       Ask::ForThisComputer},
        SpoiledProgram{"PedalReaderWithWindowsLineEnds", "Treadwire", kWindowsScript,
                       kWindowsScriptWhy, Ask::ForThisComputer},
        SpoiledProgram{"ProgramAsAFolder", "Velmora", NotingProgram("delivered"),
                       "is a folder, not a program file", Ask::TheFileItself, true},
        SpoiledProgram{"PedalReaderAsAFolder", "Treadwire", "#!/bin/sh\n# new reader\n",
                       "is a folder, not a program file", Ask::TheFileItself, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Every delivered program copied without its execute bit (the new program
// and both bootstraps, whole): each is installed with the mode a program
// needs, the upgrade goes through and Velmora restarts upgraded; the
// bootstraps in place can be run at the next upgrade.
TEST_F(UpgradeEndToEnd, ProgramsDeliveredWithoutTheirExecuteBitAreInstalledRunnable) {
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    const QStringList bootstraps = {"VelmoraRestartBootstrap/Velmora Restart Bootstrap",
                                    "VelmoraUpgradeBootstrap/Velmora Upgrade Bootstrap"};
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString& installed : bootstraps) {
        const QString delivered = Path("Upgrade/" + QFileInfo(installed).fileName());
        WriteOldFile(delivered, ReadAll(Path(installed)));
        QFile::setPermissions(delivered, readable);
    }
    WriteOldFile(Path("Upgrade/Velmora"), NotingProgram("delivered"));
    QFile::setPermissions(Path("Upgrade/Velmora"), readable);
    MakeSettingsFile(Path("Upgrade/Velmora.mdb"));
    Sql(Path("Upgrade/Velmora.mdb"), "UPDATE RevisionInfo SET Revision = 'Revision: 5.0'");

    StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgraded");
    EXPECT_TRUE(terminal.contains("Velmora - Upgraded\nVelmora has been upgraded successfully and "
                                  "will restart now."))
        << terminal.toStdString();
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("delivered"));
    EXPECT_TRUE(QFileInfo(Path("Velmora")).isExecutable());
    for (const QString& installed : bootstraps)
        EXPECT_TRUE(QFileInfo(Path(installed)).isExecutable()) << installed.toStdString();
    EXPECT_EQ(Sql(live, "SELECT Revision FROM RevisionInfo").toString(), "Revision: 5.0");
    EXPECT_FALSE(QFileInfo::exists(Path("Upgrade")));
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    QFile::remove(Path("Velmora.started"));
    ExpectAPlainStart();
}

} // namespace
} // namespace velmora::test
