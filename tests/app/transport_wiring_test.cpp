// The transport's window parts as the program wires them: Play into the
// player layout, the Current label's copy, Enlarge and the Play hot key.
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// Works the window through clicks and key events, then reads the outcome from the widgets, the
// shared run state, the clipboard and the player. SetUp opens the player engine and writes one WAV
// file, but leaves CurrentFilePath alone, so a test that plays must point it at a file before it
// presses Play.
class TransportWiringTest : public LoadExitFixture {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        services->player->OpenPlayerEngine();
        state().DemographicFields.Status = QStringLiteral("0");
        dictation = drive.Path("InQueue/0001 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav");
        WriteSineWav(dictation, 8000, 5000);
        window->cmdPlay->setEnabled(true);
        window->show();
    }
    QString dictation;
};

TEST_F(TransportWiringTest, PlayShowsThePlayerOnlyWhenTheDictationPlays) {
    // The missing file goes first because nothing is reset between passes: after a successful play
    // the frame would already be hidden and the player running.
    for (const bool present : {false, true}) {
        state().CurrentFilePath = present ? dictation : drive.Path("InQueue/gone.wav");
        // The refused pass leaves Play disabled, and click() does nothing on a disabled button.
        window->cmdPlay->setEnabled(true);
        window->cmdPlay->click();
        EXPECT_EQ(window->frameFiles->isHidden(), present);
        EXPECT_EQ(window->cmdStop->isEnabled(), present);
        EXPECT_EQ(services->player->Player()->IsPlaying(), present);
        // A dictation refused leaves the list, and Play goes off with it.
        if (!present) EXPECT_FALSE(window->cmdPlay->isEnabled());
    }
}

TEST_F(TransportWiringTest, ClickOnTheCurrentLabelCopiesThePositionInAJob) {
    // A known text shows that the click outside a job leaves the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window->lblFilePositionHMS->setText(QStringLiteral("00:00:07"));
    QTest::mouseClick(window->lblFilePositionHMS, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    state().JobStarted = true;
    QTest::mouseClick(window->lblFilePositionHMS, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[00:00:07]"));
}

TEST_F(TransportWiringTest, EnlargeSwitchesTheVideoLayout) {
    window->cmdVideoSize->click();
    EXPECT_TRUE(state().VideoEnlarged);
    EXPECT_EQ(window->cmdVideoSize->text(), QStringLiteral("Shrink"));
    EXPECT_EQ(services->player->Player()->VideoScaleX(), 330);
}

TEST_F(TransportWiringTest, PlayHotKeyFromAnotherWindowGoesThroughThePlayAction) {
    state().CurrentFilePath = dictation;
    // The ampersand makes Alt+P the button's access key.
    window->cmdPlay->setText(QStringLiteral("&Play"));
    QWidget other;
    other.show();
    other.activateWindow();
    // An access key answers in its own active window, so the other window must be active before
    // the key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(services->player->Player()->IsPlaying());
    EXPECT_TRUE(window->frameFiles->isHidden());
}

} // namespace
} // namespace velmora::test
