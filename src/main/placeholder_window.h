#pragma once

#include <QMainWindow>

namespace velmora {

// Stands until the real main window is built.
class PlaceholderWindow : public QMainWindow {
public:
    PlaceholderWindow();
};

} // namespace velmora
