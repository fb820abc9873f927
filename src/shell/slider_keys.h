#pragma once

#include <QObject>

class QAbstractSlider;

namespace velmora {

// The keyboard's counterpart of a slider's mouse release: Moved follows every
// key that moved the slider (arrows, Page Up/Down, Home, End), and no other.
// One per slider, owned by it.
class SliderKeys : public QObject {
    Q_OBJECT
  public:
    // The slider's own, made at the first call.
    static SliderKeys* Of(QAbstractSlider* slider);

  signals:
    void Moved();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit SliderKeys(QAbstractSlider* slider);
};

} // namespace velmora
