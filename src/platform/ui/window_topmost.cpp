#include "platform/ui/window_topmost.h"

#include <QWidget>
#include <QWindow>

namespace velmora {

void SetWindowTopmost(QWidget* window, bool topmost) {
    if (!window) return;
    window = window->window();
    // Only on a change: activation calls this, and must not activate again.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    // A shown window is told in place: hiding and showing it again (what the
    // widget's own flag change does) leaves the desktop's focus on it while
    // the application no longer counts it active, so typed keys reach no
    // control.
    if (window->isVisible() && window->windowHandle()) {
        window->overrideWindowFlags(flags);
        window->windowHandle()->setFlags(flags);
        return;
    }
    window->setWindowFlags(flags);
}

} // namespace velmora
