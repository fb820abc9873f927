#pragma once

#include <QString>

#include <memory>

#include "app/app_context.h"
#include "platform/media/mpv_handle.h"

namespace velmora {

class Clock;
class Dialogs;
class InitSplashWindow;
class MainWindowExit;
class MainWindowLoad;
class ProgramEnd;
class Shell;
struct SubsystemServices;
class frmMain;

// One run of Velmora: the splash, and once it hands over, the main window
// with its services, load and exit steps. main() runs it on the desktop's
// boxes and shell and the default sound and picture outputs.
class VelmoraProgram {
  public:
    VelmoraProgram(const QString& programFolder, Clock& clock, Dialogs& dialogs, Shell& shell,
                   MediaOutputs outputs = MediaOutputs());
    ~VelmoraProgram();
    VelmoraProgram(const VelmoraProgram&) = delete;
    VelmoraProgram& operator=(const VelmoraProgram&) = delete;

    // Runs the splash's load; false when the program ends there (the event
    // loop is not to be started then).
    bool Start();

    // Once the event loop has ended: what keeps the program folder this
    // run's until the work left on a share has ended (main() waits for it).
    std::unique_ptr<ProgramEnd> End();

    AppContext& Context() { return context_; }
    // The main window once the splash has handed over (null before).
    frmMain* MainWindow() const { return main_.get(); }

  private:
    void ShowMainWindow();

    AppContext context_;
    MediaOutputs outputs_;
    std::unique_ptr<InitSplashWindow> splash_;
    std::unique_ptr<frmMain> main_;
    std::unique_ptr<SubsystemServices> services_;
    std::unique_ptr<MainWindowExit> exitStep_;
    std::unique_ptr<MainWindowLoad> loadStep_;
};

} // namespace velmora
