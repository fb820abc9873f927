/*
 * Checks how WorkListBusyState switches the main window's work list controls off and on as one
 * group. The tests call DisableWorkListControls and EnableWorkListControls on the fixture's
 * window, then read back the enabled state of the objects that Group returns. They pin the group's
 * size and order, the outcome of repeated calls, that enabling does not bring back a control's
 * earlier state, and that controls outside the group keep theirs. The last test covers a File menu
 * that is open when the group goes off.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include "shell/main_window_fixture.h"
#include "worklists/ui/work_list_busy_state.h"

namespace velmora::test {
namespace {

// The group mixes menu actions and widgets, and QObject has no enabled state of its own, so the
// action cast is tried first and anything else is read as a widget. The argument must be one of
// the two, as the second cast is not checked.
bool IsOn(const QObject* control) {
    if (auto* menu = qobject_cast<const QAction*>(control)) return menu->isEnabled();
    return qobject_cast<const QWidget*>(control)->isEnabled();
}

QString NameOf(const QObject* control) {
    return control->objectName();
}

class BusyStateTest : public MainWindowTest {
  protected:
    // The controls outside the group, which neither operation touches.
    QList<QWidget*> Outside() const {
        return {window->comboFilterChoiceCompleted,
                window->cmdUpdateCompletedList,
                window->cmdResetAvailableWorkSort,
                window->cmdResetCompletedWorkSort,
                window->cmdQueueRefreshHalt,
                window->cmdCompletedJobsRefreshHalt,
                window->cmdDeleteOldCompletedJobsHalt,
                window->cmdPlay,
                window->cmdStop};
    }
};

TEST_F(BusyStateTest, TheGroupIsTheFixedThirtyFourInTheirOrder) {
    const QList<QObject*> group = WorkListBusyState::Group(*window);
    // An assert, because the fixed indexes below would run past the end of a shorter list.
    ASSERT_EQ(group.size(), 34);
    QStringList names;
    for (const QObject* c : group) {
        ASSERT_NE(c, nullptr);
        names << NameOf(c);
    }
    EXPECT_EQ(names.first(), "mnuViewQueue");
    EXPECT_EQ(names.at(6), "mnuFile");
    EXPECT_EQ(names.at(12), "listViewInQueue");
    EXPECT_EQ(names.at(17), "comboFilterChoice");
    EXPECT_EQ(names.last(), "slPosition");
    // A set drops duplicates, so 34 distinct pointers show that no control is listed twice.
    EXPECT_EQ(QSet<QObject*>(group.begin(), group.end()).size(), 34);
}

TEST_F(BusyStateTest, DisableThenEnableTable) {
    // Each sequence of calls, and whether the group ends on.
    const struct {
        const char* calls;
        bool on;
    } cases[] = {
        {"D", false}, {"E", true},    {"DD", false}, {"DDE", true},
        {"DE", true}, {"EDD", false}, {"ED", false}, {"DEE", true},
    };
    for (const auto& c : cases) {
        // The busy object is new for each case but the window is not, so a case starts from the
        // states the one before it left.
        WorkListBusyState busy(*window);
        // Calls are not counted: "DDE" ends on after a single E, so only the last letter decides.
        for (const char* p = c.calls; *p; ++p)
            *p == 'D' ? busy.DisableWorkListControls() : busy.EnableWorkListControls();
        for (const QObject* control : WorkListBusyState::Group(*window))
            EXPECT_EQ(IsOn(control), c.on) << c.calls << " " << NameOf(control).toStdString();
    }
}

TEST_F(BusyStateTest, EnableOnAFreshWindowTurnsOnTheInitiallyDisabledControls) {
    // The window starts the speed, balance and Toolbox buttons off; the
    // load step turns the report and transfer buttons off as well.
    const QList<QWidget*> designOff = {window->cmdNormalSpeed, window->cmdSpeedHigher,
                                       window->cmdSpeedLower, window->cmdNormalBalance,
                                       window->cmdToolbox};
    for (const QWidget* c : designOff)
        ASSERT_FALSE(c->isEnabled()) << NameOf(c).toStdString();
    const QList<QWidget*> loadOff = {window->cmdPrintAvailableCompletedList[0],
                                     window->cmdPrintAvailableCompletedList[1],
                                     window->cmdUploadTo[0],
                                     window->cmdUploadTo[1],
                                     window->comboUploadTo,
                                     window->cmdUpdateFileList};
    // Switched off by hand, so the test needs no real load step.
    for (QWidget* c : loadOff)
        c->setEnabled(false);
    // No disable comes first, so this shows that enabling turns on the whole group and does not
    // restore remembered states.
    WorkListBusyState(*window).EnableWorkListControls();
    for (const QList<QWidget*>& off : {designOff, loadOff})
        for (const QWidget* c : off)
            EXPECT_TRUE(c->isEnabled()) << NameOf(c).toStdString();
    for (const QObject* control : WorkListBusyState::Group(*window))
        EXPECT_TRUE(IsOn(control)) << NameOf(control).toStdString();
}

TEST_F(BusyStateTest, TheCompletedComboRefreshAndOthersOutsideAreUntouched) {
    // Both starts are needed: a stray disable shows only on controls that were on, a stray enable
    // only on those that were off.
    for (bool start : {true, false}) {
        for (QWidget* c : Outside())
            c->setEnabled(start);
        WorkListBusyState busy(*window);
        busy.DisableWorkListControls();
        for (const QWidget* c : Outside())
            EXPECT_EQ(c->isEnabled(), start) << NameOf(c).toStdString();
        busy.EnableWorkListControls();
        for (const QWidget* c : Outside())
            EXPECT_EQ(c->isEnabled(), start) << NameOf(c).toStdString();
    }
}

// The File menu open when the group goes off stays open with its items
// off, so the keys typed for it stay with it; the entry takes the group's
// state when the menu closes, its items on again.
TEST_F(BusyStateTest, AnOpenMenuStaysOpenWithItsItemsOff) {
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QMenu* file = window->mnuFileMenu;
    // Separators are skipped, as they offer no choice to switch. A menu without other items would
    // pass for either state.
    const auto itemsOn = [file](bool on) {
        for (const QAction* item : file->actions())
            if (!item->isSeparator() && item->isEnabled() != on) return false;
        return true;
    };
    WorkListBusyState busy(*window);
    // Each round ends with the entry and its items on, so the second starts where the first did.
    for (const bool closedBusy : {false, true}) {
        SCOPED_TRACE(closedBusy ? "closed while off" : "closed after");
        window->menuBar()->setActiveAction(window->mnuFile);
        ASSERT_TRUE(file->isVisible());
        busy.DisableWorkListControls();
        EXPECT_TRUE(file->isVisible());
        // The entry belongs to the group but stays on while its menu is open; the items carry the
        // off state instead, and mnuViewQueue goes off at once.
        EXPECT_TRUE(window->mnuFile->isEnabled());
        EXPECT_TRUE(itemsOn(false));
        EXPECT_FALSE(window->mnuViewQueue->isEnabled());
        if (closedBusy) {
            // Closing while the group is off moves the off state from the items to the entry.
            file->hide();
            EXPECT_FALSE(window->mnuFile->isEnabled());
            EXPECT_TRUE(itemsOn(true));
            busy.EnableWorkListControls();
        } else {
            // With the menu still open the items must come back on at once, without waiting for it
            // to close.
            busy.EnableWorkListControls();
            EXPECT_TRUE(itemsOn(true));
            file->hide();
        }
        EXPECT_TRUE(window->mnuFile->isEnabled());
        EXPECT_TRUE(itemsOn(true));
    }
}

} // namespace
} // namespace velmora::test
