// The pointer over the two views while their lists are rebuilt, in the
// running program's composition: the hourglass over a view whose list is
// hidden, the arrow over each progress panel and its Cancel button.
#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

#include "load_exit_fixture.h"
#include "support/menu_command.h"

namespace velmora::test {
namespace {

// The pointer Qt shows over a widget: the application's override, else the
// widget's own or that of the nearest parent that has one.
Qt::CursorShape PointerOver(const QWidget* widget) {
    if (const QCursor* override = QGuiApplication::overrideCursor()) return override->shape();
    return widget->cursor().shape();
}

class ListPointerTest : public LoadedJobWindowTest {
  protected:
    void SetUp() override {
        LoadedJobWindowTest::SetUp();
        if (HasFatalFailure()) return;
        window->SetWorkMenusEnabled(true); // as the first refresh leaves them
    }
};

TEST_F(ListPointerTest, HourglassOverTheViewArrowOverItsProgressPanelWhileTheListIsRebuilt) {
    frmMain& w = *window;
    const struct {
        const char* name;
        std::function<void()> start;
        QTreeWidget* list;
        // A control of the view that the hidden list uncovers.
        QWidget* view;
        QList<QWidget*> panel;
    } rows[] = {
        {"Refresh List",
         [&] { w.cmdUpdateFileList->click(); },
         w.listViewInQueue,
         w.lblAutoRefreshQueueList1,
         {w.frameQueueRefreshProgress, w.cmdQueueRefreshHalt}},
        {"Available menu",
         [&] { ChooseMenuCommand(w.mnuViewQueue); },
         w.listViewInQueue,
         w.lblAutoRefreshQueueList1,
         {w.frameQueueRefreshProgress, w.cmdQueueRefreshHalt}},
        {"Completed Refresh List",
         [&] { w.cmdUpdateCompletedList->click(); },
         w.listViewCompleted,
         w.lblRefreshing1,
         {w.frameCompletedJobsHalt, w.cmdCompletedJobsRefreshHalt}},
        {"Completed menu",
         [&] { ChooseMenuCommand(w.mnuViewCompleted); },
         w.listViewCompleted,
         w.lblRefreshing1,
         {w.frameCompletedJobsHalt, w.cmdCompletedJobsRefreshHalt}},
        {"Save",
         [&] { w.cmdSave->click(); },
         w.listViewInQueue,
         w.lblAutoRefreshQueueList1,
         {w.frameQueueRefreshProgress, w.cmdQueueRefreshHalt}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (QString(r.name) == "Save") {
            ChooseMenuCommand(w.mnuViewQueue);
            StartJob();
            if (HasFatalFailure()) return;
        }
        int looks = 0;
        services->pause = [&](double) {
            if (!r.list->isHidden()) return;
            ++looks;
            EXPECT_EQ(PointerOver(r.view), Qt::WaitCursor);
            for (const QWidget* part : r.panel)
                EXPECT_EQ(PointerOver(part), Qt::ArrowCursor) << part->objectName().toStdString();
        };
        r.start();
        services->pause = [](double) {};
        EXPECT_GT(looks, 0);
        EXPECT_EQ(PointerOver(r.view), Qt::ArrowCursor);
        EXPECT_FALSE(state().ListRefreshInProgress);
    }
}

// The view's own rule, whoever hides the list.
TEST_F(ListPointerTest, AViewShowsTheHourglassOnlyWhileItsListIsHidden) {
    for (QTreeWidget* list : {window->listViewInQueue, window->listViewCompleted}) {
        SCOPED_TRACE(list->objectName().toStdString());
        QWidget* view = list->parentWidget();
        list->hide();
        EXPECT_EQ(PointerOver(view), Qt::WaitCursor);
        list->show();
        EXPECT_EQ(PointerOver(view), Qt::ArrowCursor);
    }
}

} // namespace
} // namespace velmora::test
