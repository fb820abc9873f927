// The window as Play leaves it, DisableTransportButtons, the Current label's
// click and the hot keys, on a real main window on the offscreen platform.
#include "player/ui/transport_window.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "settings/general_settings.h"
#include "shell/main_window_fixture.h"
#include "shell/status_panel_bar.h"

namespace velmora::test {
namespace {

// Puts a TransportWindow on the fixture's real main window and checks what showing the player
// layout, disabling the buttons, clicking the time label and pressing the hot keys do to it.
// Effects that leave the window go through hooks, which record here into clipboard, labelClicks
// and plays, so no test touches the system clipboard. SetUp supplies the settings and state for a
// first play, and tests change them before they call ShowPlayerLayout, which reads them at that
// moment.
class TransportWindowTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // tested for here before the window is used.
        if (HasFatalFailure()) return;
        // The setting is text holding twips. The first-play test expects the mini player to be its
        // frame's height plus these 450.
        settings().TitleBarHeight = QStringLiteral("450");
        settings().SubjectHeading = QStringLiteral("Matter");
        settings().MinimizeMiniPlayerFlag = QStringLiteral("N");
        state().SavedMainLeft = QStringLiteral("1500");
        state().SavedMainTop = QStringLiteral("1200");
        state().AuthorDisplayName = QStringLiteral("John Smith");
        state().DemographicFields.Reference = QStringLiteral("Ref 42");
        TransportWindowHooks hooks;
        hooks.setClipboard = [this](const QString& text) { clipboard << text; };
        hooks.currentLabelClick = [this] { ++labelClicks; };
        hooks.playAction = [this] { ++plays; };
        transport = std::make_unique<TransportWindow>(state(), settings(), *window, hooks);
    }
    void TearDown() override {
        // The transport was built on the window and state of the base fixture, so it goes before
        // they are torn down.
        transport.reset();
        MainWindowTest::TearDown();
    }

    // A list and not just the last text, so that a second, unwanted copy would show as well.
    QStringList clipboard;
    int labelClicks = 0;
    int plays = 0;
    std::unique_ptr<TransportWindow> transport;
};

TEST_F(TransportWindowTest, FirstPlaySwitchesToTheMiniPlayerWithTipsAndReference) {
    window->show();
    // With JobStarted left unset this is the first play of a file, the case in which tips are
    // written and the reference is copied.
    state().ClipReferenceOnPlay = true;
    transport->ShowPlayerLayout();
    frmMain& w = *window;
    for (QWidget* on : std::initializer_list<QWidget*>{
             w.Slider1, w.slPosition, w.cmdToolbox, w.cmdNormalSpeed, w.cmdNormalBalance,
             w.cmdSpeedHigher, w.cmdSpeedLower, w.lblFilePositionHMS, w.cmdSkip, w.cmdSave,
             w.cmdComplete, w.cmdSkipBeg, w.cmdRewind, w.cmdStop, w.cmdForward, w.cmdSkipEnd})
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    EXPECT_FALSE(w.listViewInQueue->isEnabled());
    EXPECT_FALSE(w.cmdUpdateFileList->isEnabled());
    for (QAction* menu : {w.mnuFile, w.mnuViewQueue, w.mnuViewCompleted, w.mnuViewFtp,
                          w.mnuImportWork, w.mnuStreamWork, w.mnuDocuments})
        EXPECT_FALSE(menu->isVisible()) << menu->objectName().toStdString();
    // isHidden() reports a widget's own hidden flag, while isVisible() would also be false for a
    // child of a hidden frame. The check therefore shows that these widgets were hidden
    // themselves.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             w.cmdPrintAvailableCompletedList[0], w.cmdPrintAvailableCompletedList[1],
             w.cmdUploadTo[0], w.cmdUploadTo[1], w.comboUploadTo, w.cmdResetAvailableWorkSort,
             w.cmdResetCompletedWorkSort, w.cmdImportCompleteSnipetStop, w.frameFiles})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_FALSE(w.cmdStop->isHidden());
    EXPECT_EQ(w.framePlayer->y(), 0);
    // A pixel is 15 twips at 96 dots per inch, so the tolerance allows for one pixel of rounding.
    EXPECT_NEAR(w.HeightTwips(), w.PlayerFrameHeightTwips() + 450, 15);
    // "Matter" is the SubjectHeading set in SetUp, so the tip follows the user's own heading.
    EXPECT_EQ(w.StatusBar1->PanelToolTip(6),
              QStringLiteral("Click Copy Matter, 2X-Click Copy All Data"));
    EXPECT_EQ(w.lblFilePositionHMS->toolTip(),
              QStringLiteral("Click to Copy Current Time to Windows' Clipboard.  Use Ctrl-V to "
                             "Paste in your Word Processor"));
    EXPECT_EQ(clipboard, QStringList{QStringLiteral("Ref 42")});
    // Away from the full height: the window's place is kept.
    EXPECT_EQ(StoredField(QStringLiteral("PlayerLeft")), QString::number(w.LeftTwips()));
    EXPECT_EQ(state().SavedMainTop, QString::number(w.TopTwips()));
}

