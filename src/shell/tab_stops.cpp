#include "shell/tab_stops.h"

#include <QApplication>
#include <QWidget>

namespace velmora {

namespace {

// Some of the widget shows: its middle or either end of its middle line is
// not under another control and lies inside the window.
bool Seen(const QWidget* widget) {
    if (widget->width() <= 0 || widget->height() <= 0) return false;
    const QWidget* top = widget->window();
    const QRect r = widget->rect();
    for (const QPoint p : {r.center(), QPoint(r.left() + 3, r.center().y()),
                           QPoint(r.right() - 3, r.center().y())}) {
        const QWidget* at = top->childAt(widget->mapTo(top, p));
        if (at == widget || (at && widget->isAncestorOf(at))) return true;
    }
    return false;
}

} // namespace

bool IsTabStop(const QWidget* widget) {
    // A part of a control (a combo's edit field) hands its focus to the
    // control, which is the stop in its own place of the chain.
    return widget && !widget->focusProxy() && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) && Seen(widget);
}

TabStops::TabStops(QWidget* window, QWidget* focusBox)
    : QObject(window), window_(window), focusBox_(focusBox) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void TabStops::FocusChanged(QWidget* now) {
    if (now && now != focusBox_ && now->window() == window_) lastStop_ = now;
}

QWidget* TabStops::Next(bool forward) const {
    QWidget* from = window_->focusWidget();
    // After an action the box holds the focus: Tab goes on from the control
    // the user was at.
    if ((!from || from == focusBox_) && lastStop_ && lastStop_->window() == window_)
        from = lastStop_;
    if (!from) from = window_;
    QWidget* candidate = from;
    // The chain is a ring through every widget of the window.
    for (int guard = 0; guard < 100000; ++guard) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from) return nullptr;
        if (candidate->window() != window_ || candidate == focusBox_) continue;
        if (IsTabStop(candidate)) return candidate;
    }
    return nullptr;
}

bool TabStops::Move(bool forward) {
    QWidget* next = Next(forward);
    if (!next) return false;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace velmora
