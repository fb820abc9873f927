#pragma once

namespace velmora {

// The screen's mouse pointer as the work lists set it: the hourglass or the
// arrow. Setting the hourglass twice needs one arrow, as with the screen's
// own pointer; the arrow gives back what an owner set.
class ScreenPointer {
  public:
    ScreenPointer() = default;
    ~ScreenPointer() { Arrow(); }
    ScreenPointer(const ScreenPointer&) = delete;
    ScreenPointer& operator=(const ScreenPointer&) = delete;

    void Hourglass();
    void Arrow();

  private:
    bool hourglass_ = false;
};

} // namespace velmora
