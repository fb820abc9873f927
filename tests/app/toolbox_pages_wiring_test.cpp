// The settings dialog's source, e-mail and maintenance pages in the running
// program: what they reach outside the dialog.
#include <QDir>
#include <QPushButton>

#include "config/ui/pages/dictation_source_page.h"
#include "config/ui/pages/email_alerts_page.h"
#include "config/ui/pages/maintenance_commands.h"
#include "load_exit_fixture.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

class ToolboxPagesWiringTest : public LoadExitFixture {
  protected:
    void OpenToolbox() {
        services->configuration->EnsureLoaded();
        window->show();
        window->cmdToolbox->setEnabled(true);
        window->cmdToolbox->click();
        ASSERT_TRUE(services->configuration->isVisible());
    }
};

TEST_F(ToolboxPagesWiringTest, InstallClarivostOpensTheMakersPageInTheBrowser) {
    OpenToolbox();
    services->configuration->emailAlerts->cmdEditUserInstallClarivost->click();
    ASSERT_EQ(shell.openedUrls.size(), 1);
    EXPECT_EQ(shell.openedUrls.first().fileName(), "Clarivost.html");
    EXPECT_TRUE(bool(services->configuration->dictationSource->chooseFolder));
}

// The adjustment writes no status record and queues no alert, whatever the
// alert settings say.
TEST_F(ToolboxPagesWiringTest, TheStatusBarAdjustmentLeavesNoRecords) {
    const QString status = drive.Path("Status1");
    ASSERT_TRUE(QDir().mkpath(status));
    OpenToolbox();
    state().StatusReportFolder1 = status;
    state().AlertProgramPresent = true;
    state().AlertOnStream = true;
    state().AlertToAddress = "ann@example.org";
    const QStringList programFiles =
        QDir(programFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    MaintenanceCommands& m = *services->configuration->maintenance;
    ASSERT_TRUE(m.cmdTooboxCommands[2]->isEnabled());
    m.cmdTooboxCommands[2]->click();
    EXPECT_FALSE(services->configuration->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(m.cmdTooboxCommands[2]->isEnabled());
    EXPECT_TRUE(QDir(status).isEmpty());
    EXPECT_EQ(QDir(programFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
              programFiles);
}

} // namespace
} // namespace velmora::test
