#include "shell/status_line_box.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace velmora {

namespace {

// QLineEdit's own margin on each side of its text.
constexpr int kSideMargin = 2;

// Where a line may break: at a blank (which goes), after a mark inside a
// name ("." "-" ":" "_" "/" "\\"), or, where neither serves, after any letter.
enum class Break { Blank, Mark, Letter };

bool BreaksAt(const QString& text, qsizetype i, Break kind) {
    switch (kind) {
    case Break::Blank:
        return text.at(i) == u' ';
    case Break::Mark:
        return QStringView(u".-:_/\\").contains(text.at(i - 1)) && text.at(i) != u' ';
    case Break::Letter:
        return true;
    }
    return false;
}

// The two lines `text` breaks into where the longer one is shortest, both
// within `width`, of the first kind of break that gives any; none where no
// break fits.
QStringList TwoLines(const QString& text, const QFontMetrics& fm, int width) {
    for (const Break kind : {Break::Blank, Break::Mark, Break::Letter}) {
        QStringList best;
        int bestWidth = width + 1;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (!BreaksAt(text, i, kind)) continue;
            const QString first = text.left(i);
            const QString second = text.mid(kind == Break::Blank ? i + 1 : i);
            const int wider = qMax(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
            if (wider < bestWidth) {
                bestWidth = wider;
                best = {first, second};
            }
        }
        if (!best.isEmpty()) return best;
    }
    return {};
}

} // namespace

QRect StatusLineBox::TextRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.adjusted(kSideMargin, 0, -kSideMargin, 0);
}

StatusLineBox::Layout StatusLineBox::LayoutFor(const QString& text) const {
    ensurePolished();
    const QRect room = TextRoom();
    const int base = QFontInfo(font()).pixelSize();
    // Painted again and again, laid out once.
    if (text == laidOut_ && room == laidOutIn_ && font() == laidOutFrom_) return layout_;
    laidOut_ = text;
    laidOutIn_ = room;
    laidOutFrom_ = font();
    layout_ = Fit(text, room, base);
    return layout_;
}

StatusLineBox::Layout StatusLineBox::Fit(const QString& text, const QRect& room, int base) const {
    for (int size = base; size >= kLeastPixelSize; --size) {
        QFont f = font();
        f.setPixelSize(size);
        const QFontMetrics fm(f);
        // The cursor's pixel beside the text, as the box draws it.
        if (fm.horizontalAdvance(text) + 1 <= room.width()) return {size, {text}};
        if (2 * fm.height() > room.height()) continue;
        const QStringList lines = TwoLines(text, fm, room.width() - 1);
        if (!lines.isEmpty()) return {size, lines};
    }
    return {base, {}};
}

void StatusLineBox::paintEvent(QPaintEvent* event) {
    const Layout layout = LayoutFor(text());
    if (layout.lines.size() != 2 &&
        (layout.lines.isEmpty() || layout.pixelSize == QFontInfo(font()).pixelSize())) {
        // Whole in the box's own font, or whole in none: drawn as a line box.
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    QFont f = font();
    f.setPixelSize(layout.pixelSize);
    painter.setFont(f);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QRect room = TextRoom();
    const int lineHeight = QFontMetrics(f).height();
    int top = room.top() + (room.height() - lineHeight * int(layout.lines.size())) / 2;
    for (const QString& line : layout.lines) {
        painter.drawText(QRect(room.left(), top, room.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        top += lineHeight;
    }
}

} // namespace velmora
