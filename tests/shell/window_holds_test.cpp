// The window's counted holds: steps nested in one another and the exit
// question over them give the work menus and the focus back once, when the
// last of them ends; the refresh flag likewise. The real window, shown and
// active on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <utility>
#include <vector>

#include "main_window_fixture.h"

namespace velmora::test {
namespace {

class WindowHoldsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->SetWorkMenusEnabled(true);
        elsewhere = new QLineEdit(window.get());
        elsewhere->show();
    }
    bool AllMenusOn() const {
        for (QAction* menu : window->WorkMenus())
            if (!menu->isEnabled()) return false;
        return true;
    }
    // A control that has the keys, as the exit question's Yes has them.
    QLineEdit* elsewhere = nullptr;
};

// Each row: what happens in order (a step is held or released, a question
// shows or is answered, the menus or the focus box are asked for), and
// after each event whether the menus are on and the focus box has the keys.
TEST_F(WindowHoldsTest, TheLastHoldToEndGivesTheMenusAndTheFocusBack) {
    enum Event {
        StepHeld,     // a refresh (or a step nested in one) starts
        StepReleased, // it ends
        QuestionShown,
        QuestionAnswered,
        MenusOff,
        MenusOn, // asked on
        FocusBox,
    };
    const struct {
        const char* name;
        std::vector<std::pair<Event, const char*>> steps; // event, expected "menus focus"
    } cases[] = {
        {"one step gives its own asks at once",
         {{StepHeld, "on -"},
          {MenusOff, "off -"},
          {MenusOn, "on -"},
          {FocusBox, "on box"},
          {StepReleased, "on box"}}},
        {"a nested step's end waits for the outer step's",
         {{StepHeld, "on -"},
          {MenusOff, "off -"},
          {StepHeld, "off -"},
          {MenusOff, "off -"},
          {MenusOn, "off -"},
          {FocusBox, "off -"},
          {StepReleased, "off -"},
          {MenusOn, "on -"},
          {StepReleased, "on box"}}},
        {"a nested step's asks are given when the outer one ends without asking",
         {{StepHeld, "on -"},
          {MenusOff, "off -"},
          {StepHeld, "off -"},
          {MenusOn, "off -"},
          {StepReleased, "off -"},
          {StepReleased, "on -"}}},
        {"a question shown during a step keeps the keys when the step ends",
         {{StepHeld, "on -"},
          {MenusOff, "off -"},
          {QuestionShown, "off -"},
          {MenusOn, "off -"},
          {FocusBox, "off -"},
          {StepReleased, "off -"},
          {MenusOn, "off -"},
          {FocusBox, "off -"},
          {QuestionAnswered, "on box"}}},
        {"a step under a question keeps the menus off",
         {{QuestionShown, "on -"},
          {MenusOff, "off -"},
          {StepHeld, "off -"},
          {MenusOn, "off -"},
          {FocusBox, "off -"},
          {StepReleased, "off -"},
          {MenusOn, "off -"},
          {FocusBox, "off -"},
          {QuestionAnswered, "on box"}}},
        {"a question answered during a step leaves the menus to the step's end",
         {{StepHeld, "on -"},
          {MenusOff, "off -"},
          {QuestionShown, "off -"},
          {MenusOn, "off -"},
          {FocusBox, "off -"},
          {QuestionAnswered, "off -"},
          {MenusOn, "on -"},
          {StepReleased, "on box"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->SetWorkMenusEnabled(true);
        elsewhere->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(elsewhere->hasFocus());
        int n = 0;
        for (const auto& [event, expected] : c.steps) {
            SCOPED_TRACE(++n);
            switch (event) {
            case StepHeld:
                window->HoldBusy();
                break;
            case StepReleased:
                window->ReleaseBusy();
                break;
            case QuestionShown:
                window->HoldForQuestion();
                break;
            case QuestionAnswered:
                window->ReleaseQuestion();
                break;
            case MenusOff:
                window->SetWorkMenusEnabled(false);
                break;
            case MenusOn:
                window->SetWorkMenusEnabled(true);
                break;
            case FocusBox:
                window->FocusBox();
                break;
            }
            const QString seen = QStringLiteral("%1 %2").arg(
                AllMenusOn() ? QStringLiteral("on") : QStringLiteral("off"),
                window->txtFocus->hasFocus() ? QStringLiteral("box") : QStringLiteral("-"));
            EXPECT_EQ(seen.toStdString(), expected);
        }
    }
}

// The refresh flag: a step that runs a whole refresh holds it; the steps
// nested in it clear it as they end (the import list's refresh, the list
// build) and it stays set; it clears when the last hold ends. Without a
// hold the steps set and clear it as before.
TEST_F(WindowHoldsTest, TheRefreshFlagClearsWhenTheLastHoldEnds) {
    RefreshFlag& flag = state().ListRefreshInProgress;
    flag = true;
    flag = false;
    EXPECT_FALSE(flag);
    {
        const ListRefreshHold outer(flag);
        EXPECT_TRUE(flag);
        flag = true;  // a nested build starts
        flag = false; // and ends
        EXPECT_TRUE(flag);
        {
            const ListRefreshHold nested(flag);
            flag = false;
            EXPECT_TRUE(flag);
        }
        EXPECT_TRUE(flag);
        flag = false; // the outer refresh's own last step
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
}

} // namespace
} // namespace velmora::test
