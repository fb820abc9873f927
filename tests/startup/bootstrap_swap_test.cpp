// How the upgrade check installs delivered bootstraps and hands over to the
// restart bootstrap: a delivered bootstrap that cannot be copied or cannot
// run here is never installed, and told with what to do; an installed one
// that ends as soon as it is handed over takes nothing over.
#include "upgrade_check_fixture.h"

#include "startup/upgrade_record.h"
#include "support/dropped_capabilities.h"
#include "support/fault_injection.h"

#include <QProcess>

#include <utility>

namespace velmora {
namespace {

using test::Chmod;
using test::kRestartName;
using test::kUpgradeName;
using test::ReadAll;
using test::Script;
using test::UpgradeCheckTest;

// Why a delivered bootstrap cannot be installed: the copy fails (the drive
// keeps other bytes than were written to it, or another program rewrites the
// delivered file while it is copied), or what was delivered cannot run here.
enum class Cannot {
    Read,
    CopyOnAFullDrive,
    TakeItsPlace,
    CopyReadsBackOtherwise,
    ChangedWhileCopied,
    RunEmpty,
    RunCutShort,
    RunItsScript,
    RunWithWindowsLineEnds,
    BeAFolder
};
struct SwapCase {
    const char* name;
    bool upgradeBootstrap; // else the restart bootstrap
    bool tempFolder;       // the bootstrap's folder holds its Temp folder
    Cannot cannot;
};
void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

class BootstrapNotInstalledTest : public UpgradeCheckTest,
                                  public ::testing::WithParamInterface<SwapCase> {};

// A delivered bootstrap that cannot be read (mode 000), whose copy fills the
// drive, whose copy cannot take the installed one's place or does not read
// back as delivered, or that cannot
// run here (empty, cut short, a script whose interpreter is not here): the
// installed one stays where it is, untouched, the delivered one goes aside
// so that it is not tried at every start, the box names it, why, and what to
// do about that cause, and the start goes on with the rest of the delivery
// (here: none, so it hands over with "2").
TEST_P(BootstrapNotInstalledTest, TheInstalledOneStaysAndTheCauseIsTold) {
    const SwapCase c = GetParam();
    const QString folder = c.upgradeBootstrap ? QStringLiteral("VelmoraUpgradeBootstrap")
                                              : QStringLiteral("VelmoraRestartBootstrap");
    const QString name = c.upgradeBootstrap ? kUpgradeName : kRestartName;
    const QString installed = P(folder + QLatin1Char('/') + name);
    const QByteArray before = ReadAll(installed);
    if (!c.tempFolder) QDir(P(folder + QStringLiteral("/Temp"))).removeRecursively();
    const QByteArray program = ReadAll(QStringLiteral("/bin/true"));
    if (c.cannot == Cannot::BeAFolder) {
        // The new bootstrap in a folder of its name.
        MakeFolder(QStringLiteral("Upgrade/") + name);
        Put(QStringLiteral("Upgrade/") + name + QLatin1Char('/') + name, Script("new"));
    } else {
        Deliver(name, c.cannot == Cannot::RunEmpty       ? QByteArray()
                      : c.cannot == Cannot::RunCutShort  ? program.left(program.size() / 2)
                      : c.cannot == Cannot::RunItsScript ? QByteArray("#!/no/such/shell\nexit 0\n")
                      : c.cannot == Cannot::RunWithWindowsLineEnds
                          ? QByteArray("#!/bin/sh\r\n# new\r\nexit 0\r\n")
                          : Script(QByteArray(200000, 'n')));
    }
    const QString delivered = P(QStringLiteral("Upgrade/") + name);
    const QString staged = P(folder + QStringLiteral("/.") + name + QStringLiteral(".upgrade"));
    UpgradeOutcome outcome;
    {
        // Root reads any file; here it meets the rules a user meets.
        test::DroppedCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
        if (c.cannot == Cannot::Read) Chmod(delivered, 0);
        if (c.cannot == Cannot::CopyOnAFullDrive)
            test::SetWriteFault(test::DiskFullAfter(staged, 65536));
        if (c.cannot == Cannot::TakeItsPlace)
            test::SetRenameFault(
                [&](const QString& from, const QString&) { return from == staged ? EIO : 0; });
        // The drive loses one byte of the copy by the time it is flushed.
        if (c.cannot == Cannot::CopyReadsBackOtherwise)
            test::SetSyncFault([&](const QString& path) {
                QFile copy(path);
                if (path == staged && copy.open(QIODevice::ReadWrite) && copy.seek(100))
                    copy.write("m");
                return 0;
            });
        // The delivered file is written anew once its first part was copied.
        bool rewritten = false;
        if (c.cannot == Cannot::ChangedWhileCopied)
            test::SetWriteFault([&](const QString& path, qint64 offset, qint64 size) {
                if (path == staged && offset > 0 && !std::exchange(rewritten, true)) {
                    QFile newer(delivered);
                    if (newer.open(QIODevice::WriteOnly))
                        newer.write(Script(QByteArray(200000, 'm')));
                }
                return size;
            });
        outcome = Check();
        test::SetWriteFault(nullptr);
        test::SetSyncFault(nullptr);
        test::SetRenameFault(nullptr);
    }
    Chmod(delivered, 0644);

    EXPECT_EQ(ReadAll(installed), before);
    EXPECT_FALSE(QFile::exists(staged));
    EXPECT_FALSE(QFile::exists(delivered));
    const QString aside = P(QStringLiteral("Temp/Upgrade leftovers 07 04 2026 09 05 03/") + name);
    EXPECT_TRUE(QFile::exists(aside));
    // Nothing was replaced: no copy of the installed one is kept.
    EXPECT_FALSE(QFile::exists(
        P(folder + QStringLiteral("/Temp/") + UpgradeBackupName(name, clock_.Now()))));
    ASSERT_EQ(dialogs_.shown().size(), 1);
    const auto& box = dialogs_.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("Velmora - Upgrade Incomplete"));
    const QString upgrade = P(QStringLiteral("Upgrade"));
    const QString putBack =
        QStringLiteral(", put \"%1\" back into \"%2\", then start Velmora again.")
            .arg(name, upgrade);
    const QString wholeCopy =
        QStringLiteral("Put a whole copy of \"%1\" into \"%2\", then start Velmora again.")
            .arg(name, upgrade);
    const auto [why, advice] = [&]() -> std::pair<QString, QString> {
        switch (c.cannot) {
        case Cannot::Read:
            return {QStringLiteral("it could not be read ("),
                    QStringLiteral("Put a copy of \"%1\" that this user can read into \"%2\", "
                                   "then start Velmora again.")
                        .arg(name, upgrade)};
        case Cannot::CopyOnAFullDrive:
            return {QStringLiteral("the drive of \"%1\" is full").arg(P(folder)),
                    QStringLiteral("Make room on the drive of \"%1\"").arg(P(folder)) + putBack};
        case Cannot::TakeItsPlace:
            return {QStringLiteral("its copy could not take the installed one's place"),
                    QStringLiteral("Give this user the right to change \"%1\"").arg(P(folder)) +
                        putBack};
        case Cannot::CopyReadsBackOtherwise:
        case Cannot::ChangedWhileCopied:
            return {QStringLiteral("it changed while it was copied, or its copy in \"%1\" does "
                                   "not read back the same.")
                        .arg(P(folder)),
                    wholeCopy};
        case Cannot::RunEmpty:
            return {QStringLiteral("it is empty."), wholeCopy};
        case Cannot::RunCutShort:
            return {QStringLiteral("it is cut short."), wholeCopy};
        case Cannot::RunItsScript:
            return {QStringLiteral("it is a script whose interpreter \"/no/such/shell\" is not "
                                   "on this computer."),
                    QStringLiteral("Ask for an upgrade made for this computer, put it into "
                                   "\"%1\", then start Velmora again.")
                        .arg(upgrade)};
        case Cannot::RunWithWindowsLineEnds:
            return {QStringLiteral("it is a script with Windows line ends: its interpreter "
                                   "\"/bin/sh\" followed by a carriage return is not on this "
                                   "computer."),
                    QStringLiteral("Ask for an upgrade made for this computer, put it into "
                                   "\"%1\", then start Velmora again.")
                        .arg(upgrade)};
        case Cannot::BeAFolder:
            return {QStringLiteral("it is a folder, not a program file."),
                    QStringLiteral("Put the file \"%1\" itself into \"%2\" in its place, then "
                                   "start Velmora again.")
                        .arg(name, upgrade)};
        }
        return {};
    }();
    EXPECT_TRUE(box.text.startsWith(
        QStringLiteral("\"%1\" was not installed as \"%2\": %3").arg(delivered, installed, why)))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("The installed one stays in place.")));
    EXPECT_TRUE(
        box.text.contains(QStringLiteral("The delivered file was set aside as \"%1\".").arg(aside)))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(advice)) << box.text.toStdString();
    // The start goes on: the bootstraps in place take the rest. A delivered
    // upgrade bootstrap refused only its place was first run from its copy,
    // with nothing to do.
    EXPECT_EQ(outcome, UpgradeOutcome::EndProgram);
    const bool ran = c.upgradeBootstrap && c.cannot == Cannot::TakeItsPlace;
    ASSERT_EQ(shell_.started.size(), ran ? 2 : 1);
    if (ran) {
        EXPECT_EQ(shell_.started[0].program, staged);
        EXPECT_EQ(shell_.started[0].args, QStringList());
    }
    EXPECT_EQ(shell_.started.last().program, RestartPath());
    EXPECT_EQ(shell_.started.last().args, QStringList{QStringLiteral("2")});
    EXPECT_FALSE(UpgradeRecord::Read(folder_).installedBootstraps);
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, BootstrapNotInstalledTest,
    ::testing::Values(
        SwapCase{"UnreadableUpgradeBootstrap", true, true, Cannot::Read},
        SwapCase{"UnreadableUpgradeBootstrapWithoutTemp", true, false, Cannot::Read},
        SwapCase{"UnreadableRestartBootstrap", false, true, Cannot::Read},
        SwapCase{"UnreadableRestartBootstrapWithoutTemp", false, false, Cannot::Read},
        SwapCase{"UpgradeBootstrapOnAFullDrive", true, true, Cannot::CopyOnAFullDrive},
        SwapCase{"RestartBootstrapOnAFullDriveWithoutTemp", false, false, Cannot::CopyOnAFullDrive},
        SwapCase{"UpgradeBootstrapCopyRefusedItsPlace", true, true, Cannot::TakeItsPlace},
        SwapCase{"UpgradeBootstrapCopyReadingBackOtherwise", true, true,
                 Cannot::CopyReadsBackOtherwise},
        SwapCase{"RestartBootstrapChangedWhileCopiedWithoutTemp", false, false,
                 Cannot::ChangedWhileCopied},
        SwapCase{"EmptyUpgradeBootstrap", true, true, Cannot::RunEmpty},
        SwapCase{"EmptyRestartBootstrapWithoutTemp", false, false, Cannot::RunEmpty},
        SwapCase{"CutShortUpgradeBootstrapWithoutTemp", true, false, Cannot::RunCutShort},
        SwapCase{"CutShortRestartBootstrap", false, true, Cannot::RunCutShort},
        SwapCase{"UpgradeBootstrapWithoutItsInterpreter", true, true, Cannot::RunItsScript},
        SwapCase{"RestartBootstrapWithoutItsInterpreter", false, true, Cannot::RunItsScript},
        SwapCase{"UpgradeBootstrapWithWindowsLineEnds", true, true, Cannot::RunWithWindowsLineEnds},
        SwapCase{"RestartBootstrapWithWindowsLineEnds", false, true,
                 Cannot::RunWithWindowsLineEnds},
        SwapCase{"UpgradeBootstrapAsAFolder", true, true, Cannot::BeAFolder},
        SwapCase{"RestartBootstrapAsAFolder", false, false, Cannot::BeAFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts programs for real, as the desktop does (detached, or as a child in a
// group of its own), and records them.
class StartingShell : public test::RecordingShell {
  public:
    bool StartProgram(const QString& program, const QStringList& args, const QString& workingDir,
                      qint64* pid, StartMode mode) override {
        RecordingShell::StartProgram(program, args, workingDir);
        const QString folder = workingDir.isEmpty() ? QDir::tempPath() : workingDir;
        if (mode == StartMode::OwnGroup)
            return StartProgramInOwnGroup(program, args, folder, pid, {},
                                          QStringLiteral("/dev/null"));
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(folder);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        return p.startDetached(pid);
    }
};

// The installed restart bootstrap starts and ends at once (another program
// under its name): nothing was handed over, the start goes on with what it
// had and says so, with what to do; the same delivery is not handed to it
// again at every start, and a changed one is. One that says that it runs is
// handed over, and this start ends.
TEST_F(UpgradeCheckTest, ABootstrapThatEndsAtOnceIsToldAndTheStartGoesOn) {
    StartingShell shell;
    const auto check = [&] {
        return UpgradeCheck(folder_, QStringLiteral("Velmora"), clock_, dialogs_, shell)
            .CheckForUpgrade();
    };
    Put(QStringLiteral("VelmoraRestartBootstrap/") + kRestartName, Script("ends at once"));
    Chmod(RestartPath(), 0755);
    Deliver(QStringLiteral("Intro.wav"));

    EXPECT_EQ(check(), UpgradeOutcome::GoOn);
    ASSERT_EQ(shell.started.size(), 1);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Upgrade Not Started"));
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("The upgrade could not be started: \"%1\" ended as soon as it was "
                             "started. Put a whole copy of \"%2\" into \"%3\", then start "
                             "Velmora again.\n\rVelmora starts without upgrading.")
                  .arg(RestartPath(), kRestartName, P(QStringLiteral("Upgrade"))));
    EXPECT_TRUE(QFile::exists(P(QStringLiteral("Upgrade/Intro.wav"))));

    EXPECT_EQ(check(), UpgradeOutcome::GoOn);
    EXPECT_EQ(shell.started.size(), 1);
    EXPECT_EQ(dialogs_.shown().size(), 1);

    // A whole bootstrap delivered: it says that it runs.
    Deliver(kRestartName, "#!/bin/sh\n# says it runs\necho 1 >&$VELMORA_HANDED_OVER_FD\n");
    EXPECT_EQ(check(), UpgradeOutcome::EndProgram);
    ASSERT_EQ(shell.started.size(), 2);
    EXPECT_EQ(dialogs_.shown().size(), 1);
}

// A delivered upgrade bootstrap takes the installed one's place only once it
// has run here: started from its copy with nothing to do, one that says it
// runs is put in place (the old one kept); one that ends before it says so
// is set aside and told, with what to do; one ended from outside (here: it
// is sent a terminate) stays in the delivery to be tried again. Either way
// the installed one stays, and the restart bootstrap takes the rest.
TEST_F(UpgradeCheckTest, ADeliveredUpgradeBootstrapIsInstalledOnlyOnceItHasRunHere) {
    struct Case {
        const char* what;
        QByteArray body;
        bool installed;
        bool setAside;
        const char* told;
    };
    const Case cases[] = {
        {"says that it runs", "echo 1 >&\"$VELMORA_HANDED_OVER_FD\"\n", true, false, ""},
        {"ends with 1 at once", "exit 1\n", false, true,
         "it ended as soon as it was started. The installed one stays in place."},
        {"ended from outside", "kill -TERM $$\nsleep 60\n", false, false,
         "it was ended from outside (a kill, a log-out or a shutdown) before it began its work. "
         "The installed one stays in place, and the delivered one is tried again at the next "
         "start."},
    };
    const QString installed = P(QStringLiteral("VelmoraUpgradeBootstrap/") + kUpgradeName);
    const QString delivered = P(QStringLiteral("Upgrade/") + kUpgradeName);
    // The installed restart bootstrap says that it runs.
    Put(QStringLiteral("VelmoraRestartBootstrap/") + kRestartName,
        "#!/bin/sh\necho 1 >&\"$VELMORA_HANDED_OVER_FD\"\n");
    Chmod(RestartPath(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(QStringLiteral("VelmoraUpgradeBootstrap/") + kUpgradeName, Script("old upgrade"));
        QDir(P(QStringLiteral("Temp"))).removeRecursively();
        QDir(P(QStringLiteral("VelmoraUpgradeBootstrap/Temp"))).removeRecursively();
        MakeFolder(QStringLiteral("VelmoraUpgradeBootstrap/Temp"));
        QFile::remove(UpgradeRecord::PathIn(folder_));
        const QByteArray delivery = "#!/bin/sh\n# new upgrade\n" + c.body;
        Deliver(kUpgradeName, delivery);
        dialogs_ = test::ScriptedDialogs();
        StartingShell shell;
        EXPECT_EQ(UpgradeCheck(folder_, QStringLiteral("Velmora"), clock_, dialogs_, shell)
                      .CheckForUpgrade(),
                  UpgradeOutcome::EndProgram);
        // Run once from its copy, with nothing to do; then the hand-over.
        ASSERT_EQ(shell.started.size(), 2);
        EXPECT_EQ(shell.started[0].program, P(QStringLiteral("VelmoraUpgradeBootstrap/.") +
                                              kUpgradeName + QStringLiteral(".upgrade")));
        EXPECT_TRUE(shell.started[0].args.isEmpty());
        EXPECT_EQ(shell.started[1].program, RestartPath());
        EXPECT_EQ(ReadAll(installed), c.installed ? delivery : Script("old upgrade"));
        EXPECT_EQ(UpgradeRecord::Read(folder_).installedBootstraps, c.installed);
        const QString aside =
            P(QStringLiteral("Temp/Upgrade leftovers 07 04 2026 09 05 03/") + kUpgradeName);
        EXPECT_EQ(QFile::exists(aside), c.setAside);
        EXPECT_EQ(QFile::exists(delivered), !c.installed && !c.setAside);
        EXPECT_FALSE(QFile::exists(shell.started[0].program));
        if (c.installed) {
            EXPECT_EQ(ReadAll(P(QStringLiteral("VelmoraUpgradeBootstrap/Temp/") +
                                UpgradeBackupName(kUpgradeName, clock_.Now()))),
                      Script("old upgrade"));
            EXPECT_TRUE(dialogs_.shown().isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs_.shown().size(), 1);
        EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - Upgrade Incomplete"));
        const QString text = dialogs_.shown()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("\"%1\" was not installed as \"%2\": %3")
                                        .arg(delivered, installed, QLatin1String(c.told))))
            << text.toStdString();
        if (c.setAside)
            EXPECT_TRUE(text.endsWith(
                QStringLiteral("Ask for a copy of \"%1\" that runs on this computer, put it "
                               "into \"%2\", then start Velmora again.")
                    .arg(kUpgradeName, P(QStringLiteral("Upgrade")))))
                << text.toStdString();
    }
}

} // namespace
} // namespace velmora
