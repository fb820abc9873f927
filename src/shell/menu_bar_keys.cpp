#include "shell/menu_bar_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>

#include <algorithm>
#include <utility>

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

// Tells through the window's teller that the command of `entry` was chosen
// while its menu was off, and was not run.
void TellChosenWhileOff(QObject* owner, const QAction* entry);

// The items of a menu the arrows walk, in order.
QList<QAction*> MenuItems(const QMenu* menu) {
    QList<QAction*> items;
    for (QAction* item : menu->actions())
        if (item->isVisible() && !item->isSeparator()) items << item;
    return items;
}

bool IsAltTap(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Alt &&
           (key->modifiers() & ~Qt::KeypadModifier & ~Qt::AltModifier) == 0;
}

} // namespace

MenuBarKeys::MenuBarKeys(QMenuBar* bar, QAction* fileMenu, std::function<bool()> questionShown)
    : QObject(bar), bar_(bar), fileMenu_(fileMenu), questionShown_(std::move(questionShown)) {
    bar->setStyleSheet(QString::fromLatin1(kLitItem));
    QWidget* window = bar->window();
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    connect(f10, &QShortcut::activated, this, [this] { ToggleKeyboardMode(); });
    // The entries switched on and off; a lone Alt reaching the window (this
    // filter runs before the bar's own).
    bar->installEventFilter(this);
    window->installEventFilter(this);
    if (!fileMenu_) return;
    auto* altF = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_F)), window);
    connect(altF, &QShortcut::activated, this, [this] { OpenFileMenu(); });
}

QList<QAction*> MenuBarKeys::Entries() const {
    QList<QAction*> entries;
    for (QAction* entry : bar_->actions())
        if (entry->isVisible() && !entry->isSeparator()) entries << entry;
    return entries;
}

bool MenuBarKeys::AnyEntryOn() const {
    for (const QAction* entry : Entries())
        if (entry->isEnabled()) return true;
    return false;
}

void MenuBarKeys::ToggleKeyboardMode() {
    if (!bar_->isVisible() || !bar_->isEnabled()) return;
    if (waiting_) {
        StopWaiting();
        return;
    }
    // A grey bar would take the keys and do nothing with them.
    if (!AnyEntryOn()) {
        StartWaiting(nullptr);
        return;
    }
    EnterKeyboardMode();
}

void MenuBarKeys::EnterKeyboardMode(QAction* at) {
    // The widgets' menu bar has no public way into its keyboard mode: it
    // enters it from a lone Alt, so it is handed one. A key event for Alt
    // reports its own modifier turned over, so the press is built without
    // it and the release with it, as a real tap arrives.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != bar_->window()) target = bar_->window();
    // Ours to hand on, not a lone Alt of the user's.
    const bool wasHanding = std::exchange(handing_, true);
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(target, &release);
    handing_ = wasHanding;
    if (!at) return;
    for (qsizetype i = 0; i < Entries().size() && bar_->activeAction() != at; ++i) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(bar_, &right);
    }
}

void MenuBarKeys::OpenMenu(QAction* entry, QAction* item) {
    bar_->setActiveAction(entry);
    if (item && entry->menu()->isVisible()) entry->menu()->setActiveAction(item);
}

void MenuBarKeys::EntriesChanged() {
    changePosted_ = false;
    if (!bar_->isVisible()) return;
    if (AnyEntryOn()) {
        if (!waiting_) return;
        QAction* at = Entries().value(waitAt_);
        const bool open = waitMenuOpen_ && at && at->menu();
        QAction* item = open ? MenuItems(at->menu()).value(waitItem_) : nullptr;
        StopWaiting();
        if (open)
            OpenMenu(at, item);
        else
            EnterKeyboardMode(at);
        return;
    }
    // Lit, with no menu open (an open menu keeps its entry on): the bar
    // leaves its keyboard mode, and the keys typed for it wait.
    if (waiting_ || !bar_->hasFocus() || QApplication::activePopupWidget()) return;
    QAction* lit = bar_->activeAction();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(bar_, &escape);
    StartWaiting(lit);
}

