/*
 * Checks what applying a delivery does to a program folder: files are laid into its Upgrade
 * subfolder, one run is applied, and the returned run, the files on disk and the titles of the
 * boxes are compared with what is expected. The fixture's fixed clock makes the backup names
 * predictable. A delivered program is looked for under the trial name, while sounds go straight to
 * Prompts. Where a delivery fails, the installed files must stay as they were. Tests that loop
 * over cases share one fixture, so each pass rebuilds the folder first.
 */
#include "bootstrap/restart/upgrade_installation.h"

#include "restart_fixture.h"
#include "support/dropped_capabilities.h"
#include "support/fault_injection.h"
#include "support/unwritable_folder.h"

#include <QFile>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class UpgradeInstall : public test::RestartFixture {
  protected:
    // Each call builds a new installation over the fixture's paths, clock and dialogs, so no state
    // of an earlier run carries over except what is on disk and in those members.
    UpgradeRun Apply() { return UpgradeInstallation(paths, clock, dialogs).ApplyUpgradeFiles(); }
};

TEST_F(UpgradeInstall, PromptsOnly) {
    Put("Velmora", "old program");
    Put("Prompts/Intro.wav", "old intro");
    Put("Prompts/NoDocs.wav", "retired");
    Put("MoviePlayer.ocx", "retired");
    Put("Upgrade/Intro.wav", "new intro");
    Put("Upgrade/ForwardTone.wav", "new tone");
    const UpgradeRun run = Apply();
    EXPECT_TRUE(run.installedAny);
    // No program was delivered, so there is nothing to hand over to and the old one stays in
    // place.
    EXPECT_FALSE(run.handOver);
    EXPECT_TRUE(run.failures.isEmpty());
    EXPECT_EQ(Get("Velmora"), "old program");
    EXPECT_EQ(Get("Prompts/Intro.wav"), "new intro");
    EXPECT_EQ(Get("Prompts/ForwardTone.wav"), "new tone");
    // The name is the file's stem, "upgraded" and the fixture's clock: 8 March 2015, 20:14:06
    // gives "03 08 2015 20 14 06", then a space before the extension.
    EXPECT_EQ(Get("Temp/Intro upgraded 03 08 2015 20 14 06 .wav"), "old intro");
    EXPECT_FALSE(Has("Prompts/NoDocs.wav"));
    EXPECT_FALSE(Has("MoviePlayer.ocx"));
    EXPECT_FALSE(Has("Upgrade"));
    // Prompts installed are an upgrade, told as one.
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgraded"});
}

TEST_F(UpgradeInstall, ABackupNameTakenInTheSameSecondIsNotReplaced) {
    Put("Velmora", "old program");
    // This is the very name that the fixed clock yields for the old program's backup, so the new
    // backup has to move on to the suffix "_1".
    Put("Temp/Velmora upgraded 03 08 2015 20 14 06", "earlier backup");
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    Apply();
    EXPECT_EQ(Get(TrialProgramName()), "#!/bin/sh\n# new program\n");
    EXPECT_EQ(Get("Temp/Velmora upgraded 03 08 2015 20 14 06"), "earlier backup");
    EXPECT_EQ(Get("Temp/Velmora upgraded 03 08 2015 20 14 06_1"), "old program");
}

TEST_F(UpgradeInstall, AReadOnlyTargetKeepsTheOldFileAndReportsIt) {
    Put("Prompts/Intro.wav", "old intro");
    Put("Upgrade/Intro.wav", "new intro");
    // Declared outside the block because the result is checked after the folder's guard has gone
    // out of scope.
    UpgradeRun run;
    {
        test::UnwritableFolder readOnly(drive.Root(), Folder("Prompts"));
        if (!readOnly.IsUnwritable()) GTEST_SKIP() << "no way to make a folder read-only here";
        run = Apply();
    }
    EXPECT_FALSE(run.installedAny);
    ASSERT_EQ(run.failures.size(), 1);
    EXPECT_EQ(Get("Prompts/Intro.wav"), "old intro");
    EXPECT_EQ(Get("Upgrade/Intro.wav"), "new intro");
    EXPECT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"});
}

