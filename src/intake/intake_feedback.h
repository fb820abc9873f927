#pragma once

#include <QString>

namespace velmora {

// Colours of the intake status lights.
enum class LightColor { ButtonFace, Yellow, Green, Red };

// What the intake steps show while they work: the status lights (by their
// window names, "shapeFtp", "shapedS2", ...) and progress labels (by name,
// "lblAutoRefreshQueueList1", ...). The main window implements it; tests
// record it.
class IntakeFeedback {
public:
    virtual ~IntakeFeedback() = default;
    virtual void SetLight(const QString& shapeName, LightColor color) = 0;
    virtual void SetLabel(const QString& labelName, const QString& text) = 0;
    // Lets the interface run between files (the long loops yield here).
    virtual void ProcessEvents() = 0;
};

// Shows nothing; for work done before any window exists.
class NullIntakeFeedback : public IntakeFeedback {
public:
    void SetLight(const QString&, LightColor) override {}
    void SetLabel(const QString&, const QString&) override {}
    void ProcessEvents() override {}
};

} // namespace velmora