void MenuBarKeys::StartWaiting(QAction* at, bool menuOpen) {
    waiting_ = true;
    waitAt_ = std::max<qsizetype>(0, Entries().indexOf(at));
    waitMenuOpen_ = menuOpen && at && at->menu();
    waitItem_ = -1;
    // A release whose press was taken before goes on.
    takenKeys_.clear();
    qApp->installEventFilter(this);
}

void MenuBarKeys::StopWaiting() {
    waiting_ = false;
    if (!altArmed_) qApp->removeEventFilter(this);
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == bar_ && type == QEvent::ActionChanged && !changePosted_) {
        changePosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { EntriesChanged(); }, Qt::QueuedConnection);
    }
    // An Alt let go of in another window is not this bar's.
    if (type == QEvent::WindowDeactivate && watched == bar_->window() && altArmed_) Arm(false);
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress &&
        type != QEvent::KeyRelease && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick)
        return false;
    if (handing_) return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || widget->window() != bar_->window()) return false;
    if (ClickOnEntryOff(watched, event)) return true;
    if (waiting_) return WaitingKey(event);
    if (watched == bar_ && type == QEvent::KeyPress && bar_->hasFocus() &&
        !QApplication::activePopupWidget()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        QAction* lit = bar_->activeAction();
        if (key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier && lit &&
            lit->isEnabled() && lit->menu()) {
            QAction* last = nullptr;
            for (QAction* item : MenuItems(lit->menu()))
                if (item->isEnabled()) last = item;
            OpenMenu(lit, last);
            return true;
        }
    }
    if (!bar_->isVisible() || !bar_->isEnabled()) {
        if (altArmed_) Arm(false);
        return false;
    }
    // Once armed, the Alt's release is met wherever it goes.
    if (watched != bar_->window() && !altArmed_) return false;
    return AltKey(event);
}

void MenuBarKeys::Arm(bool on) {
    altArmed_ = on;
    // The widget with the keys may take the release (the hidden focus box
    // does), before the window sees it.
    if (on)
        qApp->installEventFilter(this);
    else if (!waiting_)
        qApp->removeEventFilter(this);
}

bool MenuBarKeys::ClickOnEntryOff(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != bar_ ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick))
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    QAction* entry = bar_->actionAt(mouse->position().toPoint());
    if (!entry || entry->isSeparator() || entry->isEnabled()) return false;
    // The bar would light it and let the click go without a word.
    if (waiting_) StopWaiting();
    if (altArmed_) Arm(false);
    if (type == QEvent::MouseButtonPress) TellChosenWhileOff(bar_->window(), entry);
    return true;
}

bool MenuBarKeys::AltKey(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (altArmed_) Arm(false);
        return false;
    }
    if (type == QEvent::ShortcutOverride && IsAltTap(event)) {
        Arm(true);
        return true;
    }
    if (type == QEvent::KeyRelease && IsAltTap(event) && altArmed_) {
        Arm(false);
        ToggleKeyboardMode();
        return true;
    }
    if (type != QEvent::KeyRelease && !IsAltTap(event) && altArmed_) Arm(false);
    return false;
}

bool MenuBarKeys::WaitingKey(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        StopWaiting();
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    const bool barKey = code == Qt::Key_Left || code == Qt::Key_Right || code == Qt::Key_Up ||
                        code == Qt::Key_Down || code == Qt::Key_Return || code == Qt::Key_Enter ||
                        code == Qt::Key_Space || code == Qt::Key_F10 || code == Qt::Key_Alt ||
                        (code == Qt::Key_Escape && waitMenuOpen_);
    if (type == QEvent::KeyRelease) {
        if (!takenKeys_.removeOne(code)) return false;
        if (code == Qt::Key_Alt) StopWaiting();
        return true;
    }
    if (!barKey || key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        // Any other key goes where it would have gone (Escape to a question).
        StopWaiting();
        return false;
    }
    key->accept();
    if (type == QEvent::ShortcutOverride) return true;
    if (!key->isAutoRepeat()) takenKeys_ << code;
    return WalkWaiting(code);
}

