#include "shell/menu_bar_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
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
    if (!fileMenu_ || !bar_->isVisible() || !bar_->isEnabled()) return;
    if (!fileMenu_->isVisible() || !fileMenu_->isEnabled()) return;
    bar_->setActiveAction(fileMenu_);
}

} // namespace velmora
