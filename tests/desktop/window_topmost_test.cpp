// A window put into or out of the always-on-top band under a window manager
// keeps the keys: the control that had them still has them and a typed key
// reaches it, and so does a shortcut of its controls (the new-work
// announcement does this around its box).
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/ui/window_topmost.h"

namespace velmora::test {
namespace {

// The window's state as the window manager keeps it (_NET_WM_STATE), read
// with xprop; empty where there is no X display or no xprop.
QString WindowManagerState(const QWidget& window) {
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (QGuiApplication::platformName() != QLatin1String("xcb") || xprop.isEmpty())
        return QString();
    QProcess p;
    p.start(xprop, {QStringLiteral("-id"), QString::number(window.winId()),
                    QStringLiteral("_NET_WM_STATE")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

TEST(WindowTopmostTest, AShownWindowKeepsTheKeys) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.resize(300, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    second->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), second);
    const QRect placed = window.geometry();
    // A shortcut of the controls that have the keys (as the exit
    // question's Escape is).
    QShortcut shortcut(QKeySequence(Qt::Key_F9), &window);
    shortcut.setContext(Qt::WidgetWithChildrenShortcut);
    int shortcutsTaken = 0;
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcutsTaken; });

    for (const bool topmost : {true, false}) {
        SCOPED_TRACE(topmost ? "on top" : "back");
        SetWindowTopmost(second, topmost);
        // Whatever the desktop answers (focus out, in) has come by then.
        QTest::qWait(500);
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), topmost);
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), topmost);
        // The window manager put it into the band, or took it out.
        QString state;
        const bool told = QTest::qWaitFor(
            [&] {
                state = WindowManagerState(window);
                return state.isEmpty() ||
                       state.contains(QLatin1String("_NET_WM_STATE_ABOVE")) == topmost;
            },
            30000);
        EXPECT_TRUE(told) << state.toStdString();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.geometry(), placed);
        EXPECT_EQ(QApplication::activeWindow(), &window);
        EXPECT_EQ(QApplication::focusWidget(), second);
        second->clear();
        QWindow* target = QGuiApplication::focusWindow();
        if (!target) target = window.windowHandle();
        QTest::keyClick(target, Qt::Key_A);
        QTest::keyClick(target, Qt::Key_B);
        EXPECT_EQ(second->text(), QStringLiteral("ab"));
        const int taken = shortcutsTaken;
        QTest::keyClick(target, Qt::Key_F9);
        EXPECT_EQ(shortcutsTaken, taken + 1);
    }
}

} // namespace
} // namespace velmora::test
