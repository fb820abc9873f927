#pragma once

class QWidget;

namespace velmora {

// Puts a top-level window into or out of the always-on-top band. Only the
// stacking changes: position, size, visibility and state are kept. A null
// window is ignored.
void SetWindowTopmost(QWidget* window, bool topmost);

} // namespace velmora
