// The job lifecycle in the running program's composition on null outputs:
// the click, the centre pedal and the exit reach it, and a saved dictation
// plays again from where Save left it.
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

#include "app/main_window_load.h"
#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "player/transport.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

class JobLifecycleWiringTest : public LoadedJobWindowTest {
  protected:
    void SelectRow(const QString& name) {
        QTreeWidget* list = window->listViewInQueue;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(11) == name) {
                emit list->itemClicked(list->topLevelItem(i), 0);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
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

    // The exit presses Save while Skip is on; nothing is asked. Stopped
    // first, the player moves the slider no more.
    window->cmdStop->click();
    window->cmdSkip->setEnabled(true);
    window->slPosition->setValue(9);
    Exit();
    ChooseMenuCommand(window->mnuExit);
    EXPECT_FALSE(state().JobStarted);
    EXPECT_TRUE(state().CurrentFileName.contains(" R7 9000 0_Tess 989 "))
        << state().CurrentFileName.toStdString();
    for (const auto& box : dialogs.shown())
        ADD_FAILURE() << "unexpected box: " << box.title.toStdString();
}

QStringList SourceNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A Reference edit belongs to the job it was made on. The finishing
// sequence lets the interface run during its pause and sweep: a click on
// Reference there must not reach the next dictation.
class ReferenceEditAcrossJobsTest : public JobLifecycleWiringTest,
                                    public ::testing::WithParamInterface<const char*> {
  protected:
    void Finish(const QString& action) {
        if (action == "Complete") window->cmdComplete->click();
        if (action == "Save") window->cmdSave->click();
        if (action == "Skip") window->cmdSkip->click();
    }
    void PlayRow(const QString& name) {
        SelectRow(name);
        window->cmdPlay->click();
        ASSERT_TRUE(state().JobStarted) << name.toStdString();
    }
    const QString a = "0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 RefA 0 0_.wav";
    const QString b = "0002 0 Author 4711 3 7 2026 9 5 8 12 0 3 RefB 0 0_.wav";
};

TEST_P(ReferenceEditAcrossJobsTest, AClickDuringTheFinishingPauseNeverReachesTheNextJob) {
    const QString action = GetParam();
    WriteSineWav(state().ActiveSourceFolder + a, 8000, 3000);
    WriteSineWav(state().ActiveSourceFolder + b, 8000, 3000);
    window->cmdUpdateFileList->click();
    PlayRow(a);
    ASSERT_TRUE(window->cmdEditReference->isEnabled());

    // The transcriptionist clicks Reference while the sequence waits and
    // answers WRONG1.
    dialogs.AnswerInput(QStringLiteral("WRONG1"));
    int clicks = 0;
    services->pause = [&](double seconds) {
        pauses << seconds;
        if (!state().JobActionBusy || clicks++ > 0) return;
        window->cmdEditReference->click();
    };
    Finish(action);
    services->pause = [this](double seconds) { pauses << seconds; };
    ASSERT_GE(clicks, 1);
    for (const auto& box : dialogs.shown())
        ADD_FAILURE() << "box during the sequence: " << box.title.toStdString();
    EXPECT_FALSE(window->cmdEditReference->isEnabled());
    EXPECT_FALSE(state().ReferenceEdited);
    for (const QString& name : SourceNames(state().ActiveSourceFolder))
        EXPECT_FALSE(name.contains("WRONG1")) << name.toStdString();

    // B is played and skipped without an edit: it keeps its name.
    PlayRow(b);
    window->cmdSkip->click();
    EXPECT_TRUE(QFile::exists(state().ActiveSourceFolder + b))
        << SourceNames(state().ActiveSourceFolder).join(" | ").toStdString();
    for (const QString& name : SourceNames(state().ActiveSourceFolder))
        EXPECT_FALSE(name.contains("WRONG1")) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachAction, ReferenceEditAcrossJobsTest,
                         ::testing::Values("Complete", "Save", "Skip"));

// However an edit reached the handler while the sequence ran, it ends with
// the sequence.
TEST_F(ReferenceEditAcrossJobsTest, AnEditMadeWhileTheSequenceRunsEndsWithIt) {
    WriteSineWav(state().ActiveSourceFolder + a, 8000, 3000);
    window->cmdUpdateFileList->click();
    PlayRow(a);
    dialogs.AnswerInput(QStringLiteral("WRONG1"));
    bool edited = false;
    services->pause = [&](double) {
        if (state().JobActionBusy && !std::exchange(edited, true))
            services->jobs->cmdEditReference_Click();
    };
    Finish("Skip");
    ASSERT_TRUE(edited);
    EXPECT_FALSE(state().ReferenceEdited);
    EXPECT_TRUE(state().CurrentReference.isEmpty()) << state().CurrentReference.toStdString();
}

// Whatever an earlier job left of an edit, a job starts with its name's own
// Reference: the first Play forgets it.
TEST_F(ReferenceEditAcrossJobsTest, TheFirstPlayForgetsAnEditLeftBehind) {
    WriteSineWav(state().ActiveSourceFolder + b, 8000, 3000);
    window->cmdUpdateFileList->click();
    state().ReferenceEdited = true;
    state().CurrentReference = QStringLiteral("WRONG1");
    PlayRow(b);
    EXPECT_FALSE(state().ReferenceEdited);
    window->cmdSkip->click();
    EXPECT_EQ(SourceNames(state().ActiveSourceFolder).join(" | "), b);
}

} // namespace
} // namespace velmora::test
