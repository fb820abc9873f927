// The job lifecycle in the running program's composition on null outputs:
// the click, the centre pedal and the exit reach it, and a saved dictation
// plays again from where Save left it.
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/main_window_load.h"
#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "player/transport.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

class JobLifecycleWiringTest : public LoadExitFixture {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        if (HasFatalFailure()) return;
        load = std::make_unique<MainWindowLoad>(*context, *window, *services);
        load->frmMain_Load();
        window->tmrGetAllJobs->stop();
        for (const QString& queue : {state().Ds2QueueFolder, state().Eu2QueueFolder})
            QDir().mkpath(queue);
        // The real Save, not the recording one.
        services->jobs = std::make_unique<JobLifecycle>(state(), settings(), dialogs, clock,
                                                        *window, *services->completedList,
                                                        services->JobLifecycleHooksFor(*window));
        state().TranscriptionistName = QStringLiteral("Tess");
    }
    void TearDown() override {
        load.reset();
        LoadExitFixture::TearDown();
    }
    void SelectRow(const QString& name) {
        QTreeWidget* list = window->listViewInQueue;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(11) == name) {
                emit list->itemClicked(list->topLevelItem(i), 0);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    std::unique_ptr<MainWindowLoad> load;
};

TEST_F(JobLifecycleWiringTest, ASavedDictationPlaysAgainFromItsPosition) {
    const QString name = "0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R7 0 0_.wav";
    WriteSineWav(state().ActiveSourceFolder + name, 8000, 20000);
    window->cmdUpdateFileList->click();
    SelectRow(name);
    // The centre pedal presses Play.
    state().PedalState = 2;
    services->pedalDispatcher->HandleFootPedalState();
    ASSERT_TRUE(state().JobStarted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->player->IsPlaying(); }));

    services->transport->StopPlayback();
    window->slPosition->setValue(7);
    emit window->cmdSave->clicked();
    EXPECT_FALSE(state().JobStarted);
    const QString saved = state().CurrentFileName;
    ASSERT_TRUE(saved.startsWith("0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R7 7000 0_Tess 989 "))
        << saved.toStdString();
    EXPECT_TRUE(QFile::exists(state().ActiveSourceFolder + saved));

    SelectRow(saved);
    window->cmdPlay->click();
    ASSERT_TRUE(state().JobStarted);
    EXPECT_EQ(window->slPosition->value(), 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->player->IsPlaying(); }));
    EXPECT_GE(context->player->MediaPositionMs(), 7000.0);

    // The exit presses Save while Skip is on; nothing is asked.
    window->cmdSkip->setEnabled(true);
    window->slPosition->setValue(9);
    Exit();
    window->mnuExit->trigger();
    EXPECT_FALSE(state().JobStarted);
    EXPECT_TRUE(state().CurrentFileName.contains(" R7 9000 0_Tess 989 "))
        << state().CurrentFileName.toStdString();
    for (const auto& box : dialogs.shown())
        ADD_FAILURE() << "unexpected box: " << box.title.toStdString();
}

} // namespace
} // namespace velmora::test