bool MenuBarKeys::WalkWaiting(int code) {
    const QList<QAction*> entries = Entries();
    const int n = int(entries.size());
    if (n == 0 || code == Qt::Key_F10) {
        StopWaiting();
        return true;
    }
    QAction* entry = entries.value(waitAt_);
    QMenu* menu = entry ? entry->menu() : nullptr;
    const QList<QAction*> items = menu ? MenuItems(menu) : QList<QAction*>();
    const int m = int(items.size());
    const bool up = code == Qt::Key_Up;
    switch (code) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // An open menu stays open on the neighbour, as on the bar.
        waitAt_ = (waitAt_ + (code == Qt::Key_Right ? 1 : n - 1)) % n;
        waitItem_ = -1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // On a command's entry they do nothing, as on the bar.
        if (m == 0) break;
        if (!waitMenuOpen_ || waitItem_ < 0)
            waitItem_ = up ? m - 1 : 0;
        else
            waitItem_ = (waitItem_ + (up ? m - 1 : 1)) % m;
        waitMenuOpen_ = true;
        break;
    case Qt::Key_Escape:
        waitMenuOpen_ = false;
        waitItem_ = -1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (menu && !waitMenuOpen_) {
            waitMenuOpen_ = true;
            waitItem_ = m > 0 ? 0 : -1;
        } else if (QAction* chosen = menu ? items.value(waitItem_) : entry) {
            // Chosen while its menu is off.
            StopWaiting();
            TellChosenWhileOff(bar_->window(), chosen);
        }
        break;
    default:
        // Alt: its release ends the waiting.
        break;
    }
    return true;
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

namespace {

const char* const kQueueName = "velmoraMenuCommands";

// Whether the user could choose the entry now: it, the menus it sits in and
// the bar are on and shown.
bool Reachable(const QAction* entry) {
    if (!entry->isEnabled() || !entry->isVisible()) return false;
    for (QObject* holder : entry->associatedObjects()) {
        if (const auto* menu = qobject_cast<const QMenu*>(holder)) {
            if (!Reachable(menu->menuAction())) return false;
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(holder)) {
            if (!bar->isEnabled()) return false;
        }
    }
    return true;
}

// The commands chosen from one window's menus, run one at a time in the
// order they were chosen. A command that lets the interface run (a
// refresh's pauses) would otherwise have the next one, chosen before it
// began or while it runs, run inside it, where a refresh or the exit finds
// the window busy and does nothing.
class MenuCommandQueue : public QObject {
  public:
    explicit MenuCommandQueue(QObject* owner) : QObject(owner) {
        setObjectName(QString::fromLatin1(kQueueName));
    }

    static MenuCommandQueue* Of(QObject* owner) {
        auto* found = dynamic_cast<MenuCommandQueue*>(owner->findChild<QObject*>(
            QString::fromLatin1(kQueueName), Qt::FindDirectChildrenOnly));
        return found ? found : new MenuCommandQueue(owner);
    }

    // Called as the command is chosen: whether one chosen before it is
    // still to run or running.
    void Chosen() {
        waitedAtChoice_.append(running_ || chosenAhead_ > 0);
        ++chosenAhead_;
    }

    // Called once the handling of the key or click that chose the command
    // has ended: it runs now, or after those before it.
    void Arrived(QAction* entry, const std::function<void()>& command) {
        const bool waited = waitedAtChoice_.isEmpty() ? running_ || !pending_.isEmpty()
                                                      : waitedAtChoice_.takeFirst();
        pending_.append({entry, command, entry ? entry->text() : QString(), waited});
        if (!running_ && pending_.size() == 1) RunNext();
    }

