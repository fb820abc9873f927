// The menu bar's keys while its entries are off, typed one by one as a user
// types them under a window manager: during a refresh that turns them off,
// and under the exit question.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "seat_fixture.h"
#include "support/display_input.h"

namespace velmora::test {
namespace {

const QString kAvailableRefused =
    QStringLiteral("\"Available\" was not run: its menu was off when it was chosen.");
const QString kExitRefused =
    QStringLiteral("\"Exit Velmora\" was not run: its menu was off when it was chosen.");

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
        const auto note = [&] {
            if (views.isEmpty() || views.last() != s.CurrentListView) views << s.CurrentListView;
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &w, note);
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
                // The refresh may end before the watch's next turn.
                note();
                EXPECT_EQ(views.last(), QStringLiteral("Queue"));
            } else {
                EXPECT_FALSE(BarHasKeys(w));
                note();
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

// A command of the bar chosen through the display: F10, Right until it is
// lit, Enter.
void ChooseFromBarTyped(DisplayInput& input, frmMain& w, QAction* entry) {
    QMenuBar* bar = w.menuBar();
    input.Type(Qt::Key_F10);
    for (int i = 0; i < bar->actions().size() && bar->activeAction() != entry; ++i)
        input.Type(Qt::Key_Right);
    ASSERT_EQ(bar->activeAction(), entry);
    input.Type(Qt::Key_Return);
}

// The keys for File > Exit typed through the display while a refresh has
// the bar's entries off, with the keys at the hidden focus box: a lone Alt
// or Alt+F, then Up and Enter. Typed in the refresh, Up opens the File menu
// the bar holds at its last item and Enter is told as not run; typed after
// it, they reach the bar the refresh gave back (lit at File, or its menu
// open), and the exit question shows. Either way no dictation is opened or
// played.
TEST_F(SeatTest, KeysTypedForTheBarInARefreshNeverReachTheList) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            // Up and Enter typed once the refresh has ended.
            bool after;
        } rows[] = {
            {"Alt, Up, Enter", Qt::Key_Alt, Qt::NoModifier, false},
            {"Alt+F, Up, Enter", Qt::Key_F, Qt::AltModifier, false},
            {"Alt; Up, Enter after", Qt::Key_Alt, Qt::NoModifier, true},
            {"Alt+F; Up, Enter after", Qt::Key_F, Qt::AltModifier, true},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            w.SetStatusPanelText(1, QString());
            bool typing = false, typed = false;
            QWidget* keysAt = nullptr;
            DuringRefresh(
                s, [&] { ChooseFromBarTyped(input, w, w.mnuViewQueue); },
                [&] {
                    if (typing || typed || !AllWorkMenus(w, false)) return typed;
                    typing = true;
                    keysAt = QApplication::focusWidget();
                    input.Type(r.key, r.modifiers);
                    if (!r.after) {
                        input.Type(Qt::Key_Up);
                        input.Type(Qt::Key_Return);
                    }
                    typed = true;
                    return true;
                });
            ASSERT_TRUE(typed);
            EXPECT_EQ(keysAt, static_cast<QWidget*>(w.txtFocus));
            if (r.after) {
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return w.menuBar()->activeAction() == w.mnuFile; }, 30000))
                    << "the bar did not take the keys typed for it";
                input.Type(Qt::Key_Up);
                input.Type(Qt::Key_Return);
                EXPECT_TRUE(w.frameExit->isVisible()) << "Up, Enter did not choose File > Exit";
                EXPECT_TRUE(w.StatusPanelText(1).isEmpty());
                // The first Escape answers No.
                input.Type(Qt::Key_Escape);
                EXPECT_FALSE(w.frameExit->isVisible());
            } else {
                EXPECT_EQ(w.StatusPanelText(1), kExitRefused);
                EXPECT_FALSE(BarHasKeys(w));
            }
            EXPECT_FALSE(s.JobStarted) << "a dictation was opened";
            EXPECT_TRUE(AllWorkMenus(w, true));
        }
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
}

