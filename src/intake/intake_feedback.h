#pragma once

#include <QString>

namespace velmora {

// Colours of the intake status lights.
enum class LightColor { ButtonFace, Yellow, Green, Red };

// The intake status lights of the Available view.
enum class IntakeLight { Ftp, Ds2, Import, Eu2, Ew2, UpdateFileList };
// The progress labels the intake steps write.
enum class IntakeLabel { FtpParsing, FtpWait, AutoRefresh1, AutoRefresh2 };

// The window's names of the lights and labels ("shapeFtp", "lblFtpWait", ...).
QString IntakeLightName(IntakeLight light);
QString IntakeLabelName(IntakeLabel label);

// What the intake steps show while they work: the status lights and the
// progress labels. The main window implements it; tests record it.
class IntakeFeedback {
  public:
    virtual ~IntakeFeedback() = default;
    virtual void SetLight(IntakeLight light, LightColor color) = 0;
    virtual void SetLabel(IntakeLabel label, const QString& text) = 0;
    // Lets the interface run between files (the long loops yield here).
    virtual void ProcessEvents() = 0;
};

// Shows nothing; for work done before any window exists.
class NullIntakeFeedback : public IntakeFeedback {
  public:
    void SetLight(IntakeLight, LightColor) override {}
    void SetLabel(IntakeLabel, const QString&) override {}
    void ProcessEvents() override {}
};

} // namespace velmora