// The expected tips of panels 1 and 6 for a given author text and panel 1 text. When the author
// text is really a media file name, the copy-all tip moves from panel 6 to panel 1 and no tip
// speaks of the subject.
struct TipCase {
    const char* author;
    const char* panel1;
    const char* tip1;
    const char* tip6;
    bool labelTip;
};

TEST_F(TransportWindowTest, FirstPlayToolTipsByKindOfFile) {
    const TipCase cases[] = {
        {"John Smith", "123", "", "Click Copy Matter, 2X-Click Copy All Data", true},
        {"a very long media file name", "clip.avi", "2X-Click Copy All Data", "", true},
        // The status-bar adjustment keeps its prompt and has no tips.
        {"StatusBarAdjustment.wav", "DOUBLE-CLICK HERE", "", "", false},
    };
    for (const TipCase& c : cases) {
        // The cases share one window, so the tips of the case before are wiped; otherwise a layout
        // that wrote nothing could still pass.
        for (int p = 1; p <= 7; ++p)
            window->StatusBar1->SetPanelToolTip(p, QString());
        window->lblFilePositionHMS->setToolTip(QString());
        // A leftover tip on a panel that gets none of its own shows whether the other tips are
        // cleared.
        window->StatusBar1->SetPanelToolTip(2, QStringLiteral("old"));
        window->SetStatusPanelText(1, QString::fromUtf8(c.panel1));
        state().AuthorDisplayName = QString::fromUtf8(c.author);
        transport->ShowPlayerLayout();
        EXPECT_EQ(window->StatusBar1->PanelToolTip(1), QString::fromUtf8(c.tip1)) << c.author;
        EXPECT_EQ(window->StatusBar1->PanelToolTip(6), QString::fromUtf8(c.tip6)) << c.author;
        // Panel 2 loses its old tip exactly when panel 1 gets one. For "John Smith" tip1 is empty
        // and "old" stays; for the media file it is set and panel 2 ends up empty.
        EXPECT_EQ(window->StatusBar1->PanelToolTip(2).isEmpty(), QByteArray(c.tip1).size() > 0)
            << c.author;
        EXPECT_EQ(!window->lblFilePositionHMS->toolTip().isEmpty(), c.labelTip) << c.author;
    }
}

TEST_F(TransportWindowTest, LaterPlaysAndReviewOnlyLeaveTipsClipboardAndJobButtons) {
    // The clipboard flag is on, so its staying empty is due to the started job or the review-only
    // mode. The two are set together, and the test does not tell which of them prevents the copy.
    state().JobStarted = true;
    state().ReviewOnlyPlayback = true;
    state().ClipReferenceOnPlay = true;
    transport->ShowPlayerLayout();
    EXPECT_TRUE(clipboard.isEmpty());
    EXPECT_TRUE(window->StatusBar1->PanelToolTip(6).isEmpty());
    // Skip works in review-only playback, while Save and Complete, which act on the job, stay off.
    EXPECT_TRUE(window->cmdSkip->isEnabled());
    EXPECT_FALSE(window->cmdSave->isEnabled());
    EXPECT_FALSE(window->cmdComplete->isEnabled());
}

