// The main window and the settings dialog as a keyboard user meets them, the
// progress a refresh shows, and the times the job actions leave behind; the
// real windows on the offscreen platform in the program's composition.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/main_window_load.h"
#include "config/ui/frm_configuration.h"
#include "config/ui/pages/work_filters_page.h"
#include "keyboard_window_fixture.h"
#include "platform/media/movie_player.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

QString Names(const QList<QWidget*>& widgets) {
    QStringList names;
    for (const QWidget* w : widgets)
        names << (w ? w->objectName() : QStringLiteral("-"));
    return names.join(u' ');
}

using KeyboardAndProgressTest = KeyboardWindowTest;

// Up and Down choose a row as a click does (the dictation opens in the
// player), from the focus box and from the list itself; Enter presses Play;
// the focus is back in the focus box after each key.
TEST_F(KeyboardAndProgressTest, UpDownChooseAvailableRowsAndEnterPlays) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    MoviePlayer* player = services->player->Player();
    const struct {
        Qt::Key key;
        bool fromList;
        int row;
    } steps[] = {
        {Qt::Key_Down, false, 1}, {Qt::Key_Down, false, 2}, {Qt::Key_Down, true, 3},
        {Qt::Key_Down, false, 3}, {Qt::Key_Up, true, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        if (step.fromList) window->listViewInQueue->setFocus(Qt::TabFocusReason);
        Press(step.key);
        EXPECT_EQ(state().AvailableSelectedIndex, step.row);
        EXPECT_EQ(state().CurrentFileName, KeyboardDictation(step.row));
        EXPECT_EQ(player->MediaFile(), state().ActiveSourceFolder + KeyboardDictation(step.row));
        EXPECT_EQ(window->listViewInQueue->currentItem(),
                  window->listViewInQueue->topLevelItem(step.row - 1));
        EXPECT_TRUE(window->txtFocus->hasFocus());
    }
    ASSERT_TRUE(window->cmdPlay->isEnabled());
    QSignalSpy play(window->cmdPlay, &QPushButton::clicked);
    Press(Qt::Key_Return);
    EXPECT_EQ(play.count(), 1);
    EXPECT_TRUE(state().JobStarted);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->txtFocus->hasFocus());
}

// Tab reaches the view's buttons, its list and its combo, never the hidden
// focus box, and a focused button looks different; an action pressed from
// the keyboard gives the focus back to the focus box.
TEST_F(KeyboardAndProgressTest, TabReachesTheControlsShowsTheFocusAndActionsReturnIt) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    const QImage resting = window->cmdResetAvailableWorkSort->grab().toImage();
    QList<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        Press(Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        if (!reached.contains(at)) reached << at;
        EXPECT_NE(at, window->txtFocus);
        EXPECT_TRUE(at && at->isVisible()) << (at ? at->objectName().toStdString() : "none");
    }
    for (QWidget* expected : std::initializer_list<QWidget*>{
             window->cmdUpdateFileList, window->cmdResetAvailableWorkSort, window->listViewInQueue,
             window->comboFilterChoice})
        EXPECT_TRUE(reached.contains(expected))
            << expected->objectName().toStdString() << " " << Names(reached).toStdString();

    window->cmdResetAvailableWorkSort->setFocus(Qt::TabFocusReason);
    EXPECT_NE(window->cmdResetAvailableWorkSort->grab().toImage(), resting);
    Press(Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->txtFocus->hasFocus());
}

// In the settings dialog every Tab stop can be seen: the dialog's focus box
// is passed by (it takes the focus back only after an action), and the
// page's controls are reached.
TEST_F(KeyboardAndProgressTest, SettingsDialogTabStopsOnlyAtControlsThatCanBeSeen) {
    frmConfiguration& dialog = OpenSettingsDialog();
    ASSERT_TRUE(dialog.isVisible());
    Activate(&dialog);
    dialog.FocusBox();
    QList<QWidget*> reached;
    QWidget* before = nullptr;
    for (int i = 0; i < 60; ++i) {
        Press(Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        if (!reached.contains(at)) reached << at;
        if (at == dialog.txtFocus) {
            // Only as the return after leaving a name box, which stores the
            // name: an action, not a Tab stop.
            EXPECT_TRUE(before && before->objectName().endsWith(QLatin1String("XRef")))
                << Names(reached).toStdString();
        } else {
            EXPECT_TRUE(Uncovered(at)) << at->objectName().toStdString();
        }
        before = at;
    }
    // Back from the first control the focus box is not the place before it.
    dialog.tabConfiguration->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), dialog.txtFocus);
    EXPECT_GE(reached.size(), 10) << Names(reached).toStdString();
}

