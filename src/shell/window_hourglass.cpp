/*
 * Sets and unsets the wait cursor of one window; a Show that finds it already set there leaves
 * owner_ false, making its Arrow a no-op.
 */
#include "shell/window_hourglass.h"

#include <QCursor>
#include <QWidget>

namespace velmora {

void WindowHourglass::Show() {
    if (owner_) return;
    if (window_.testAttribute(Qt::WA_SetCursor) && window_.cursor().shape() == Qt::WaitCursor)
        return;
    window_.setCursor(Qt::WaitCursor);
    owner_ = true;
}

void WindowHourglass::Arrow() {
    if (!owner_) return;
    window_.unsetCursor();
    owner_ = false;
}

} // namespace velmora
