// The window's own events: close, exit, About, Documents, the pop-up marker,
// the intake lights.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include "main_window_fixture.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"
#include <QTest>

namespace velmora::test {
namespace {

using Form = frmMain::ExitRequestForm;

// Acts on a new main window in each test and looks for the effect outside the handler: in signals
// caught by a spy, in what the recording shell was asked to open, in the run state, or in the
// widgets themselves. Handlers are reached by the window's own events, by menu commands, by a
// running timer or by a direct call. Rows of a case table share one window, so state left by one
// row is where the next begins. The status bar test works on drawn pixel widths as well as on the
// twips it was given.
TEST_F(MainWindowTest, CloseIsRefusedAndBecomesTheExitRequest) {
    QSignalSpy spy(window.get(), &frmMain::ExitRequested);
    window->show();
    // QWidget::close() answers false when the close event was ignored, so the window stays open
    // until whoever receives the signal decides.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].value<Form>(), Form::WindowClose);

    // The menu takes the same route as the close button and differs only in the form the signal
    // carries; the spy still holds the first signal, so this one is at index 1.
    ChooseMenuCommand(window->mnuExit);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[1][0].value<Form>(), Form::Menu);
    EXPECT_TRUE(window->isVisible());
}

// The preview timer is started first, so finding it inactive afterwards shows that the command
// stopped it.
TEST_F(MainWindowTest, AboutEndsAPreviewAndAsksForTheBox) {
    QSignalSpy spy(window.get(), &frmMain::AboutBoxRequested);
    window->tmrPlaySnipet->start();
    ChooseMenuCommand(window->mnuAbout);
    EXPECT_FALSE(window->tmrPlaySnipet->isActive());
    EXPECT_EQ(spy.size(), 1);
}

// The folder has to reach the shell as one unsplit path, with its space, quotes and semicolon
// intact, and only after the queue's documents have been asked to move.
TEST_F(MainWindowTest, DocumentsMovesFtpDocumentsThenOpensTheFolderAsAPath) {
    // A folder name that would be dangerous inside a command line.
    state().DocumentFolder = drive.Path(QStringLiteral("Docs & \"x\"; rm -rf/"));
    // The flag is set before show() because changing a window flag hides a Qt widget. It gives the
    // command something to clear.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    QStringList order;
    // The slot runs inside the emission, in the same thread, so an empty openedPaths here proves
    // that the move request comes before the folder is opened.
    QObject::connect(window.get(), &frmMain::MoveFtpQueueDocumentsRequested, window.get(), [&] {
        order << QStringLiteral("move");
        EXPECT_TRUE(shell.openedPaths.isEmpty());
    });
    ChooseMenuCommand(window->mnuDocuments);
    // One entry means the request was emitted exactly once.
    EXPECT_EQ(order, QStringList{QStringLiteral("move")});
    ASSERT_EQ(shell.openedPaths.size(), 1);
    EXPECT_EQ(shell.openedPaths[0], state().DocumentFolder);
    EXPECT_TRUE(shell.started.isEmpty()); // no program started with a command line
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Clearing the on-top flag can hide the window, so it has to be showing again when the command
    // is done.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state().RetVal, 1);
}

// The timer's handler is called directly, so each row is one tick with no waiting. A marker brings
// the window back from either minimised or hidden, and is then deleted so that it counts once.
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
    // The row without a marker comes last: PopUpMarkerPresent is still true from the row before,
    // so reading false shows that a tick without a marker resets it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markerName ? c.markerName : "no marker");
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
            // Without a marker the tick must leave a minimised window alone.
            EXPECT_TRUE(window->isMinimized());
        }
    }
}

// The test doesn't start the timer, so it passes only if the window already has it running. The
// short interval replaces the normal one to keep the wait small.
TEST_F(MainWindowTest, MarkerTimerRunsItselfEveryFiveSeconds) {
    // Driven by the timer itself: a marker is noticed at the tick.
    window->tmrCheckIfHidden->setInterval(10);
    window->hide();
    const QString marker = programFolder + "/VelmoraPopUp.txt";
    WriteOldFile(marker);
    QElapsedTimer waited;
    waited.start();
    // Events have to be processed for the timer to fire. The loop ends as soon as the window
    // shows, and after 2000 ms at the latest, so a missed marker fails the checks below instead of
    // hanging.
    while (!window->isVisible() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Exists(marker));
}