    std::function<void(const QString&)> tellRefused;

  private:
    struct Pending {
        QPointer<QAction> entry;
        std::function<void()> command;
        QString caption;
        // Chosen while an earlier command was still to run.
        bool waited = false;
    };

    void Finished() {
        pending_.removeFirst();
        if (chosenAhead_ > 0) --chosenAhead_;
    }

    void PostRun() {
        QMetaObject::invokeMethod(
            this, [this] { RunNext(); }, Qt::QueuedConnection);
    }

    void RunNext() {
        while (!running_ && !pending_.isEmpty()) {
            const Pending next = pending_.first();
            // What ran before it switched its menu off (the exit question):
            // it is not run, and the user is told.
            if (!next.entry || (next.waited && !Reachable(next.entry))) {
                Finished();
                if (tellRefused)
                    tellRefused(QStringLiteral("\"%1\" was not run: its menu was off when its turn "
                                               "came.")
                                    .arg(QString(next.caption).remove(u'&')));
                continue;
            }
            const QPointer<MenuCommandQueue> self(this);
            running_ = true;
            next.command();
            if (!self) return;
            running_ = false;
            Finished();
            // The next runs as it would have: after the events of now.
            if (!pending_.isEmpty()) PostRun();
            return;
        }
    }

    // The first is the one running, when one runs.
    QList<Pending> pending_;
    bool running_ = false;
    // Chosen and not yet run to their end; for each chosen and not yet
    // arrived, whether it waited.
    int chosenAhead_ = 0;
    QList<bool> waitedAtChoice_;
};

QObject* QueueOwner(QAction* entry) {
    return entry->parent() ? entry->parent() : entry;
}

void TellChosenWhileOff(QObject* owner, const QAction* entry) {
    MenuCommandQueue* queue = MenuCommandQueue::Of(owner);
    if (!queue->tellRefused || !entry) return;
    const QString caption = entry->text().remove(u'&');
    queue->tellRefused(
        entry->menu()
            ? QStringLiteral("\"%1\" was not opened: it was off when it was chosen.").arg(caption)
            : QStringLiteral("\"%1\" was not run: its menu was off when it was chosen.")
                  .arg(caption));
}

} // namespace

QMetaObject::Connection ConnectMenuCommand(QAction* entry, QObject* context,
                                           std::function<void()> command) {
    MenuCommandQueue* queue = MenuCommandQueue::Of(QueueOwner(entry));
    const char* const watched = "velmoraChoiceWatched";
    if (!entry->property(watched).toBool()) {
        entry->setProperty(watched, true);
        QObject::connect(entry, &QAction::triggered, queue, [queue] { queue->Chosen(); });
    }
    return QObject::connect(
        entry, &QAction::triggered, context,
        [queue = QPointer<MenuCommandQueue>(queue), entry = QPointer<QAction>(entry),
         command = std::move(command)] {
            if (queue) queue->Arrived(entry, command);
        },
        Qt::QueuedConnection);
}

void TellRefusedMenuCommands(QObject* owner, std::function<void(const QString&)> tell) {
    MenuCommandQueue::Of(owner)->tellRefused = std::move(tell);
}

void MenuBarKeys::OpenFileMenu() {
    if (!fileMenu_ || !bar_->isVisible() || !bar_->isEnabled() || !fileMenu_->isVisible()) return;
    // A grey bar: the menu is held open for the keys that follow; under a
    // question the bar alone, so that Escape answers the question.
    if (!AnyEntryOn()) {
        StartWaiting(fileMenu_, !(questionShown_ && questionShown_()));
        return;
    }
    if (!fileMenu_->isEnabled()) return;
    bar_->setActiveAction(fileMenu_);
}

} // namespace velmora
