#pragma once

class QWidget;

namespace velmora {

// The hourglass on the main window alone, from Show to Arrow or the end of
// the scope: the progress panels and their Cancel buttons keep the arrow
// they carry, which an application-wide pointer would hide. Nested, only
// the one that set it gives the arrow back. The exit request reads it as
// "a long operation runs".
class WindowHourglass {
  public:
    explicit WindowHourglass(QWidget& window) : window_(window) {}
    ~WindowHourglass() { Arrow(); }
    WindowHourglass(const WindowHourglass&) = delete;
    WindowHourglass& operator=(const WindowHourglass&) = delete;

    void Show();
    void Arrow();

  private:
    QWidget& window_;
    bool owner_ = false;
};

} // namespace velmora
