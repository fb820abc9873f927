#include "platform/ui/window_topmost.h"

#include <QWidget>

namespace velmora {

void SetWindowTopmost(QWidget* window, bool topmost) {
    if (!window) return;
    window = window->window();
    // Changing the flag re-creates the native window; doing it only on a
    // change keeps activation (which calls this) from activating again.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
    const bool wasVisible = window->isVisible();
    const Qt::WindowStates state = window->windowState();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (wasVisible) {
        window->setWindowState(state);
        window->show();
    }
}

} // namespace velmora
