#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QEvent;
class QMenuBar;

namespace velmora {

// The menu bar from the keyboard, as desktop users expect it: a lone Alt
// (the bar's own) and F10 light its first menu (the arrows walk the bar,
// Enter or Down opens a menu or runs a command, Escape leaves), the lit
// item drawn in the highlight colour, and Alt+F opens the File menu. The
// captions stay as they are: no access key is added to them.
//
// Up on the lit bar opens its menu at the last item, Down and Enter at the
// first, as desktop menu bars do.
//
// While every entry of the bar is off (a step holds the window, a question
// shows), F10, a lone Alt and Alt+F do not hand the keys to the grey bar,
// whichever widget has them: the keys typed for it are taken and walk the
// bar and its menus as they would (the arrows, Enter and Space, Escape
// closing a menu), and nothing behind the bar sees them, while every other
// key (Escape answering a question) goes where it would have gone. A
// command or item chosen so is not run, and is told as a queued one whose
// menu was off. When the entries come on before it is chosen, the bar is
// lit, or its menu opened, where the keys left it. A bar lit when its
// entries go off leaves its keyboard mode the same way.
//
// A lone Alt counts where it is released, whatever the entries were when
// it was pressed: released with an entry on, it lights the bar (or leaves
// it) as at rest; released with all off, the keys after it are taken as
// after F10. The widgets' bar would forget a press made before the window's
// focus moved (a refresh hides the list), or one it never saw.
//
// A click on an entry that is off lights nothing and is told as not run.
class MenuBarKeys : public QObject {
  public:
    // Both must outlive this object; fileMenu is the bar's File menu, or
    // null for a bar without one (no Alt+F). `questionShown`: whether a
    // question of the window shows, under which Alt+F holds the bar as F10
    // does (no menu held open), so that the first Escape answers it.
    MenuBarKeys(QMenuBar* bar, QAction* fileMenu, std::function<bool()> questionShown = {});

    // F10: the bar lit (or left again), as after a lone Alt.
    void ToggleKeyboardMode();
    // Alt+F: the File menu open.
    void OpenFileMenu();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The bar's entries the arrows walk, in order.
    QList<QAction*> Entries() const;
    bool AnyEntryOn() const;
    // The bar's keyboard mode, lit at the entry given (or the first).
    void EnterKeyboardMode(QAction* at = nullptr);
    // The entry's menu open, at the item given (or none).
    void OpenMenu(QAction* entry, QAction* item);
    // After the entries' changes of this turn.
    void EntriesChanged();
    // A lone Alt: as F10, at its release.
    bool AltKey(QEvent* event);
    // A lone Alt pressed, its release awaited.
    void Arm(bool on);
    // A click on an entry that is off: taken and told.
    bool ClickOnEntryOff(QObject* watched, QEvent* event);
    // Taking the bar's keys while its entries are off, at `at`, its menu
    // open or not.
    void StartWaiting(QAction* at, bool menuOpen = false);
    void StopWaiting();
    bool WaitingKey(QEvent* event);
    // A key for the bar taken while waiting; false where it goes on.
    bool WalkWaiting(int code);

    QMenuBar* bar_;
    QAction* fileMenu_;
    std::function<bool()> questionShown_;
    bool changePosted_ = false;
    // A lone Alt pressed, its release not yet met.
    bool altArmed_ = false;
    // The bar is being handed a lone Alt of ours (EnterKeyboardMode).
    bool handing_ = false;
    bool waiting_ = false;
    // Where the keys typed while waiting have got to: an entry among
    // Entries(), whether its menu is open, and the item lit there among
    // MenuItems() (-1: none).
    int waitAt_ = 0;
    bool waitMenuOpen_ = false;
    int waitItem_ = -1;
    // The keys whose press was taken: their release is taken too.
    QList<int> takenKeys_;
};

// Switches a menu-bar entry on or off without taking its open menu from
// under the user's keys. Switching off the entry of an open menu would
// leave the keys typed for the menu to the window behind it (Up and Enter
// meant for File > Exit would open a dictation): while its menu is open
// the entry keeps its state and its items take the new one, so the menu
// stays and keeps its keys; when the menu closes the entry takes the state
// last asked and its items are on again. Items follow their entry: none is
// off for a reason of its own.
void SetMenuEntryEnabled(QAction* entry, bool on);

// Runs `command` when `entry` is chosen (a key through the bar, a click, an
// item of an open menu), once the bar's own handling of that key or click
// has ended. That handling goes on after the choice: it resets the bar and
// hides the menu open by then. A command that lets the interface run (a
// refresh's pauses, a box) would have the user's menu, opened meanwhile,
// closed under the keys typed for it.
// The commands of one window's menus (the entries' parent) run one at a
// time, in the order chosen: one chosen while an earlier one is still to
// run or running runs after it has returned. One whose entry or menu is off
// by its turn is not run, and is told through the window's teller.
QMetaObject::Connection ConnectMenuCommand(QAction* entry, QObject* context,
                                           std::function<void()> command);

// Where the commands of `owner`'s menus that were not run are told.
void TellRefusedMenuCommands(QObject* owner, std::function<void(const QString&)> tell);

} // namespace velmora
