// The "Import" and "Stream" menus of the loaded program.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/main_window_load.h"
#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "support/menu_command.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"
#include "worklists/available_row.h"
#include "worklists/ui/available_refresh.h"

namespace velmora::test {
namespace {

class MediaWorkWiringTest : public LoadExitFixture {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        if (HasFatalFailure()) return;
        media = drive.Path("Card/");
        QDir().mkpath(media);
        Load();
    }
    // The main window's load and its first refresh, which enables the menus.
    void Load() {
        settings().Ew2QueuePath = QStringLiteral("c:\\eW2Drop");
        load = std::make_unique<MainWindowLoad>(*context, *window, *services);
        load->frmMain_Load();
        for (const QString& queue :
             {state().Ds2QueueFolder, state().Eu2QueueFolder, state().Ew2QueueFolder})
            QDir().mkpath(queue);
        ASSERT_TRUE(QDir(state().ActiveSourceFolder).exists());
        window->tmrGetAllJobs->stop();
        services->availableRefresh->tmrGetAllJobs_Timer();
        ASSERT_TRUE(window->mnuImportWork->isEnabled());
        ASSERT_TRUE(window->mnuStreamWork->isEnabled());
    }
    void TearDown() override {
        load.reset();
        LoadExitFixture::TearDown();
    }
    QString Tone(const QString& name, int ms) {
        WriteSineWav(media + name, 8000, ms);
        MakeOld(media + name);
        return media + name;
    }

    std::unique_ptr<MainWindowLoad> load;
    QString media;
};

// The copy arrives in the source folder and the refresh that follows lists
// it under a dictation name: the program's own copy is whole when it takes
// its name, however new it is.
TEST_F(MediaWorkWiringTest, ImportMenuCopiesIntoTheSourceAndRefreshesTheList) {
    const QString tone = Tone("memo.wav", 2000);
    const QByteArray bytes = ReadAll(tone);
    window->frameCompleted->show();
    window->lblInQueue->setText("before");
    dialogs.AnswerFile(tone);
    ChooseMenuCommand(window->mnuImportWork);

    const QStringList arrived = QDir(state().ActiveSourceFolder).entryList(QDir::Files);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(ReadAll(state().ActiveSourceFolder + arrived[0]), bytes);
    EXPECT_EQ(ReadAll(tone), bytes);
    EXPECT_TRUE(window->frameCompleted->isHidden());
    EXPECT_FALSE(window->frameInQueue->isHidden());
    // Listed and given a dictation name by the refresh of the import itself.
    EXPECT_NE(arrived[0], "memo.wav");
    ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
    EXPECT_EQ(window->listViewInQueue->topLevelItem(0)->text(AvailableFileNameColumn), arrived[0]);
    EXPECT_TRUE(window->lblInQueue->text().startsWith("AVAILABLE:     1"))
        << window->lblInQueue->text().toStdString();
}

// A disabled Refresh List ignores a click; the import still refreshes.
TEST_F(MediaWorkWiringTest, TheImportRefreshesEvenWhileRefreshListIsDisabled) {
    const QString tone = Tone("memo.wav", 2000);
    window->cmdUpdateFileList->setEnabled(false);
    window->lblInQueue->setText("before");
    dialogs.AnswerFile(tone);
    ChooseMenuCommand(window->mnuImportWork);
    EXPECT_TRUE(window->lblInQueue->text().startsWith("AVAILABLE:"));
}

// The folder of the last import is stored at exit, and the next run's dialog
// opens in it.
TEST_F(MediaWorkWiringTest, RememberedImportFolderSurvivesARestart) {
    Exit();
    dialogs.AnswerFile(Tone("memo.wav", 500));
    ChooseMenuCommand(window->mnuImportWork);
    ChooseMenuCommand(window->mnuExit);
    window->cmdExitYes->click();
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(StoredField(QStringLiteral("RememberImportPath")), media);

    load.reset();
    exitStep.reset();
    services.reset();
    window.reset();
    context = std::make_unique<AppContext>(programFolder, clock, dialogs, shell);
    ASSERT_TRUE(context->OpenSettings());
    window = std::make_unique<frmMain>(programFolder, context->runState, context->settings,
                                       context->database, clock, dialogs, shell);
    MediaOutputs null;
    null.audio = null.video = QStringLiteral("null");
    services = SubsystemServices::Make(*context, *window, null);
    services->pause = [](double) {};
    services->endProgram = [] {};
    Load();

    dialogs.AnswerFile(QString());
    ChooseMenuCommand(window->mnuImportWork);
    EXPECT_EQ(dialogs.fileDialogs().last().title, "Import Work from Media");
    EXPECT_EQ(dialogs.fileDialogs().last().startFolder, media);
}

// The stream plays through the Play action for review only; stopping it
// leaves the file as it was.
TEST_F(MediaWorkWiringTest, StreamMenuPlaysForReviewThroughThePlayAction) {
    const QString tone = Tone("memo.mp3.wav", 3000);
    const QByteArray bytes = ReadAll(tone);
    dialogs.AnswerFile(tone);
    ChooseMenuCommand(window->mnuStreamWork);

    MoviePlayer* player = services->player->Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->MediaFile(), tone);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(state().ReviewOnlyPlayback);
    EXPECT_FALSE(window->cmdSave->isEnabled());
    EXPECT_FALSE(window->cmdComplete->isEnabled());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Skip ends the review and leaves the streamed file as it was.
    EXPECT_TRUE(state().JobStarted);
    ASSERT_TRUE(window->cmdSkip->isEnabled());
    window->cmdSkip->click();
    EXPECT_FALSE(state().JobStarted);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    services->player->StopMedia();
    services->player->ReleaseMediaFile();
    EXPECT_EQ(QDir(media).entryList(QDir::Files), QStringList{"memo.mp3.wav"});
    EXPECT_EQ(ReadAll(tone), bytes);
    EXPECT_TRUE(QDir(state().ActiveSourceFolder).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace velmora::test
