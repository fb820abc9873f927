/*
 * Draws a status bar of numbered text panels and a picture stretched to its widget's area, and
 * turns mouse events on both into signals. The bar keeps three arrays in step by panel index: the
 * labels, the widths asked for and the tool tips. A change of text or asked width, or a resize,
 * ends in LayOutPanels, which works out the panels' places afresh from the asked widths, so
 * borrowed room never builds up from one layout to the next. The labels ignore the mouse; the bar
 * receives it and finds the panel from the position.
 */
#include "shell/status_panel_bar.h"

#include <algorithm>

#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "shell/twips.h"

namespace velmora {

StatusPanelBar::StatusPanelBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    setAutoFillBackground(true);
    for (int i = 0; i < kPanels; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        panels_[i] = panel;
    }
}

// Maps the 1-based number to the 0-based array and gives null outside the range. The other methods
// that take a panel number test this result before they index an array.
QLabel* StatusPanelBar::Panel(int panel) const {
    return panel >= 1 && panel <= kPanels ? panels_[panel - 1] : nullptr;
}

QString StatusPanelBar::PanelText(int panel) const {
    QLabel* label = Panel(panel);
    return label ? label->text() : QString();
}

void StatusPanelBar::SetPanelText(int panel, const QString& text) {
    QLabel* label = Panel(panel);
    if (!label) return;
    label->setText(text);
    LayOutPanels();
}

void StatusPanelBar::Clear() {
    for (QLabel* panel : panels_)
        panel->clear();
    LayOutPanels();
}

void StatusPanelBar::SetPanelWidthTwips(int panel, int twips) {
    if (!Panel(panel)) return;
    // Zero stands for "not set", so a negative width also returns the panel to its equal share.
    widthsTwips_[size_t(panel - 1)] = qMax(0, twips);
    LayOutPanels();
}

int StatusPanelBar::PanelWidthTwips(int panel) const {
    if (!Panel(panel)) return 0;
    const int set = widthsTwips_[size_t(panel - 1)];
    // A set width comes back as asked, even while the panel is drawn wider or narrower through
    // borrowing; one not set reports its drawn width.
    return set > 0 ? set : PixelsToTwips(Panel(panel)->width());
}

void StatusPanelBar::SetPanelToolTip(int panel, const QString& text) {
    if (Panel(panel)) toolTips_[size_t(panel - 1)] = text;
}

QString StatusPanelBar::PanelToolTip(int panel) const {
    return Panel(panel) ? toolTips_[size_t(panel - 1)] : QString();
}

bool StatusPanelBar::event(QEvent* event) {
    // The panels let the mouse through to the bar, so the bar shows their
    // tool tips.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int panel = PanelAt(help->pos());
        const QString tip = panel ? toolTips_[size_t(panel - 1)] : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QFrame::event(event);
}

void StatusPanelBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayOutPanels();
}

