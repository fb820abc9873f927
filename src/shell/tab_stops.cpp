#include "shell/tab_stops.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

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

// What reading order places: a control, a frame holding controls, or the
// controls marked as one column; its place and its stops in order.
struct Placed {
    QRect place;
    QList<QWidget*> stops;
};

// XY-cut: the parts split into bands where a horizontal line crosses none
// of them (rows, top to bottom), else where a vertical line does (columns,
// left to right), each band in its own order; parts that overlap both ways
// go top to bottom, then left to right.
QList<Placed> InReadingOrder(QList<Placed> parts) {
    if (parts.size() < 2) return parts;
    for (const bool rows : {true, false}) {
        const auto start = [rows](const Placed& p) { return rows ? p.place.y() : p.place.x(); };
        const auto end = [rows](const Placed& p) {
            return rows ? p.place.y() + p.place.height() : p.place.x() + p.place.width();
        };
        std::stable_sort(parts.begin(), parts.end(),
                         [&](const Placed& a, const Placed& b) { return start(a) < start(b); });
        QList<QList<Placed>> bands{{parts.first()}};
        int reach = end(parts.first());
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (start(parts[i]) >= reach - kRoundingOverlap) bands.append(QList<Placed>());
            bands.last().append(parts[i]);
            reach = std::max(reach, end(parts[i]));
        }
        if (bands.size() < 2) continue;
        QList<Placed> ordered;
        for (const QList<Placed>& band : bands)
            ordered += InReadingOrder(band);
        return ordered;
    }
    std::stable_sort(parts.begin(), parts.end(), [](const Placed& a, const Placed& b) {
        return a.place.y() != b.place.y() ? a.place.y() < b.place.y() : a.place.x() < b.place.x();
    });
    return parts;
}

const char* const kReadingColumn = "velmoraReadingColumn";

// The Tab stops under the parent in reading order, and `also` in its place
// among them. A child that holds neither counts for nothing, so a hidden
// control's place leaves the others' order alone. The children marked as
// one column are read as one part, in the place they cover together.
QList<QWidget*> StopsInReadingOrder(QWidget* parent, const QWidget* also,
                                    const std::function<bool(const QWidget*)>& isStop) {
    QList<Placed> parts;
    QHash<QString, QList<Placed>> columns;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child->isHidden()) continue;
        QList<QWidget*> stops;
        if (child == also || (TakesTab(child) && isStop(child)))
            stops << child;
        else if (!TakesTab(child))
            stops = StopsInReadingOrder(child, also, isStop);
        if (stops.isEmpty()) continue;
        const QString column = child->property(kReadingColumn).toString();
        if (column.isEmpty())
            parts << Placed{child->geometry(), stops};
        else
            columns[column] << Placed{child->geometry(), stops};
    }
    for (const QList<Placed>& column : std::as_const(columns)) {
        Placed whole;
        for (const Placed& part : InReadingOrder(column)) {
            whole.place = whole.place.isNull() ? part.place : whole.place.united(part.place);
            whole.stops += part.stops;
        }
        parts << whole;
    }
    QList<QWidget*> ordered;
    for (const Placed& part : InReadingOrder(parts))
        ordered += part.stops;
    return ordered;
}

} // namespace

void ReadAsOneColumn(const QList<QWidget*>& controls, const QString& column) {
    for (QWidget* control : controls)
        control->setProperty(kReadingColumn, column);
}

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
