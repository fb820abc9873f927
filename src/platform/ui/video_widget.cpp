/*
 * Each new frame schedules a repaint, which has the player render into a reused image and paints
 * that over the whole widget, black when there is no frame.
 */
#include "platform/ui/video_widget.h"

#include <QPainter>

#include "platform/media/movie_player.h"

namespace velmora {

VideoWidget::VideoWidget(MoviePlayer& player, QWidget* parent) : QWidget(parent), player_(&player) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&player, &MoviePlayer::FrameReady, this, qOverload<>(&QWidget::update));
    connect(&player, &MoviePlayer::VideoScaleChanged, this, &QWidget::updateGeometry);
    connect(&player, &MoviePlayer::FrameReady, this, &QWidget::updateGeometry);
}

QSize VideoWidget::sizeHint() const {
    if (!player_ || player_->VideoSize().isEmpty()) return QSize(320, 240);
    const QSize video = player_->VideoSize();
    return QSize(video.width() * player_->VideoScaleX() / 100,
                 video.height() * player_->VideoScaleY() / 100);
}

void VideoWidget::paintEvent(QPaintEvent*) {
    // The image counts physical pixels, the painter logical ones: a 320x240 widget at ratio 1.5
    // renders 480x360, which drawImage fits back into rect().
    const QSize target = size() * devicePixelRatio();
    if (frame_.size() != target) frame_ = QImage(target, QImage::Format_RGB32);
    if (!player_ || !player_->RenderFrame(frame_)) frame_.fill(Qt::black);
    QPainter painter(this);
    painter.drawImage(rect(), frame_);
}

} // namespace velmora
