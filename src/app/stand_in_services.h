#pragma once

// What the main window's load step and exit call in the subsystems that are
// not built yet, named as the rest of the program knows them. Each class
// here does the least its callers rely on; the subsystem that owns it
// replaces it. Each is handed only what it uses; where one needs another,
// it calls a hook that SubsystemServices wires. Handlers are virtual so that
// tests can watch the calls.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "player/pedal_test_frame.h"

namespace velmora {

class frmMain;
struct RunState;

// The job lifecycle: the Save of the open dictation.
class JobLifecycle {
  public:
    JobLifecycle(RunState& state, frmMain& window);
    virtual ~JobLifecycle() = default;
    // Stand-in: ends the job and gives the window its full height back.
    virtual void cmdSave_Click();

  protected:
    RunState& state_;
    frmMain& window_;
};

} // namespace velmora
