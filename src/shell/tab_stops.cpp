#include "shell/tab_stops.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <functional>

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

// A control that takes Tab itself: Tab stops at it, never inside it.
bool TakesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy();
}

// Places given in twips round to pixels: controls a design sets one under
// the other may overlap by a pixel or two and still stand in two rows.
constexpr int kRoundingOverlap = 2;

// XY-cut: the widgets split into bands where a horizontal line crosses
// none of them (rows, top to bottom), else where a vertical line does
// (columns, left to right), each band in its own order; widgets that
// overlap both ways go top to bottom, then left to right.
QList<QWidget*> InReadingOrder(QList<QWidget*> widgets) {
    if (widgets.size() < 2) return widgets;
    for (const bool rows : {true, false}) {
        const auto start = [rows](const QWidget* w) { return rows ? w->y() : w->x(); };
        const auto end = [rows](const QWidget* w) {
            return rows ? w->y() + w->height() : w->x() + w->width();
        };
        std::stable_sort(widgets.begin(), widgets.end(),
                         [&](const QWidget* a, const QWidget* b) { return start(a) < start(b); });
        QList<QList<QWidget*>> bands{{widgets.first()}};
        int reach = end(widgets.first());
        for (qsizetype i = 1; i < widgets.size(); ++i) {
            if (start(widgets[i]) >= reach - kRoundingOverlap) bands.append(QList<QWidget*>());
            bands.last().append(widgets[i]);
            reach = std::max(reach, end(widgets[i]));
        }
        if (bands.size() < 2) continue;
        QList<QWidget*> ordered;
        for (const QList<QWidget*>& band : bands)
            ordered += InReadingOrder(band);
        return ordered;
    }
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return widgets;
}

// The Tab stops under the parent in reading order, and `also` in its place
// among them. A child that holds neither counts for nothing, so a hidden
// control's place leaves the others' order alone.
QList<QWidget*> StopsInReadingOrder(QWidget* parent, const QWidget* also,
                                    const std::function<bool(const QWidget*)>& isStop) {
    QList<QWidget*> children;
    QHash<QWidget*, QList<QWidget*>> inside;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child->isHidden()) continue;
        QList<QWidget*> stops;
        if (child == also || (TakesTab(child) && isStop(child)))
            stops << child;
        else if (!TakesTab(child))
            stops = StopsInReadingOrder(child, also, isStop);
        if (stops.isEmpty()) continue;
        children << child;
        inside.insert(child, stops);
    }
    QList<QWidget*> ordered;
    for (QWidget* child : InReadingOrder(children))
        ordered += inside.value(child);
    return ordered;
}

} // namespace

bool IsTabStop(const QWidget* widget) {
    // A part of a control (a combo's edit field) hands its focus to the
    // control, which is the stop in its own place of the chain.
    return widget && !widget->focusProxy() && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) && Seen(widget);
}

TabStops::TabStops(QWidget* window, QWidget* focusBox, TabOrder order)
    : QObject(window), window_(window), order_(order), focusBox_(focusBox) {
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
    return order_ == TabOrder::Reading ? NextInReading(from, forward) : NextInChain(from, forward);
}

QWidget* TabStops::NextInChain(QWidget* from, bool forward) const {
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

QWidget* TabStops::NextInReading(QWidget* from, bool forward) const {
    const QWidget* focusBox = focusBox_;
    const QList<QWidget*> ring = StopsInReadingOrder(
        window_, from, [focusBox](const QWidget* w) { return w != focusBox && IsTabStop(w); });
    const qsizetype n = ring.size();
    const qsizetype at = ring.indexOf(from);
    // From no place on the window (the window itself): the first or the last.
    if (at < 0) return n == 0 ? nullptr : ring[forward ? 0 : n - 1];
    if (n < 2) return nullptr;
    return ring[(at + (forward ? 1 : n - 1)) % n];
}

bool TabStops::Move(bool forward) {
    QWidget* next = Next(forward);
    if (!next) return false;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace velmora
