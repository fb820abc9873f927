// The settings dialog's source, e-mail and maintenance pages in the running
// program: what they reach outside the dialog.
#include <QDir>
#include <QFile>
#include <QPushButton>

#include "config/ui/pages/dictation_source_page.h"
#include "config/ui/pages/email_alerts_page.h"
#include "config/ui/pages/maintenance_commands.h"
#include "jobs/email_alert.h"
#include "jobs/record_items.h"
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

// The adjustment streams the shipped prompt as any streamed file is: a
// STREAM record once the prompt is open, a PLAY record once it plays, both
// under the prompt's name and length, and a STREAM alert naming the prompt,
// in the folder the alert program reads.
TEST_F(ToolboxPagesWiringTest, TheStatusBarAdjustmentStreamsThePromptWithItsRecords) {
    const QString prompt = programFolder + QStringLiteral("/Prompts/StatusBarAdjustment.wav");
    ASSERT_TRUE(QDir().mkpath(programFolder + QStringLiteral("/Prompts")));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(VELMORA_SOURCE_DIR "/assets/prompts/StatusBarAdjustment.wav"), prompt));
    const QString status = drive.Path("Status1");
    ASSERT_TRUE(QDir().mkpath(status));
    ASSERT_TRUE(QDir().mkpath(EmailAlertFolder()));
    services->player->OpenPlayerEngine();
    OpenToolbox();
    state().StatusReportFolder1 = status;
    state().AlertProgramPresent = true;
    state().AlertOnStream = true;
    state().AlertToAddress = "ann@example.org";
    const QString chosen = QStringLiteral("0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav");
    state().CurrentFileName = chosen;
    state().CurrentLengthText = QStringLiteral("00:01:05");
    MaintenanceCommands& m = *services->configuration->maintenance;
    ASSERT_TRUE(m.cmdTooboxCommands[2]->isEnabled());
    m.cmdTooboxCommands[2]->click();
    EXPECT_FALSE(services->configuration->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(m.cmdTooboxCommands[2]->isEnabled());
    EXPECT_EQ(state().CurrentFilePath, prompt);
    EXPECT_TRUE(state().JobStarted);

    QList<QByteArrayList> records;
    for (const QString& name : QDir(status).entryList(QDir::Files, QDir::Name))
        for (const QByteArray& line : RecordLines(ReadAll(status + u'/' + name)))
            records << RecordItems(line);
    QByteArrayList events;
    for (const QByteArrayList& r : records)
        events << (r.size() > 3 ? r[3] : QByteArray("?"));
    EXPECT_EQ(events, (QByteArrayList{"STREAM", "PLAY"}));
    // Both name the prompt with its own length, not the dictation chosen.
    ASSERT_EQ(records.size(), 2);
    for (const QByteArrayList& r : records) {
        EXPECT_EQ(r.value(1), "StatusBarAdjustment.wav");
        EXPECT_EQ(r.value(2), state().CurrentLengthText.toUtf8());
    }
    EXPECT_NE(state().CurrentLengthText, QStringLiteral("00:01:05"));

    QList<QByteArrayList> alerts;
    const QString alertFolder = EmailAlertFolder();
    for (const QString& name : QDir(alertFolder).entryList(QDir::Files, QDir::Name))
        for (const QByteArray& line : RecordLines(ReadAll(alertFolder + u'/' + name)))
            alerts << RecordItems(line);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].value(0), prompt.toUtf8());
    EXPECT_EQ(alerts[0].value(8), state().CurrentLengthText.toUtf8());
    EXPECT_TRUE(alerts[0].value(10).startsWith("STREAM"));
}

} // namespace
} // namespace velmora::test
