#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace velmora {

// True when Tab may stop at the widget: it is shown and enabled, takes the
// focus by Tab, and some of it is seen in its window (not outside the
// window, not wholly under another control).
bool IsTabStop(const QWidget* widget);

// The order Tab walks: the order the controls were made in (the focus
// chain), or the order a reader meets them on the window.
enum class TabOrder { Chain, Reading };

// Marks controls of one frame (siblings) as one column of a form under the
// name given: in reading order they are read down together, in the place
// they cover, whatever rows the controls beside them stand in.
void ReadAsOneColumn(const QList<QWidget*>& controls, const QString& column);

// The Tab order of a window whose handlers hand the focus to a hidden focus
// box after every action. Tab and Shift+Tab stop only where IsTabStop holds,
// and from the focus box they go on from the control the user last had,
// not from the box's own place in the chain.
//
// Reading order is taken from the controls' places as they stand when Tab
// is pressed: within each frame or group, rows from top to bottom and the
// controls of a row from left to right; a frame's controls follow one
// another, in the frame's own place among its neighbours; side-by-side
// columns are read one after the other, and so are the controls marked as
// one column.
class TabStops : public QObject {
  public:
    // Both must outlive this object.
    TabStops(QWidget* window, QWidget* focusBox, TabOrder order = TabOrder::Chain);

    // The window's focusNextPrevChild: moves the focus to the next (or
    // previous) stop; false when there is none.
    bool Move(bool forward);
    // The stop that Move would choose, without moving.
    QWidget* Next(bool forward) const;

  private:
    void FocusChanged(QWidget* now);
    QWidget* NextInChain(QWidget* from, bool forward) const;
    QWidget* NextInReading(QWidget* from, bool forward) const;

    QWidget* window_;
    TabOrder order_;
    QPointer<QWidget> focusBox_;
    // The last control that held the focus before the box took it.
    QPointer<QWidget> lastStop_;
};

} // namespace velmora