TEST_F(TransportWindowTest, EnlargedVideoKeepsTheFullHeightLessTheMenuStrip) {
    state().VideoEnlarged = true;
    transport->ShowPlayerLayout();
    // 1400 twips are 93.3 pixels at 15 twips each, hence the tolerance of one pixel.
    EXPECT_NEAR(window->HeightTwips(), state().MainWindowHeight - 1400, 15);
}

TEST_F(TransportWindowTest, MinimiseOnPlayNeverCopiesTheReference) {
    window->show();
    // Apart from this flag the conditions are those of the first-play test, so the missing copy
    // and tips come from minimising.
    settings().MinimizeMiniPlayerFlag = QStringLiteral("Y");
    state().ClipReferenceOnPlay = true;
    transport->ShowPlayerLayout();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(clipboard.isEmpty());
    EXPECT_TRUE(window->StatusBar1->PanelToolTip(6).isEmpty());
}

TEST_F(TransportWindowTest, DisableTransportButtonsLeavesStop) {
    transport->ShowPlayerLayout();
    // Enabled by hand, so that finding Play disabled below is the work of the call under test.
    window->cmdPlay->setEnabled(true);
    transport->DisableTransportButtons();
    frmMain& w = *window;
    for (QPushButton* b : {w.cmdSkip, w.cmdSave, w.cmdComplete, w.cmdSkipBeg, w.cmdRewind,
                           w.cmdPlay, w.cmdForward, w.cmdSkipEnd, w.cmdToolbox, w.cmdNormalSpeed,
                           w.cmdNormalBalance, w.cmdSpeedHigher, w.cmdSpeedLower})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w.cmdStop->isEnabled());
}

TEST_F(TransportWindowTest, ClickOnTheCurrentLabelReachesItsHandler) {
    window->show();
    QTest::mouseClick(window->lblFilePositionHMS, Qt::LeftButton);
    EXPECT_EQ(labelClicks, 1);
}

// The hot keys act in the program's other windows through application-wide
// shortcuts, and in the main window through the buttons' own access keys.
TEST_F(TransportWindowTest, HotKeysFollowTheCaptionsAndTheButtons) {
    window->show();
    // A second top-level window of the same application. Keys sent to it cannot reach the main
    // window's buttons by their own access keys, so what arrives has come through the
    // application-wide shortcuts.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Skip is counted by its button's clicked signal, while Play is counted by the playAction
    // hook.
    QSignalSpy skips(window->cmdSkip, &QPushButton::clicked);

    // Captions without access keys: the keys do nothing.
    window->cmdPlay->setEnabled(true);
    // Both buttons are enabled, so the silence that follows is due to the captions alone.
    window->cmdSkip->setEnabled(true);
    QTest::keyClick(&other, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(&other, Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(plays, 0);
    EXPECT_EQ(skips.size(), 0);

    // The character after the ampersand becomes the key: P in "&Play", K in "S&kip".
    window->cmdPlay->setText(QStringLiteral("&Play"));
    window->cmdSkip->setText(QStringLiteral("S&kip"));
    QTest::keyClick(&other, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(&other, Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(skips.size(), 1);

    // Play while its button is disabled is refused.
    window->cmdPlay->setEnabled(false);
    QTest::keyClick(&other, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(plays, 1);

    // In the main window the button's own access key presses it once.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_K, Qt::AltModifier);
    // A button's access key presses it with a short animation and clicked follows later, so the
    // count is polled. It is 2 because one skip came from the other window.
    QTRY_COMPARE(skips.size(), 2);
    // Leaves time for a second press to arrive, should the application-wide shortcut answer the
    // same key as the button.
    QTest::qWait(200);
    EXPECT_EQ(skips.size(), 2);
}

} // namespace
} // namespace velmora::test
