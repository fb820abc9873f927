// Keys and clicks sent through the display reach the window that has the
// keys or lies under the pointer, with their modifiers, in the order sent,
// and each call returns once the program has taken them.
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>

#include "support/desktop_session.h"
#include "support/display_input.h"

namespace velmora::test {
namespace {

// The keys a widget was handed, as "press Alt+F" and "release Alt".
class KeyLog : public QObject {
  public:
    QStringList keys;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString name =
            QKeySequence(
                key->key() == Qt::Key_Alt
                    ? QKeyCombination(Qt::Key_Alt)
                    : QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())))
                .toString();
        keys << (event->type() == QEvent::KeyPress ? QStringLiteral("press ")
                                                   : QStringLiteral("release ")) +
                    name;
        return false;
    }
};

TEST(DisplayInputTest, KeysAndClicksReachTheProgramInTheOrderSent) {
    DisplayInput input;
    QString why;
    ASSERT_TRUE(input.Open(&why)) << why.toStdString();
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    KeyLog log;
    edit->installEventFilter(&log);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    edit->setFocus();

    input.Type(Qt::Key_B, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("B"));
    log.keys.clear();
    input.Type(Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(log.keys.contains(QStringLiteral("press Alt+F")))
        << log.keys.join(u',').toStdString();
    edit->setText(QStringLiteral("B"));
    log.keys.clear();
    input.Press(XK_Alt_L);
    EXPECT_EQ(log.keys, QStringList{QStringLiteral("press Alt")});
    input.Release(XK_Alt_L);
    EXPECT_EQ(log.keys.last(), QStringLiteral("release Alt"));

    // Typed ahead: with the display until the program takes its input.
    input.TypeAhead(Qt::Key_C);
    input.TypeAhead(Qt::Key_D);
    EXPECT_EQ(edit->text(), QStringLiteral("B"));
    input.Settle();
    EXPECT_EQ(edit->text(), QStringLiteral("Bcd"));

    input.Click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(button));
    input.Click(edit, QPoint(2, 2));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(edit));
}

// The window manager stopped, as a busy one is late: it takes the
// program's move of its window only once it runs again.
class StalledWindowManager {
  public:
    StalledWindowManager() : pid_(qEnvironmentVariableIntValue(kWindowManagerPidVariable)) {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    ~StalledWindowManager() { Resume(); }
    bool stalled() const { return pid_ > 0; }
    // Runs it again once `ms` have passed, whatever this thread is doing.
    void ResumeAfter(int ms) {
        resumer_.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("sleep %1; kill -CONT %2").arg(ms / 1000.0).arg(pid_)});
    }
    void Resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
        resumer_.waitForFinished(30000);
    }

  private:
    pid_t pid_;
    QProcess resumer_;
};

TEST(DisplayInputTest, APointerAimedAtAWindowTheProgramMovedRestsWhereTheManagerPutsIt) {
    DisplayInput input;
    QString why;
    ASSERT_TRUE(input.Open(&why)) << why.toStdString();
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    window.resize(200, 100);
    window.move(20, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    input.MoveTo(button, button->rect().center());

    {
        StalledWindowManager manager;
        ASSERT_TRUE(manager.stalled()) << "no window manager to stall";
        window.move(window.pos() + QPoint(300, 200));
        manager.ResumeAfter(500);
        input.MoveTo(button, button->rect().center());
        // On the button where the window now stands, not where it stood.
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(onScreen.contains(QCursor::pos()))
            << QCursor::pos().x() << "," << QCursor::pos().y();
    }
}

} // namespace
} // namespace velmora::test
