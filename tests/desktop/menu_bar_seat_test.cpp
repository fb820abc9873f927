// The menu bar's keys while its entries are off, typed one by one as a user
// types them under a window manager: during a refresh that turns them off,
// and under the exit question.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "seat_fixture.h"

namespace velmora::test {
namespace {

const QString kAvailableRefused =
    QStringLiteral("\"Available\" was not run: its menu was off when it was chosen.");

// Whether the bar has the keys: an entry lit, or the keys with the bar.
bool BarHasKeys(frmMain& w) {
    return w.menuBar()->activeAction() || QApplication::focusWidget() == w.menuBar();
}

// Completed chosen by its keys; while its refresh has the entries off, the
// keys for Available are typed. Chosen by Enter then, Available is not run
// and the user is told on panel 1; typed without Enter, the bar is lit at
// Available once the refresh ends, and Enter runs it. A bar lit by F10 in
// the Available menu's first pause leaves its keyboard mode when the
// entries go off, and is lit again at its entry after the refresh. Nothing
// typed for the bar reaches the window behind it, and after each refresh
// the first F10 lights the bar.
TEST_F(SeatTest, KeysTypedForTheBarWhileItsEntriesAreOffAreToldOrTakenAfter) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        QStringList views;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &w, [&] {
            if (views.isEmpty() || views.last() != s.CurrentListView) views << s.CurrentListView;
        });
        watch.start(5);
        const struct {
            const char* name;
            QAction* first;
            // Typed once the entries are off.
            std::vector<Qt::Key> keys;
            // Panel 1 afterwards; empty: Available runs after the refresh.
            QString told;
        } rows[] = {
            {"F10 Right Enter",
             w.mnuViewCompleted,
             {Qt::Key_F10, Qt::Key_Right, Qt::Key_Return},
             kAvailableRefused},
            {"F10 Right, Enter after", w.mnuViewCompleted, {Qt::Key_F10, Qt::Key_Right}, QString()},
            {"F10 in the first pause, Right, Enter after",
             w.mnuViewQueue,
             {Qt::Key_Right},
             QString()},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            w.SetStatusPanelText(1, QString());
            views = QStringList{s.CurrentListView};
            bool typed = false, litInPause = false, leftWhenOff = true, keysBehind = false;
            DuringRefresh(
                s, [&] { ChooseFromBar(w, r.first); },
                [&] {
                    if (r.first == w.mnuViewQueue && !litInPause) {
                        if (!w.mnuFile->isEnabled() || !w.listViewInQueue->isHidden()) return false;
                        Type(w, Qt::Key_F10);
                        litInPause = w.menuBar()->activeAction() == w.mnuFile;
                        return false;
                    }
                    if (AllWorkMenus(w, true) || typed) return typed;
                    leftWhenOff = !BarHasKeys(w);
                    for (const Qt::Key key : r.keys)
                        Type(w, key);
                    keysBehind = s.JobStarted || s.ListRefreshInProgress == false;
                    typed = true;
                    return true;
                });
            EXPECT_TRUE(typed);
            EXPECT_FALSE(keysBehind);
            if (r.first == w.mnuViewQueue) {
                EXPECT_TRUE(litInPause);
                EXPECT_TRUE(leftWhenOff) << "the bar kept its keys with its entries off";
            }
            EXPECT_EQ(w.StatusPanelText(1), r.told);
            if (r.told.isEmpty()) {
                // Lit where the arrows left it: Enter runs Available.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return w.menuBar()->activeAction() == w.mnuViewQueue; }, 30000));
                DuringRefresh(
                    s, [&] { Type(w, Qt::Key_Return); }, [] { return true; });
                EXPECT_EQ(views.last(), QStringLiteral("Queue"));
            } else {
                EXPECT_FALSE(BarHasKeys(w));
                EXPECT_EQ(views.last(), QStringLiteral("Complete"));
            }
            EXPECT_FALSE(s.JobStarted);
            // The first F10 lights the bar; Escape leaves it.
            ASSERT_TRUE(AllWorkMenus(w, true));
            Type(w, Qt::Key_F10);
            EXPECT_EQ(w.menuBar()->activeAction(), w.mnuFile);
            Type(w, Qt::Key_Escape);
            EXPECT_FALSE(BarHasKeys(w));
        }
        watch.stop();
        ChooseFromFileMenu(w, w.mnuExit);
        ASSERT_TRUE(w.frameExit->isVisible());
        Type(w, Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
}

// The exit question keeps its keys: F10 and a lone Alt leave them with Yes
// (the bar lights nothing), the arrows and Enter typed for the bar choose
// nothing behind the question and are told, and the first Escape answers
// No. Yes by its key then ends the program.
TEST_F(SeatTest, TheExitQuestionKeepsF10AndEscape) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        for (const Qt::Key opener : {Qt::Key_F10, Qt::Key_Alt}) {
            SCOPED_TRACE(opener == Qt::Key_F10 ? "F10" : "Alt");
            w.SetStatusPanelText(1, QString());
            ChooseFromFileMenu(w, w.mnuExit);
            ASSERT_TRUE(w.frameExit->isVisible());
            ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.cmdExitYes));
            Type(w, opener);
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.cmdExitYes));
            EXPECT_FALSE(BarHasKeys(w));
            Type(w, Qt::Key_Right);
            Type(w, Qt::Key_Return);
            ASSERT_TRUE(w.frameExit->isVisible()) << "Enter answered the question";
            EXPECT_EQ(w.StatusPanelText(1), kAvailableRefused);
            EXPECT_FALSE(s.ListRefreshInProgress);
            Type(w, opener);
            Type(w, Qt::Key_Escape);
            EXPECT_FALSE(w.frameExit->isVisible()) << "the first Escape did not answer No";
            EXPECT_TRUE(AllWorkMenus(w, true));
            EXPECT_FALSE(s.JobStarted);
        }
        ChooseFromFileMenu(w, w.mnuExit);
        ASSERT_TRUE(w.frameExit->isVisible());
        Type(w, Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
} // namespace velmora::test
