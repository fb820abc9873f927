// Deliveries that bring programs an office's copy spoiled, through Velmora's
// own start and the installed bootstraps, run for real: a bootstrap of either
// kind empty, cut short (its first 300,000 bytes) or a script whose
// interpreter is missing, and a pedal reader without its execute bit or cut
// short. The spoiled file is told and never installed; the rest of the
// upgrade is whole, or none of it is in; Velmora shows its window at the
// start that accepted the upgrade and at every later start.
#include "upgrade_end_to_end_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test {
namespace {

// Which bootstrap the delivery spoils, and how.
struct SpoiledBootstrap {
    const char* name;
    bool upgradeBootstrap; // else the restart bootstrap
    std::function<QByteArray(const QByteArray& built)> spoil;
    const char* why;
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
    PutProgram("Upgrade/" + name, spoiled);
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
    EXPECT_EQ(ReadAll(Path("Temp/" + leftovers[0] + "/" + name)), spoiled);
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
                         "is a script whose interpreter \"/opt/none/sh\" is not on this computer"}),
    [](const auto& info) { return std::string(info.param.name); });

// A delivered pedal reader cut short: nothing of the upgrade is installed,
// the run says which file and why and what to do, and Velmora restarts with
// the program, pedal reader and settings it had; later starts are plain ones
// until the delivery changes.
TEST_F(UpgradeEndToEnd, ACutShortPedalReaderInstallsNothing) {
    InstallBootstraps();
    PutProgram("Velmora", NotingProgram("installed"));
    const QByteArray oldReader = "#!/bin/sh\n# old reader\n";
    PutProgram("Treadwire", oldReader);
    WriteOldFile(Path("Prompts/Intro.wav"), "old intro");
    const QString live = SettingsDatabase::LivePath(folder);
    MakeSettingsFile(live);
    const QByteArray program = ReadAll(QStringLiteral("/bin/true"));
    const QByteArray cutShort = program.left(program.size() / 2);
    PutProgram("Upgrade/Treadwire", cutShort);
    PutProgram("Upgrade/Velmora", NotingProgram("delivered"));
    WriteOldFile(Path("Upgrade/Intro.wav"), "new intro");

    const QByteArray before = StartVelmoraAndAccept();
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(StartedWith("Velmora"), "1") << ReadAll(output).toStdString();
    const QByteArray terminal = TerminalWith("Velmora - Upgrade Incomplete");
    const QString aside =
        QDir(Path("Temp")).entryList({"Upgrade leftovers *"}, QDir::Dirs).value(0);
    ASSERT_FALSE(aside.isEmpty()) << terminal.toStdString();
    const QString said =
        QStringLiteral("The upgraded pedal reader \"%1\" is cut short and was not installed; it "
                       "was set aside in \"%2\". Put a whole copy of \"Treadwire\" into \"%3\", "
                       "then start Velmora again. Nothing was installed")
            .arg(QDir::toNativeSeparators(Path("Upgrade/Treadwire")),
                 QDir::toNativeSeparators(Path("Temp/" + aside)),
                 QDir::toNativeSeparators(Path("Upgrade")));
    EXPECT_TRUE(terminal.contains(said.toLocal8Bit())) << terminal.toStdString();
    EXPECT_FALSE(terminal.contains("upgraded successfully")) << terminal.toStdString();
    EXPECT_EQ(ReadAll(Path("Temp/" + aside + "/Treadwire")), cutShort);
    EXPECT_EQ(ReadAll(Path("Treadwire")), oldReader);
    EXPECT_EQ(ReadAll(Path("Velmora")), NotingProgram("installed"));
    EXPECT_FALSE(QFileInfo::exists(Path(TrialProgramName())));
    EXPECT_EQ(ReadAll(Path("Prompts/Intro.wav")), "old intro");
    EXPECT_EQ(ReadAll(live), before);
    EXPECT_TRUE(ProgramsOfTheDriveEnded(drive.Root()));
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        QFile::remove(Path("Velmora.started"));
        ExpectAPlainStart();
    }
}

} // namespace
} // namespace velmora::test
