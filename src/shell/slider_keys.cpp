#include "shell/slider_keys.h"

#include <QAbstractSlider>
#include <QEvent>

namespace velmora {

SliderKeys::SliderKeys(QAbstractSlider* slider) : QObject(slider) {
    setObjectName(QStringLiteral("SliderKeys"));
    slider->installEventFilter(this);
}

SliderKeys* SliderKeys::Of(QAbstractSlider* slider) {
    if (auto* keys = slider->findChild<SliderKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return keys;
    return new SliderKeys(slider);
}

bool SliderKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* slider = static_cast<QAbstractSlider*>(watched);
    const int before = slider->value();
    // The slider takes the key first, so the handlers see where it went.
    static_cast<QObject*>(slider)->event(event);
    if (slider->value() != before) emit Moved();
    // A key the slider does not use goes on to its parents as usual.
    return event->isAccepted();
}

} // namespace velmora
