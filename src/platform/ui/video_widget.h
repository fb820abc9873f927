#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace velmora {

class MoviePlayer;

// The player's picture: draws the open video's frames into a software image,
// so it works on every platform plugin, offscreen included. Its preferred
// size is the video's size at the player's video scale.
class VideoWidget : public QWidget {
    Q_OBJECT
  public:
    explicit VideoWidget(MoviePlayer& player, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The last frame drawn (black when there was none).
    const QImage& LastFrame() const { return frame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<MoviePlayer> player_;
    QImage frame_;
};

} // namespace velmora