// A lone Alt counts where it is let go, whenever it was pressed: let go
// once a refresh has ended it lights the bar as at rest, so that Up and
// Enter typed for File > Exit choose it (the exit question, answered No by
// Escape); let go while the refresh has the entries off, Up and Enter then
// are taken for the grey bar and told as not run. Pressed before the
// refresh (started by code, as the announcement's Yes starts one) or in
// it, held through the window's own changes: no dictation is opened.
TEST_F(SeatTest, ALoneAltHeldAcrossARefreshsEdgeCountsWhereItIsLetGo) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const DisplayInput::Keysym alt = DisplayInput::KeysymOf(Qt::Key_Alt);
        enum class When { Before, In, After, None };
        const struct {
            const char* name;
            // When the Alt is pressed and let go, against a refresh.
            When pressed;
            When letGo;
        } rows[] = {
            {"pressed in, let go after", When::In, When::After},
            {"pressed before, let go in", When::Before, When::In},
            {"pressed before, let go after", When::Before, When::After},
            {"pressed in, let go in", When::In, When::In},
            {"at rest", When::None, When::None},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            w.SetStatusPanelText(1, QString());
            // Up and Enter typed for File > Exit, the bar lit or held.
            const auto typeForExit = [&] {
                input.Type(Qt::Key_Up);
                input.Type(Qt::Key_Return);
            };
            if (r.pressed == When::None) {
                input.Press(alt);
                input.Release(alt);
            } else {
                bool typed = false;
                DuringRefresh(
                    s,
                    [&] {
                        if (r.pressed == When::Before) input.Press(alt);
                        // The refresh's own pauses let the keys in.
                        w.cmdUpdateFileList->click();
                    },
                    [&] {
                        if (typed || !AllWorkMenus(w, false)) return typed;
                        typed = true;
                        if (r.pressed == When::In) input.Press(alt);
                        if (r.letGo == When::In) {
                            input.Release(alt);
                            EXPECT_FALSE(BarHasKeys(w)) << "the grey bar took the keys";
                            typeForExit();
                        }
                        return true;
                    });
                ASSERT_TRUE(typed);
                ASSERT_TRUE(AllWorkMenus(w, true));
                if (r.letGo == When::After) input.Release(alt);
            }
            if (r.letGo == When::In) {
                EXPECT_EQ(w.StatusPanelText(1), kExitRefused);
                EXPECT_FALSE(w.frameExit->isVisible());
            } else {
                EXPECT_EQ(w.menuBar()->activeAction(), w.mnuFile) << "the bar is not lit";
                typeForExit();
                EXPECT_TRUE(w.frameExit->isVisible()) << "Up, Enter did not choose File > Exit";
                input.Type(Qt::Key_Escape);
                EXPECT_FALSE(w.frameExit->isVisible());
            }
            EXPECT_FALSE(s.JobStarted) << "a dictation was opened";
            EXPECT_FALSE(BarHasKeys(w));
        }
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
}

// Watches a control of the window being shown again.
class OnShown : public QObject {
  public:
    OnShown(QWidget* watched, std::function<void()> shown)
        : watched_(watched), shown_(std::move(shown)) {
        watched_->installEventFilter(this);
    }
    ~OnShown() override { watched_->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_ && event->type() == QEvent::ShowToParent) shown_();
        return false;
    }

  private:
    QWidget* watched_;
    std::function<void()> shown_;
};

// Alt+F, Up, Enter typed in the last moment of a refresh (as its view
// controls come back, the menus still off) reach the program only after
// the refresh has gone on: they are taken as typed while the menus were
// off, told, and Exit is not run, as keys typed earlier in the refresh are.
TEST_F(SeatTest, KeysTypedForTheBarInARefreshsLastMomentAreToldNotRun) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const struct {
            const char* name;
            std::function<void()> start;
        } rows[] = {
            {"Refresh List", [&] { input.Click(w.cmdUpdateFileList); }},
            {"the Available menu", [&] { ChooseFromBarTyped(input, w, w.mnuViewQueue); }},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            w.SetStatusPanelText(1, QString());
            bool typed = false;
            const OnShown lastMoment(w.cmdUpdateFileList, [&] {
                if (typed || !s.ListRefreshInProgress || !AllWorkMenus(w, false)) return;
                typed = true;
                // Handed to the display; the program reads them when it
                // next takes input.
                input.TypeAhead(Qt::Key_F, Qt::AltModifier);
                input.TypeAhead(Qt::Key_Up);
                input.TypeAhead(Qt::Key_Return);
            });
            DuringRefresh(s, r.start, [] { return true; });
            ASSERT_TRUE(typed);
            input.Settle();
            EXPECT_EQ(w.StatusPanelText(1), kExitRefused);
            if (w.frameExit->isVisible()) {
                ADD_FAILURE() << "Exit was run";
                input.Type(Qt::Key_Escape);
            }
            EXPECT_FALSE(BarHasKeys(w));
            EXPECT_FALSE(s.JobStarted) << "a dictation was opened";
            EXPECT_TRUE(AllWorkMenus(w, true));
        }
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
} // namespace velmora::test
