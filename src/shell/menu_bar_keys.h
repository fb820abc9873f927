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
// While every entry of the bar is off (a step holds the window, a question
// shows), F10 and a lone Alt do not hand the keys to the grey bar: the keys
// typed for it (the arrows, Enter) are taken and nothing behind the bar
// sees them, while every other key (Escape answering a question) goes
// where it would have gone. A command chosen so is not run, and is told as
// a queued one whose menu was off. When the entries come on before it is
// chosen, the bar is lit where the arrows left it. A bar lit when its
// entries go off leaves its keyboard mode the same way.
class MenuBarKeys : public QObject {
  public:
    // Both must outlive this object; fileMenu is the bar's File menu, or
    // null for a bar without one (no Alt+F).
    MenuBarKeys(QMenuBar* bar, QAction* fileMenu);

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
    // After the entries' changes of this turn.
    void EntriesChanged();
    // Taking the bar's keys while its entries are off.
    void StartWaiting(QAction* at);
    void StopWaiting();
    bool WaitingKey(QEvent* event);

    QMenuBar* bar_;
    QAction* fileMenu_;
    bool changePosted_ = false;
    // A lone Alt pressed while the entries are off.
    bool altArmed_ = false;
    bool waiting_ = false;
    // Where the arrows typed while waiting have got to, among Entries().
    int waitAt_ = 0;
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
