#pragma once

#include <QLabel>

namespace velmora {

// A label whose every caption write runs its change handling, the same
// caption included: the Current time label's window caption and Remaining
// time follow each write. Writers hold it by this type, since QLabel's own
// setText cannot announce itself.
class CaptionLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;

    void setText(const QString& text);

  signals:
    void Change();
};

} // namespace velmora
