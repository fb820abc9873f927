// What the user types and clicks while a refresh has the list hidden and the
// menus off, through the display under a window manager: nothing is lost
// without a word, and nothing lands where it does not belong.
#include <QLineEdit>
#include <QPushButton>

#include "seat_fixture.h"
#include "support/display_input.h"

namespace velmora::test {
namespace {

const QString kKeysNotTaken =
    QStringLiteral("The keys typed while the list was being refreshed were not taken.");

// Keys typed at the hidden focus box while Refresh List runs, which nothing
// takes then (the list is hidden, Play is off): the first is told on the
// status bar, once a refresh (the next ones are not told again), none is
// written into the box, and none opens a dictation once the list is back.
// The next refresh tells again. At rest the box keeps no letter either.
TEST_F(SeatTest, KeysNothingTakesInARefreshAreToldOnceAndWrittenNowhere) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const struct {
            const char* name;
            std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        } rows[] = {
            {"Down, Enter", {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}},
            {"Alt+P, Alt+C", {{Qt::Key_P, Qt::AltModifier}, {Qt::Key_C, Qt::AltModifier}}},
            {"letters, Escape",
             {{Qt::Key_X, Qt::NoModifier}, {Qt::Key_7, Qt::NoModifier}, {Qt::Key_Escape, {}}}},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            w.SetStatusPanelText(1, QString());
            bool typed = false;
            QWidget* keysAt = nullptr;
            QString toldFirst, toldAfter;
            DuringRefresh(
                s, [&] { input.Click(w.cmdUpdateFileList); },
                [&] {
                    if (typed || !AllWorkMenus(w, false) || !w.listViewInQueue->isHidden())
                        return typed;
                    typed = true;
                    keysAt = QApplication::focusWidget();
                    input.Type(r.keys[0].first, r.keys[0].second);
                    toldFirst = w.StatusPanelText(1);
                    // Told once: the panel emptied stays so for the rest.
                    w.SetStatusPanelText(1, QString());
                    for (size_t i = 1; i < r.keys.size(); ++i)
                        input.Type(r.keys[i].first, r.keys[i].second);
                    toldAfter = w.StatusPanelText(1);
                    return true;
                });
            ASSERT_TRUE(typed);
            EXPECT_EQ(keysAt, static_cast<QWidget*>(w.txtFocus));
            EXPECT_EQ(toldFirst, kKeysNotTaken);
            EXPECT_TRUE(toldAfter.isEmpty()) << toldAfter.toStdString();
            EXPECT_TRUE(w.txtFocus->text().isEmpty()) << w.txtFocus->text().toStdString();
            EXPECT_FALSE(s.JobStarted) << "a dictation was opened";
            EXPECT_TRUE(AllWorkMenus(w, true));
        }
        // At rest the box keeps no letter either, and nothing is told.
        w.SetStatusPanelText(1, QString());
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.txtFocus));
        input.Type(Qt::Key_P, Qt::AltModifier);
        input.Type(Qt::Key_X);
        EXPECT_TRUE(w.txtFocus->text().isEmpty()) << w.txtFocus->text().toStdString();
        EXPECT_TRUE(w.StatusPanelText(1).isEmpty());
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
}

// A click on an entry of the bar while a refresh has it off is told on the
// status bar as a command or menu that was off; nothing of the bar stays
// lit or open once the pointer moves on, and the view shown stays.
TEST_F(SeatTest, AClickOnAnEntryTheRefreshHasOffIsToldAndLightsNothing) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const struct {
            const char* name;
            QAction* entry;
            QString told;
        } rows[] = {
            {"Completed", w.mnuViewCompleted,
             QStringLiteral("\"Completed\" was not run: its menu was off when it was chosen.")},
            {"File", w.mnuFile,
             QStringLiteral("\"File\" was not opened: it was off when it was chosen.")},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            w.SetStatusPanelText(1, QString());
            bool clicked = false, lit = true;
            QMenuBar* bar = w.menuBar();
            DuringRefresh(
                s, [&] { input.Click(w.cmdUpdateFileList); },
                [&] {
                    if (clicked || !AllWorkMenus(w, false)) return clicked;
                    clicked = true;
                    input.Click(bar, bar->actionGeometry(r.entry).center());
                    // The pointer moved on, nothing of the bar stays lit or
                    // open.
                    input.MoveTo(w.frameFiles, w.frameFiles->rect().center());
                    lit = bar->activeAction() != nullptr || QApplication::activePopupWidget();
                    return true;
                });
            ASSERT_TRUE(clicked);
            EXPECT_FALSE(lit) << "the grey entry was lit";
            EXPECT_EQ(w.StatusPanelText(1), r.told);
            EXPECT_FALSE(bar->activeAction());
            EXPECT_FALSE(w.frameInQueue->isHidden());
            EXPECT_TRUE(w.frameCompleted->isHidden());
            EXPECT_FALSE(s.JobStarted);
        }
        ExitByKeys(input, w);
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
} // namespace velmora::test