// While a refresh has its list hidden, its progress labels are seen; the
// shown list covers them again.
TEST_F(KeyboardAndProgressTest, RefreshesShowTheirProgressLabels) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    ChooseMenuCommand(window->mnuViewCompleted);
    ChooseMenuCommand(window->mnuViewQueue);
    const struct {
        const char* name;
        QPushButton* refresh;
        QTreeWidget* list;
        QLabel* first;
        QLabel* second;
    } cases[] = {
        {"Available", window->cmdUpdateFileList, window->listViewInQueue,
         window->lblAutoRefreshQueueList1, window->lblAutoRefreshQueueList2},
        {"Completed", window->cmdUpdateCompletedList, window->listViewCompleted,
         window->lblRefreshing1, window->lblRefreshing2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.list == window->listViewCompleted)
            ChooseMenuCommand(window->mnuViewCompleted);
        else
            ChooseMenuCommand(window->mnuViewQueue);
        QStringList seen;
        services->pause = [&](double) {
            if (!c.list->isVisible() && Uncovered(c.first) && Uncovered(c.second))
                seen << c.first->text();
        };
        c.refresh->click();
        EXPECT_FALSE(seen.isEmpty());
        EXPECT_TRUE(seen.contains(QStringLiteral("Refreshing list...")))
            << seen.join('|').toStdString();
        ASSERT_TRUE(c.list->isVisible());
        EXPECT_FALSE(Uncovered(c.first));
    }
}

// Complete and Skip set the Current label to zero through its Change, and
// Save's list rebuild writes zero into it too: each time the caption goes
// back to the product title and Remaining takes the Total label's text.
TEST_F(KeyboardAndProgressTest, JobActionsLeaveTheCaptionAndRemainingAsTheirStepsSay) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    const struct {
        const char* action;
        QPushButton* button;
    } cases[] = {
        {"Complete", window->cmdComplete},
        {"Skip", window->cmdSkip},
        {"Save", window->cmdSave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Press(Qt::Key_Down);
        ASSERT_FALSE(state().CurrentFileName.isEmpty());
        window->cmdPlay->click();
        ASSERT_TRUE(state().JobStarted);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->lblFilePositionHMS->text() != QLatin1String("00:00:00"); }));
        const QString caption = window->windowTitle();
        ASSERT_TRUE(caption.contains(u'/')) << caption.toStdString();
        emit c.button->clicked();
        EXPECT_FALSE(state().JobStarted);
        EXPECT_EQ(window->lblFilePositionHMS->text(), "00:00:00");
        EXPECT_EQ(window->windowTitle(), state().ProductTitle);
        EXPECT_EQ(window->lblFileRemainingHMS->text(), window->lblFileLengthHMS->text());
    }
}

// A work filter's source changed on the WORK FILTERS page, saved, and the
// dialog closed with its Close menu: the lists come from that source from
// then on, at Close and at the next Refresh List.
TEST_F(KeyboardAndProgressTest, CloseMenuTakesTheShownFiltersSource) {
    const QString second = drive.Path("Second/");
    QDir().mkpath(second);
    settings().InQueuePathPool1 = QDir::toNativeSeparators(second.chopped(1));
    WriteSineWav(second + KeyboardDictation(7), 8000, 2000);
    MakeOld(second + KeyboardDictation(7));
    frmConfiguration& dialog = OpenSettingsDialog();
    ASSERT_TRUE(dialog.isVisible());
    dialog.tabConfiguration->setCurrentIndex(1);
    WorkFiltersPage& page = *dialog.workFilters;
    page.comboFilterPoolPath->setCurrentIndex(1);
    emit page.comboFilterPoolPath->activated(1);
    page.comboFilterPoolPath_Click();
    dialog.mnuClose->trigger();
    EXPECT_EQ(state().ActiveSourceFolder, state().SourceFolder2);
    EXPECT_EQ(state().SourceFolder2, second);
    window->cmdUpdateFileList->click();
    ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 1);
    EXPECT_EQ(window->listViewInQueue->topLevelItem(0)->text(11), KeyboardDictation(7));
}

} // namespace
} // namespace velmora::test
