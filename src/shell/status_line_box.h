#pragma once

#include <QLineEdit>
#include <QStringList>

namespace velmora {

// A one-line status box that shows a text wider than itself whole: in a
// smaller font, or in two lines, whichever keeps the larger font, down to
// kLeastPixelSize. A text that fits neither way shows its start, as any line
// box does. The box's text stays the text written, word for word.
class StatusLineBox : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

    // The smallest font, in pixels, the box draws a text in.
    static constexpr int kLeastPixelSize = 8;

    // How the box shows a text: its lines (one or two; none where the text
    // fits no way) in a font of `pixelSize` pixels.
    struct Layout {
        int pixelSize = 0;
        QStringList lines;
    };
    // The layout of `text` at the box's present size and font.
    Layout LayoutFor(const QString& text) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Where the text goes: inside the frame, less the line box's side margins.
    QRect TextRoom() const;
    // The largest font, from the box's own (`base` pixels), that shows
    // `text` whole in `room`, in one line or two.
    Layout Fit(const QString& text, const QRect& room, int base) const;

    // The last text laid out, where, from which font, and how.
    mutable QString laidOut_;
    mutable QRect laidOutIn_;
    mutable QFont laidOutFrom_;
    mutable Layout layout_;
};

} // namespace velmora