// The widths were made for a narrower font than this machine may have: a
// panel whose text is cut borrows the room its neighbours' texts leave
// unused (and the bar's own room past the last panel), so "Dept: " and
// "WT: " keep their names. The widths set stay as they were.
void StatusPanelBar::LayOutPanels() {
    const int w = width();
    std::array<int, kPanels> widths{};
    std::array<int, kPanels> needs{};
    int onBar = 0; // the panels that lie wholly on the bar
    int used = 0;
    for (int i = 0; i < kPanels; ++i) {
        const int set = widthsTwips_[size_t(i)];
        // Subtracting rounded-down boundaries makes the shares add up to w exactly: a bar of 100
        // gives 14, 14, 14, 15, 14, 14, 15.
        const int share = w * (i + 1) / kPanels - w * i / kPanels;
        widths[size_t(i)] = set > 0 ? TwipsToPixels(set) : share;
        if (used + widths[size_t(i)] <= w) {
            used += widths[size_t(i)];
            onBar = i + 1;
        }
        needs[size_t(i)] = TextWidth(*panels_[size_t(i)]);
    }
    int spare = w - used;
    int missing = 0;
    for (int i = 0; i < onBar; ++i)
        missing += qMax(0, needs[size_t(i)] - widths[size_t(i)]);
    if (missing > 0) {
        // Lenders with the most room to spare give first.
        std::array<int, kPanels> order{};
        for (int i = 0; i < kPanels; ++i)
            order[size_t(i)] = i;
        std::stable_sort(order.begin(), order.begin() + onBar, [&](int a, int b) {
            return widths[size_t(a)] - needs[size_t(a)] > widths[size_t(b)] - needs[size_t(b)];
        });
        // The bar's free room goes first, then the neighbours' unused room. With widths 50, 80,
        // 60, needs 70, 40, 55 and 5 free, 20 is missing: 5 comes from the bar, 15 from the second
        // panel, and the widths end as 70, 65, 60.
        int lent = qMin(missing, spare);
        spare -= lent;
        for (int k = 0; k < onBar && lent < missing; ++k) {
            const int i = order[size_t(k)];
            // A panel that is itself cut has no room here, and a lender is never taken below its
            // own need, so it cannot become a borrower in the next loop.
            const int room = qMax(0, widths[size_t(i)] - needs[size_t(i)]);
            const int give = qMin(room, missing - lent);
            widths[size_t(i)] -= give;
            lent += give;
        }
        // Handed out from the left: when less was lent than is missing, the leftmost cut panels
        // are filled first.
        for (int i = 0; i < onBar && lent > 0; ++i) {
            const int take = qMin(lent, qMax(0, needs[size_t(i)] - widths[size_t(i)]));
            widths[size_t(i)] += take;
            lent -= take;
        }
    }
    int left = 0;
    for (int i = 0; i < kPanels; ++i) {
        panels_[size_t(i)]->setGeometry(left, 0, widths[size_t(i)], height());
        left += widths[size_t(i)];
    }
}

int StatusPanelBar::TextWidth(const QLabel& panel) {
    // An empty panel needs nothing, so its whole width can be lent.
    if (panel.text().isEmpty()) return 0;
    // The frame, and the indent a framed label keeps from its edge.
    const int frame = panel.frameWidth();
    const int indent =
        panel.indent() >= 0 ? panel.indent() : panel.fontMetrics().horizontalAdvance(u'x') / 2;
    return panel.fontMetrics().size(0, panel.text()).width() + 2 * (frame + panel.margin()) +
           indent;
}

// Returns the 1-based panel number, or 0 where there is none, which the callers test as false.
int StatusPanelBar::PanelAt(const QPoint& pos) const {
    for (int i = 0; i < kPanels; ++i)
        if (panels_[i]->geometry().contains(pos)) return i + 1;
    return 0;
}

void StatusPanelBar::mousePressEvent(QMouseEvent* event) {
    if (int panel = PanelAt(event->position().toPoint())) emit PanelClick(panel);
    QFrame::mousePressEvent(event);
}

void StatusPanelBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (int panel = PanelAt(event->position().toPoint())) emit PanelDblClick(panel);
    // QWidget's default handler calls mousePressEvent, so a double-click on a panel emits
    // PanelClick, PanelDblClick and PanelClick again.
    QFrame::mouseDoubleClickEvent(event);
}

WallpaperPicture::WallpaperPicture(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("imageFaciaB"));
}

bool WallpaperPicture::LoadPicture(const QString& path) {
    QImageReader reader(path);
    // Read into a local first, so a failed load leaves the old picture and its path untouched.
    QImage image = reader.read();
    if (image.isNull()) return false;
    picture_ = std::move(image);
    path_ = path;
    update();
    return true;
}

void WallpaperPicture::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fills the whole rectangle without keeping the picture's proportions, scaling from the
    // full-size image at each paint, so repeated resizing loses no quality.
    painter.drawImage(rect(), picture_);
}

void WallpaperPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    emit DblClick();
    QFrame::mouseDoubleClickEvent(event);
}

} // namespace velmora