// A delivered file this user may not read (mode 000) is told as one that
// could not be read, not as one that could not be copied; the installed one
// stays as it was. A delivered bootstrap left behind by Velmora's start is
// told as a bootstrap it could not install, not as a stranger to upgrades.
TEST_F(UpgradeInstall, AnUnreadableDeliveryIsToldAsUnreadable) {
    struct Case {
        const char* delivered;
        const char* installed; // empty: none is installed here
        const char* told;
    };
    const Case cases[] = {
        {"Upgrade/Intro.wav", "Prompts/Intro.wav",
         "\"%1\" was not installed as \"%2\": it could not be read (Permission denied)."},
        // A program is checked before anything is installed.
        {"Upgrade/Treadwire", "Treadwire",
         "The upgraded pedal reader \"%1\" was not installed: it cannot be read. It was set "
         "aside in"},
        {"Upgrade/Velmora Upgrade Bootstrap", "",
         "\"%1\" was not installed: a delivered bootstrap is installed by Velmora at its "
         "start, and it could not install this one; it was set aside in"},
    };
    for (const Case& c : cases) {
        SetUp();
        EmptyFolder();
        QDir().mkpath(Folder());
        // Fresh dialogs for each pass; otherwise the titles of earlier cases would still be listed
        // and the check for a single box would fail from the second case on.
        dialogs = test::ScriptedDialogs();
        const QString installed = QString::fromLatin1(c.installed);
        if (!installed.isEmpty()) Put(installed, "installed");
        Put(c.delivered, "delivered");
        ::chmod(QFile::encodeName(Folder(c.delivered)).constData(), 0);
        UpgradeRun run;
        {
            // Root reads a mode 000 file through either of these capabilities, so both must go for
            // the delivery to be unreadable when the tests run as root.
            test::DroppedCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
            run = Apply();
        }
        ASSERT_EQ(run.failures.size(), 1) << c.delivered;
        // Only the first text has a "%2". For the bootstrap, with none installed, the second
        // argument is just the program folder and appears nowhere.
        const QString told =
            QString::fromLatin1(c.told).arg(Folder(c.delivered), Folder(installed));
        // Only the start is compared, since two of the texts break off where the name of the
        // set-aside place follows.
        EXPECT_TRUE(run.failures[0].startsWith(told)) << run.failures[0].toStdString();
        EXPECT_FALSE(run.failures[0].contains("copied there")) << c.delivered;
        EXPECT_FALSE(run.SetAsideText().contains("Not part of an upgrade")) << c.delivered;
        if (!installed.isEmpty()) {
            EXPECT_EQ(Get(installed), "installed") << c.delivered;
        }
        EXPECT_EQ(Titles(), QStringList{"Velmora - Upgrade Incomplete"}) << c.delivered;
    }
}

TEST_F(UpgradeInstall, AFailedRenameKeepsTheInstalledProgram) {
    Put("Velmora", "old program");
    Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
    // The hook's result is the error that the rename fails with, and 0 lets it through. Only
    // renames onto the trial name or the main program fail, so the other steps run as usual.
    test::SetRenameFault([&](const QString&, const QString& to) {
        return to == Folder(TrialProgramName()) || to == paths.MainProgram() ? EIO : 0;
    });
    const UpgradeRun run = Apply();
    // Cleared before the checks, as the hook refers to this fixture and must not outlive the test.
    test::SetRenameFault(nullptr);
    EXPECT_EQ(run.failures.size(), 1);
    EXPECT_EQ(Get("Velmora"), "old program");
    EXPECT_EQ(Get("Upgrade/Velmora"), "#!/bin/sh\n# new program\n");
    EXPECT_TRUE(Has("Upgrade"));
}

TEST_F(UpgradeInstall, AnUnsafeDeliveryInstallsNothing) {
    struct Case {
        const char* name;
        // Gets the full path of a delivery that is already in place and would otherwise be good,
        // so the spoiled property alone accounts for the refusal.
        std::function<void(const QString& delivered)> spoil;
    };
    const Case cases[] = {
        {"link",
         [&](const QString& delivered) {
             Put("elsewhere/Velmora", "foreign program");
             // The plain file has to go first, because QFile::link does not replace an existing
             // one.
             QFile::remove(delivered);
             ASSERT_TRUE(QFile::link(Folder("elsewhere/Velmora"), delivered));
         }},
        {"world-writable",
         [](const QString& delivered) { ::chmod(QFile::encodeName(delivered).constData(), 0666); }},
        {"group-writable, foreign group",
         [](const QString& delivered) {
             ::chmod(QFile::encodeName(delivered).constData(), 0664);
             // A group shared with others (users): only root can give it away.
             if (::geteuid() == 0) (void)::chown(QFile::encodeName(delivered).constData(), 0, 100);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        EmptyFolder();
        QDir().mkpath(Folder());
        Put("Velmora", "old program");
        Put("Prompts/NoDocs.wav", "retired");
        Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
        c.spoil(Folder("Upgrade/Velmora"));
        // Without root the file keeps the user's own group, so the case would not test a foreign
        // one. The check goes by the start of the case's name, so the two must be changed
        // together.
        if (QString(c.name).startsWith("group") && ::geteuid() != 0) continue;
        const UpgradeRun run = Apply();
        EXPECT_FALSE(run.installedAny) << c.name;
        EXPECT_EQ(run.failures.size(), 1) << c.name;
        EXPECT_EQ(Get("Velmora"), "old program") << c.name;
        // A refused delivery must not trigger the removal of retired files that a successful
        // upgrade does.
        EXPECT_TRUE(Has("Prompts/NoDocs.wav")) << c.name;
        // No Temp folder means that no backup was begun and nothing was set aside: the refusal
        // comes before any change.
        EXPECT_FALSE(Has("Temp")) << c.name;
    }
}

} // namespace
} // namespace velmora
