/*
 * Keeps one flag beside Qt's stack of override cursors, so a cursor pushed here is popped once and
 * repeated calls do nothing.
 */
#include "worklists/ui/screen_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace velmora {

void ScreenPointer::Hourglass() {
    if (hourglass_) return;
    hourglass_ = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void ScreenPointer::Arrow() {
    if (!hourglass_) return;
    hourglass_ = false;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace velmora
