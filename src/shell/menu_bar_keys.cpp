#include "shell/menu_bar_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace velmora {

namespace {
// The desktop styles light a bar item only while its menu is open, so the
// bar's keyboard mode would not show which item the arrows are at.
const char* const kLitItem = R"(
QMenuBar::item:selected:enabled { background: palette(highlight); color: palette(highlighted-text); }
)";

// The state asked of an entry while its menu was open, and whether its
// menu's closing is watched.
const char* const kAskedState = "velmoraAskedEnabled";
const char* const kClosingWatched = "velmoraClosingWatched";

void SetItemsEnabled(QMenu* menu, bool on) {
    for (QAction* item : menu->actions())
        if (!item->isSeparator()) item->setEnabled(on);
}

} // namespace

MenuBarKeys::MenuBarKeys(QMenuBar* bar, QAction* fileMenu)
    : QObject(bar), bar_(bar), fileMenu_(fileMenu) {
    bar->setStyleSheet(QString::fromLatin1(kLitItem));
    QWidget* window = bar->window();
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    connect(f10, &QShortcut::activated, this, [this] { ToggleKeyboardMode(); });
    if (!fileMenu_) return;
    auto* altF = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_F)), window);
    connect(altF, &QShortcut::activated, this, [this] { OpenFileMenu(); });
}

void MenuBarKeys::ToggleKeyboardMode() {
    if (!bar_->isVisible() || !bar_->isEnabled()) return;
    // The widgets' menu bar has no public way into its keyboard mode: it
    // enters it from a lone Alt, so it is handed one. A key event for Alt
    // reports its own modifier turned over, so the press is built without
    // it and the release with it, as a real tap arrives.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != bar_->window()) target = bar_->window();
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(target, &release);
}

void SetMenuEntryEnabled(QAction* entry, bool on) {
    QMenu* menu = entry->menu();
    if (!menu || !menu->isVisible()) {
        entry->setEnabled(on);
        return;
    }
    entry->setProperty(kAskedState, on);
    SetItemsEnabled(menu, on);
    if (entry->property(kClosingWatched).toBool()) return;
    entry->setProperty(kClosingWatched, true);
    QObject::connect(menu, &QMenu::aboutToHide, entry, [entry, menu] {
        const QVariant asked = entry->property(kAskedState);
        if (!asked.isValid()) return;
        entry->setProperty(kAskedState, QVariant());
        SetItemsEnabled(menu, true);
        entry->setEnabled(asked.toBool());
    });
}

QMetaObject::Connection ConnectMenuCommand(QAction* entry, QObject* context,
                                           std::function<void()> command) {
    return QObject::connect(
        entry, &QAction::triggered, context, [command = std::move(command)] { command(); },
        Qt::QueuedConnection);
}

void MenuBarKeys::OpenFileMenu() {
    if (!fileMenu_ || !bar_->isVisible() || !bar_->isEnabled()) return;
    if (!fileMenu_->isVisible() || !fileMenu_->isEnabled()) return;
    bar_->setActiveAction(fileMenu_);
}

} // namespace velmora
