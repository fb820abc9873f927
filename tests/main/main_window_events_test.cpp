// The window's own events: close, exit, About, Documents, the pop-up marker,
// the intake lights.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QComboBox>
#include <QTimer>

#include "load_exit_fixture.h"
#include "main_window_fixture.h"
#include "platform/prompt_player.h"
#include <QTest>
#include "platform/movie_player.h"
#include "wav_fixture.h"

namespace velmora::test {
namespace {

using Form = frmMain::ExitRequestForm;

// close() returns false when the window refuses the close event. The window must stay open and
// send one exit request instead, whose form tells a window close from the menu command.
TEST_F(MainWindowTest, CloseIsRefusedAndBecomesTheExitRequest) {
    QSignalSpy spy(window.get(), &frmMain::ExitRequested);
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].value<Form>(), Form::WindowClose);

    window->mnuExit->trigger();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[1][0].value<Form>(), Form::Menu);
    EXPECT_TRUE(window->isVisible());
}

// A local player stands in the context while About is triggered. About must stop it without
// unloading its file, end the snippet preview and still ask for the box.
TEST_F(MainWindowTest, AboutStopsPlayingEndsAPreviewAndAsksForTheBox) {
    MediaOutputs nullOutputs;
    nullOutputs.audio = QStringLiteral("null");
    nullOutputs.video = QStringLiteral("null");
    MoviePlayer player(nullOutputs);
    ASSERT_TRUE(player.IsReady());
    const QString wav = programFolder + "/tone.wav";
    WriteSineWav(wav, 8000, 3000);
    ASSERT_TRUE(player.SetMediaFile(wav));
    player.PlayMedia();
    // Without this check a player that never started would pass the test for being stopped.
    ASSERT_TRUE(player.IsPlaying());
    context->player = &player;

    QSignalSpy spy(window.get(), &frmMain::AboutBoxRequested);
    window->tmrPlaySnipet->start();
    window->mnuAbout->trigger();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.MediaFile(), wav); // stopped, the file kept
    EXPECT_FALSE(window->tmrPlaySnipet->isActive());
    EXPECT_EQ(spy.size(), 1);
    // The context holds only a plain pointer to the local player, so it is cleared before the
    // player goes out of scope. This also sets up the case without a player below.
    context->player = nullptr;

    window->mnuAbout->trigger(); // no player yet: nothing fails
    EXPECT_EQ(spy.size(), 2);
}

class MenusWithServicesTest : public LoadExitFixture {};

// A prompt sounds through a player of its own, apart from the dictation, and must be silent by the
// time the box is requested, not just some time later.
TEST_F(MenusWithServicesTest, AboutSilencesASoundingPromptBeforeTheBox) {
    services->player->OpenPlayerEngine();
    PromptPlayer* prompts = services->player->Prompts();
    ASSERT_TRUE(prompts && prompts->IsReady());
    const QString wav = programFolder + "/prompt.wav";
    WriteSineWav(wav, 8000, 3000);
    prompts->Play(wav);
    // Sound starts some time after Play, so the event loop runs until it is heard, for at most
    // 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->IsSounding(); }, 5000));
    // Starts as true, so the test also fails if the box is never requested.
    bool soundingAtBox = true;
    // Sender and receiver live in one thread, so the lambda runs inside the emit and sees the
    // prompt as it is at that moment.
    QObject::connect(window.get(), &frmMain::AboutBoxRequested, window.get(),
                     [&] { soundingAtBox = prompts->IsSounding(); });
    window->mnuAbout->trigger();
    EXPECT_FALSE(soundingAtBox);
    EXPECT_FALSE(prompts->IsSounding());
}

// The name in the server list becomes a folder under Documents, so FtpQueue/letter.doc must arrive
// as Documents/Clinic/letter.doc before the menu command returns.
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

TEST_F(MainWindowTest, DocumentsMovesFtpDocumentsThenOpensTheFolderAsAPath) {
    // A folder name that would be dangerous inside a command line.
    state().DocumentFolder = drive.Path(QStringLiteral("Docs & \"x\"; rm -rf/"));
    // Set so the test can see Documents take it off again, as a window kept on top would cover the
    // opened folder.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    QStringList order;
    QObject::connect(window.get(), &frmMain::MoveFtpQueueDocumentsRequested, window.get(), [&] {
        order << QStringLiteral("move");
        // Checked inside the slot, while the command is still running. Looking only at the end
        // could not tell whether the move or the opening came first.
        EXPECT_TRUE(shell.openedPaths.isEmpty());
    });
    window->mnuDocuments->trigger();
    EXPECT_EQ(order, QStringList{QStringLiteral("move")});
    ASSERT_EQ(shell.openedPaths.size(), 1);
    EXPECT_EQ(shell.openedPaths[0], state().DocumentFolder);
    EXPECT_TRUE(shell.started.isEmpty()); // no program started with a command line
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags change, so it has to be shown again after the stay-on-top
    // flag is removed.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state().RetVal, 1);
}

