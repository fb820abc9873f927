#include "shell/status_panel_bar.h"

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

QLabel* StatusPanelBar::Panel(int panel) const {
    return panel >= 1 && panel <= kPanels ? panels_[panel - 1] : nullptr;
}

QString StatusPanelBar::PanelText(int panel) const {
    QLabel* label = Panel(panel);
    return label ? label->text() : QString();
}

void StatusPanelBar::SetPanelText(int panel, const QString& text) {
    if (QLabel* label = Panel(panel)) label->setText(text);
}

void StatusPanelBar::Clear() {
    for (QLabel* panel : panels_)
        panel->clear();
}

void StatusPanelBar::SetPanelWidthTwips(int panel, int twips) {
    if (!Panel(panel)) return;
    widthsTwips_[size_t(panel - 1)] = qMax(0, twips);
    LayOutPanels();
}

int StatusPanelBar::PanelWidthTwips(int panel) const {
    if (!Panel(panel)) return 0;
    const int set = widthsTwips_[size_t(panel - 1)];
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

void StatusPanelBar::LayOutPanels() {
    const int w = width();
    int left = 0;
    for (int i = 0; i < kPanels; ++i) {
        const int set = widthsTwips_[size_t(i)];
        const int share = w * (i + 1) / kPanels - w * i / kPanels;
        const int width = set > 0 ? TwipsToPixels(set) : share;
        panels_[i]->setGeometry(left, 0, width, height());
        left += width;
    }
}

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
    QFrame::mouseDoubleClickEvent(event);
}

WallpaperPicture::WallpaperPicture(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("imageFaciaB"));
}

bool WallpaperPicture::LoadPicture(const QString& path) {
    QImageReader reader(path);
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
    painter.drawImage(rect(), picture_);
}

void WallpaperPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    emit DblClick();
    QFrame::mouseDoubleClickEvent(event);
}

} // namespace velmora
