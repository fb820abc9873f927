#pragma once

#include <QList>

class QObject;

namespace velmora {

class frmMain;

// The window-wide lock around long work: one fixed group of the main
// window's controls switched off and on as one. It is no flag and counts
// no nesting: the controls' own enabled state is the busy state, and the
// last call wins.
class WorkListBusyState {
  public:
    explicit WorkListBusyState(frmMain& window);

    void DisableWorkListControls();
    // Turns every control of the group on, whatever its state before;
    // those that should stay off for a reason of their own are decided
    // again by their owners.
    void EnableWorkListControls();

    // The group, in the order both operations set it: menus first, then
    // the list buttons, the lists, the Available filter combo and the
    // player's adjusters. Menu entries are QActions, the rest widgets.
    static QList<QObject*> Group(const frmMain& window);

  private:
    void SetEnabled(bool on);

    frmMain& window_;
};

} // namespace velmora
