// What the main window shows after the program's own steps: the time labels
// and caption after each writer of the Current label, the transport row
// after a finished job, and the client area filling the window in each of
// its layouts. The real window on the offscreen platform.
#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "support/menu_command.h"

namespace velmora::test {
namespace {

class MainWindowDisplayTest : public LoadedJobWindowTest {
  protected:
    void SetUp() override {
        LoadedJobWindowTest::SetUp();
        if (HasFatalFailure()) return;
        services->player->OpenPlayerEngine();
    }
};

// Whatever writes "00:00:00" into the Current label runs its Change: the
// caption goes back to the program's name and Remaining takes the Total
// label's text, never the times of the dictation that was open before.
TEST_F(MainWindowDisplayTest, CurrentLabelWritersReturnTheCaptionAndRemaining) {
    const struct {
        const char* name;
        std::function<void()> write;
    } writers[] = {
        {"Refresh List", [&] { window->cmdUpdateFileList->click(); }},
        {"Completed view", [&] { ChooseMenuCommand(window->mnuViewCompleted); }},
        {"Available view", [&] { ChooseMenuCommand(window->mnuViewQueue); }},
        {"Download view", [&] { ChooseMenuCommand(window->mnuViewFtp); }},
    };
    // The Current label may already read "00:00:00": the same caption
    // written again still runs the Change.
    for (const QString current : {QStringLiteral("00:00:04"), QStringLiteral("00:00:00")}) {
        for (const auto& writer : writers) {
            SCOPED_TRACE(std::string(writer.name) + " over " + current.toStdString());
            // What a played dictation left behind, written past the Change.
            window->lblFileLengthHMS->setText(QStringLiteral("00:00:20"));
            window->lblFilePositionHMS->QLabel::setText(current);
            window->lblFileRemainingHMS->setText(QStringLiteral("00:00:15"));
            window->setWindowTitle(QStringLiteral("00:00:04/00:00:20"));
            writer.write();
            EXPECT_EQ(window->lblFilePositionHMS->text(), QStringLiteral("00:00:00"));
            EXPECT_EQ(window->lblFileRemainingHMS->text(), window->lblFileLengthHMS->text());
            EXPECT_EQ(window->windowTitle(), state().ProductTitle);
        }
    }
}

// The preview Stop and the transport Stop share one place: after a finished
// job and a Refresh List one of them is always there, so the row has no gap.
TEST_F(MainWindowDisplayTest, TransportRowKeepsAStopAfterAJobAndARefresh) {
    StartJob();
    if (HasFatalFailure()) return;
    emit window->cmdComplete->clicked();
    ASSERT_FALSE(state().JobStarted);
    const auto stopShown = [&] {
        return window->cmdStop->isVisibleTo(window.get()) ||
               window->cmdImportCompleteSnipetStop->isVisibleTo(window.get());
    };
    EXPECT_TRUE(stopShown());
    window->cmdUpdateFileList->click();
    EXPECT_TRUE(stopShown());
    for (QPushButton* transport : {window->cmdSkipBeg, window->cmdRewind, window->cmdPlay,
                                   window->cmdForward, window->cmdSkipEnd})
        EXPECT_TRUE(transport->isVisibleTo(window.get())) << transport->objectName().toStdString();
}

// The views and the player fill the client area, with no band below them:
// at start, in the mini-player while a job plays, and back in the full
// window after it. The window manager's frame lies outside the client area
// and does not enter the sum.
TEST_F(MainWindowDisplayTest, ClientAreaFitsItsContentInEachLayout) {
    QWidget* client = window->centralWidget();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto expectFilled = [&](const char* when, QWidget* content) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        EXPECT_TRUE(content->isVisibleTo(window.get()));
        EXPECT_EQ(content->mapTo(client, QPoint(0, content->height())).y(), client->height());
        const int menu = window->menuBar()->isHidden() ? 0 : window->menuBar()->sizeHint().height();
        EXPECT_EQ(window->height(), menu + client->height());
    };
    expectFilled("at start", window->frameMainPlayer);
    EXPECT_FALSE(window->menuBar()->isHidden());
    StartJob();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(window->menuBar()->isHidden());
    expectFilled("mini-player", window->framePlayer);
    emit window->cmdSave->clicked();
    ASSERT_FALSE(state().JobStarted);
    EXPECT_FALSE(window->menuBar()->isHidden());
    expectFilled("after the job", window->frameMainPlayer);
    EXPECT_EQ(window->HeightTwips(), state().MainWindowHeight);
}

// The views fill the client area to the right edge, before the window is
// first shown (when the window manager's frame is not yet known) and after:
// no black band down the right side.
TEST_F(MainWindowDisplayTest, ViewsReachTheRightEdge) {
    QWidget* client = window->centralWidget();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "before show");
        if (shown) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        window->SetWidthTwips(9330);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->WidthTwips(), 9330);
        QWidget* views = window->frameMainPlayer;
        // The views stand at the client's left edge; the client area has no
        // side borders of its own.
        EXPECT_EQ(views->x(), 0);
        EXPECT_EQ(views->width(), window->width());
        if (!shown) continue;
        EXPECT_EQ(client->width(), window->width());
        const QImage drawn = window->grab().toImage();
        const QPoint edge(drawn.width() - 1, client->mapTo(window.get(), QPoint(0, 0)).y() +
                                                 window->frameFiles->height() / 2);
        EXPECT_NE(drawn.pixelColor(edge), QColor(Qt::black));
    }
}

} // namespace
} // namespace velmora::test
