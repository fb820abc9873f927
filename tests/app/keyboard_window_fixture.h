// The main window and the settings dialog shown and active, with three
// dictations listed, for tests that drive them from the keyboard alone.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include "config/ui/frm_configuration.h"
#include "load_exit_fixture.h"
#include "support/wav_fixture.h"

namespace velmora::test {

inline QString KeyboardDictation(int number) {
    return QStringLiteral("%1 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav")
        .arg(number, 4, 10, QLatin1Char('0'));
}

// Some of the widget is seen in its window: its centre or either end of its
// middle line is neither under another control nor outside the window.
inline bool Uncovered(const QWidget* widget) {
    if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) return false;
    const QWidget* top = widget->window();
    const QRect r = widget->rect();
    for (const QPoint p : {r.center(), QPoint(r.left() + 3, r.center().y()),
                           QPoint(r.right() - 3, r.center().y())}) {
        const QWidget* at = top->childAt(widget->mapTo(top, p));
        if (at == widget || (at && widget->isAncestorOf(at))) return true;
    }
    return false;
}

class KeyboardWindowTest : public LoadedJobWindowTest {
  protected:
    void SetUp() override {
        LoadedJobWindowTest::SetUp();
        if (HasFatalFailure()) return;
        settings().AutoPreview = QStringLiteral("5");
        services->player->OpenPlayerEngine();
    }
    // Three settled dictations listed, the window shown and active, the keys
    // with the focus box.
    void ListThreeAndShow() {
        for (int n = 1; n <= 3; ++n) {
            WriteSineWav(state().ActiveSourceFolder + KeyboardDictation(n), 8000, 4000);
            MakeOld(state().ActiveSourceFolder + KeyboardDictation(n));
        }
        window->cmdUpdateFileList->click();
        ASSERT_EQ(window->listViewInQueue->topLevelItemCount(), 3);
        Activate(window.get());
        window->FocusBox();
        ASSERT_TRUE(window->txtFocus->hasFocus());
    }
    void Activate(QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // The settings dialog as the Toolbox button opens it from the active
    // window.
    frmConfiguration& OpenSettingsDialog() {
        frmConfiguration& dialog = *services->configuration;
        dialog.EnsureLoaded();
        Activate(window.get());
        window->cmdToolbox->setEnabled(true);
        window->cmdToolbox->click();
        return dialog;
    }
    // The key goes where the focus is, as a typed key does.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }
};

} // namespace velmora::test