// Controls are looked up by object name, so the name given for each enum value must match a child
// of the window with the expected widget type.
TEST_F(MainWindowTest, EachIntakeLightAndLabelReachesItsControl) {
    struct Case {
        LightColor color;
        QColor expected;
    };
    const Case cases[] = {{LightColor::Yellow, QColor(255, 255, 0)},
                          {LightColor::Green, QColor(0, 255, 0)},
                          {LightColor::Red, QColor(255, 0, 0)}};
    for (IntakeLight which : {IntakeLight::Ftp, IntakeLight::Ds2, IntakeLight::Import,
                              IntakeLight::Eu2, IntakeLight::Ew2, IntakeLight::UpdateFileList}) {
        const QString name = IntakeLightName(which);
        auto* light = window->findChild<QFrame*>(name);
        ASSERT_NE(light, nullptr) << name.toStdString();
        // The resting colour must be read before the first SetLight, because ButtonFace is
        // expected to bring back exactly this colour.
        const QColor face = light->palette().color(QPalette::Window);
        for (const Case& c : cases) {
            window->SetLight(which, c.color);
            EXPECT_EQ(light->palette().color(QPalette::Window), c.expected) << name.toStdString();
        }
        window->SetLight(which, LightColor::ButtonFace);
        EXPECT_EQ(light->palette().color(QPalette::Window), face) << name.toStdString();
    }
    for (IntakeLabel which : {IntakeLabel::FtpParsing, IntakeLabel::FtpWait,
                              IntakeLabel::AutoRefresh1, IntakeLabel::AutoRefresh2}) {
        const QString name = IntakeLabelName(which);
        auto* label = window->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name.toStdString();
        window->SetLabel(which, QStringLiteral("Canceling file processing..."));
        EXPECT_EQ(label->text(), QStringLiteral("Canceling file processing..."));
    }
}

// The status bar's panels keep the widths they are given; only a panel whose
// text is cut borrows what its neighbours' texts leave unused.
TEST_F(MainWindowTest, AStatusPanelWhoseTextIsCutBorrowsItsNeighboursUnusedRoom) {
    window->show();
    StatusPanelBar* bar = window->StatusBar1;
    // At 15 twips to the pixel the fourth panel, 900 twips, is 60 pixels wide, too narrow for a
    // long department name.
    const int twips[7] = {1300, 500, 1800, 900, 700, 2950, 990};
    struct Case {
        const char* dept;
        const char* work;
        bool borrows;
    };
    // The first row fits as it is, so no width may change; the second overfills the department
    // panel and the third the work type panel.
    for (const Case& c : {Case{"5", "6", false}, Case{"Information Technology", "Letter", true},
                          Case{"Sales", "Meeting Notes", true}}) {
        SCOPED_TRACE(c.dept);
        const QStringList texts = {"File: 0002",
                                   "Pri",
                                   "Ann Other",
                                   QString("Dept: ") + c.dept,
                                   QString("WT: ") + c.work,
                                   "Reference: R1",
                                   "01/15/24"};
        // Panels are numbered from 1 and the arrays from 0. Setting all the widths again frees
        // each row from what the last one borrowed.
        for (int p = 1; p <= 7; ++p) {
            bar->SetPanelWidthTwips(p, twips[p - 1]);
            bar->SetPanelText(p, texts[p - 1]);
        }
        int left = 0;
        bool moved = false;
        for (int p = 1; p <= 7; ++p) {
            QLabel* panel = bar->Panel(p);
            // The width in twips reads back as given even while the panel is drawn wider or
            // narrower, so borrowing doesn't alter the setting.
            EXPECT_EQ(bar->PanelWidthTwips(p), twips[p - 1]);
            // Each panel must begin where the one before ends: a panel that grows pushes the next
            // along, with no gap or overlap.
            EXPECT_EQ(panel->x(), left);
            left += panel->width();
            // One panel drawn at other than its own width is enough to count as borrowing.
            moved = moved || panel->width() != TwipsToPixels(twips[p - 1]);
            // Every text is whole.
            EXPECT_LE(panel->fontMetrics().horizontalAdvance(texts[p - 1]),
                      panel->contentsRect().width())
                << texts[p - 1].toStdString();
        }
        EXPECT_EQ(moved, c.borrows);
        // Borrowed room comes from within the row, so the seven panels together must still fit the
        // bar.
        EXPECT_LE(left, bar->width());
    }
    bar->Clear();
}

} // namespace
} // namespace velmora::test
