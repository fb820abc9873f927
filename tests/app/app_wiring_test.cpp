// What the program's wiring adds to the main window's own events.
#include <QAction>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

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

} // namespace
} // namespace velmora::test
