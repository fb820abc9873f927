// What the program's wiring adds to the main window's own events.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "platform/media/prompt_player.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

class MenusWithServicesTest : public LoadExitFixture {};

TEST_F(MenusWithServicesTest, AboutStopsPlayingBeforeTheBox) {
    services->player->OpenPlayerEngine();
    MoviePlayer* player = services->player->Player();
    ASSERT_TRUE(player && player->IsReady());
    const QString wav = programFolder + "/tone.wav";
    WriteSineWav(wav, 8000, 3000);
    ASSERT_TRUE(player->SetMediaFile(wav));
    player->PlayMedia();
    ASSERT_TRUE(player->IsPlaying());
    bool playingAtBox = true;
    QObject::connect(window.get(), &frmMain::AboutBoxRequested, window.get(),
                     [&] { playingAtBox = player->IsPlaying(); });
    window->mnuAbout->trigger();
    EXPECT_FALSE(playingAtBox);
    EXPECT_EQ(player->MediaFile(), wav); // stopped, the file kept
}

TEST_F(MenusWithServicesTest, AboutSilencesASoundingPromptBeforeTheBox) {
    services->player->OpenPlayerEngine();
    PromptPlayer* prompts = services->player->Prompts();
    ASSERT_TRUE(prompts && prompts->IsReady());
    const QString wav = programFolder + "/prompt.wav";
    WriteSineWav(wav, 8000, 3000);
    prompts->Play(wav);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->IsSounding(); }, 5000));
    bool soundingAtBox = true;
    QObject::connect(window.get(), &frmMain::AboutBoxRequested, window.get(),
                     [&] { soundingAtBox = prompts->IsSounding(); });
    window->mnuAbout->trigger();
    EXPECT_FALSE(soundingAtBox);
    EXPECT_FALSE(prompts->IsSounding());
}

// The Toolbox button reaches the settings dialog; its close brings the
// main window back and reloads the session's settings.
TEST_F(MenusWithServicesTest, ToolboxButtonOpensTheDialogAndItsCloseReloadsTheSession) {
    services->configuration->EnsureLoaded();
    window->show();
    window->cmdToolbox->setEnabled(true);
    window->cmdToolbox->click();
    EXPECT_TRUE(services->configuration->isVisible());
    EXPECT_FALSE(window->isVisible());
    state().CurrentListView = QStringLiteral("Complete");
    state().Eu2QueueFolder.clear();
    services->configuration->mnuClose->trigger();
    EXPECT_FALSE(services->configuration->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state().CurrentListView, QStringLiteral("Queue"));
    EXPECT_TRUE(state().Eu2QueueFolder.startsWith(programFolder));
}

TEST_F(MenusWithServicesTest, DocumentsMovesTheFtpQueueDocumentsBeforeTheFolderOpens) {
    const QString queue = programFolder + "/Files/PendingProcessing/FtpQueue/";
    state().FtpQueueFolder = queue;
    state().DocumentFolder = programFolder + "/Files/Documents/";
    window->comboFtpServerNames->addItem(QStringLiteral("Clinic"));
    WriteOldFile(queue + "letter.doc", "letter");
    window->mnuDocuments->trigger();
    EXPECT_FALSE(Exists(queue + "letter.doc"));
    EXPECT_EQ(ReadAll(programFolder + "/Files/Documents/Clinic/letter.doc"), "letter");
    EXPECT_EQ(shell.openedPaths, QStringList{state().DocumentFolder});
}

class RefreshWithServicesTest : public LoadExitFixture {};

// The first refresh's sweep ends in the Available list's build, under the
// work filter that the recall of the current filter brought in.
TEST_F(RefreshWithServicesTest, FirstRefreshListsWhatTheRecalledFilterSelects) {
    QSqlQuery edit(context->database.Connection());
    ASSERT_TRUE(edit.exec("UPDATE FilterDefinitions SET Author = 'Ann-Other', Priority = 1 "
                          "WHERE FilterName = 'All Work'"));
    services->configuration->EnsureLoaded();
    const WorkFilterCriteria& filter = context->workFilter;
    EXPECT_EQ(filter.txtInQueueFilterAuthor, "Ann-Other");
    EXPECT_EQ(filter.txtInQueueFilterSecretary, "0");
    EXPECT_TRUE(filter.chkInQueueFilterPriority);
    EXPECT_FALSE(filter.chkInQueueFilterSavedOnly);

    const QString source = drive.Path("InQueue/");
    state().ActiveSourceFolder = source;
    const QString ann = "0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 P_.wav";
    WriteOldFile(source + ann, "x");
    WriteOldFile(source + "AuxFileData/0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 P_.aux",
                 "61000\r\n");
    WriteOldFile(source + "0002 0 John-Smith 12 1 15 2024 9 30 0 1 0 1 R1 0 P_.wav", "x");
    WriteOldFile(source + "0003 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav", "x");

    services->workLists->tmrGetAllJobs_Timer();
    QTreeWidget* list = window->listViewInQueue;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(11), ann);
    EXPECT_EQ(list->topLevelItem(0)->text(5), "Letter");
    EXPECT_EQ(window->lblInQueue->text(), "AVAILABLE:     1     00:01:01");
    EXPECT_EQ(state().AvailableRowCount, 1);
    EXPECT_FALSE(state().ListRefreshInProgress);
}

// A click on the Available headings starts the announcement's countdown
// anew, a whole interval from the click; the Completed headings do not.
TEST_F(MenusWithServicesTest, AvailableHeadingClickRestartsTheAnnouncementCountdown) {
    settings().NewDictationAlertInterval = QStringLiteral("7");
    window->tmrWorkWaitingAlert->stop();
    window->listViewCompleted->header()->sectionClicked(2);
    EXPECT_FALSE(window->tmrWorkWaitingAlert->isActive());
    window->listViewInQueue->header()->sectionClicked(2);
    EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());
    EXPECT_EQ(window->tmrWorkWaitingAlert->interval(), 7000);
    EXPECT_TRUE(state().AvailableSortSetByUser);
}

} // namespace
} // namespace velmora::test