// Calls the timer's handler directly for each row. A marker must bring back a minimised or hidden
// window and then be deleted; without one the window stays minimised.
TEST_F(MainWindowTest, PopUpMarkerRestoresTheWindowAndIsDeleted) {
    struct Case {
        const char* markerName; // nullptr: no marker
        bool minimised;
        bool hidden;
    };
    const Case cases[] = {
        {"VelmoraPopUp.txt", true, false},
        {"VelmoraPopUp.txt", false, true}, // hidden behind the settings dialog
        {"velmorapopup.TXT", true, false}, // names compare without case
        {nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markerName ? c.markerName : "no marker");
        // The last row leaves the window minimised and others change it too, so each case begins
        // from a normal, visible window.
        window->showNormal();
        if (c.minimised) window->showMinimized();
        if (c.hidden) window->hide();
        const QString marker =
            c.markerName ? programFolder + "/" + QString::fromLatin1(c.markerName) : QString();
        if (c.markerName) WriteOldFile(marker, "second start\r\n");

        window->tmrCheckIfHidden_Timer();

        EXPECT_EQ(state().PopUpMarkerPresent, c.markerName != nullptr);
        if (c.markerName) {
            EXPECT_FALSE(window->isMinimized());
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(Exists(marker));
        } else {
            EXPECT_TRUE(window->isMinimized());
        }
    }
}

// The interval is cut to 10 ms to keep the test short, so it proves that a tick reaches the
// handler and not how long the usual interval is. The timer is not started here, so it must
// already be running once the window is built.
TEST_F(MainWindowTest, MarkerTimerRunsItselfEveryFiveSeconds) {
    // Driven by the timer itself: a marker is noticed at the tick.
    window->tmrCheckIfHidden->setInterval(10);
    window->hide();
    const QString marker = programFolder + "/VelmoraPopUp.txt";
    WriteOldFile(marker);
    QElapsedTimer waited;
    waited.start();
    // Timers fire only while events are processed, so the loop pumps them in slices of up to 10
    // ms. The limit of 2000 ms turns a tick that never comes into a failed check instead of a
    // hang.
    while (!window->isVisible() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Exists(marker));
}

// Finds each light by its object name, so renaming one of these widgets breaks SetLight as well as
// this test.
TEST_F(MainWindowTest, IntakeLightsAndLabelsByName) {
    struct Case {
        LightColor color;
        QColor expected;
    };
    const Case cases[] = {{LightColor::Yellow, QColor(255, 255, 0)},
                          {LightColor::Green, QColor(0, 255, 0)},
                          {LightColor::Red, QColor(255, 0, 0)}};
    for (const char* name :
         {"shapeFtp", "shapedS2", "shapeImport", "shapeeU2", "shapeeW2", "shapeUpdateFileList"}) {
        auto* light = window->findChild<QFrame*>(QString::fromLatin1(name));
        ASSERT_NE(light, nullptr);
        // Read before any colour is set, because ButtonFace must bring back exactly this colour
        // after yellow, green and red.
        const QColor face = light->palette().color(QPalette::Window);
        for (const Case& c : cases) {
            window->SetLight(QString::fromLatin1(name), c.color);
            EXPECT_EQ(light->palette().color(QPalette::Window), c.expected) << name;
        }
        window->SetLight(QString::fromLatin1(name), LightColor::ButtonFace);
        EXPECT_EQ(light->palette().color(QPalette::Window), face) << name;
    }
    window->SetLabel(QStringLiteral("lblAutoRefreshQueueList1"),
                     QStringLiteral("Canceling file processing..."));
    EXPECT_EQ(window->lblAutoRefreshQueueList1->text(),
              QStringLiteral("Canceling file processing..."));
    // Unknown names change nothing and do not fail.
    window->SetLight(QStringLiteral("shapeNone"), LightColor::Red);
    window->SetLabel(QStringLiteral("lblNone"), QStringLiteral("x"));
}

} // namespace
} // namespace velmora::test
