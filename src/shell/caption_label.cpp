/*
 * Stores the caption first and then emits Change, so a handler reads the new text.
 */
#include "shell/caption_label.h"

namespace velmora {

void CaptionLabel::setText(const QString& text) {
    QLabel::setText(text);
    emit Change();
}

} // namespace velmora
