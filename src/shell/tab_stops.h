#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmora {

// True when Tab may stop at the widget: it is shown and enabled, takes the
// focus by Tab, and some of it is seen in its window (not outside the
// window, not wholly under another control).
bool IsTabStop(const QWidget* widget);

// The Tab order of a window whose handlers hand the focus to a hidden focus
// box after every action. Tab and Shift+Tab stop only where IsTabStop holds,
// and from the focus box they go on from the control the user last had,
// not from the box's own place in the chain.
class TabStops : public QObject {
  public:
    // Both must outlive this object.
    TabStops(QWidget* window, QWidget* focusBox);

    // The window's focusNextPrevChild: moves the focus to the next (or
    // previous) stop; false when there is none.
    bool Move(bool forward);
    // The stop that Move would choose, without moving.
    QWidget* Next(bool forward) const;

  private:
    void FocusChanged(QWidget* now);

    QWidget* window_;
    QPointer<QWidget> focusBox_;
    // The last control that held the focus before the box took it.
    QPointer<QWidget> lastStop_;
};

} // namespace velmora
