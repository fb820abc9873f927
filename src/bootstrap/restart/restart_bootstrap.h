#pragma once

#include "bootstrap/common/install_paths.h"

#include <QStringList>

namespace velmora {

class Clock;
class Dialogs;
class Shell;

// The restart bootstrap's one run: "1" restarts the main program, "" installs
// the upgrade and restarts, "2" first copies the live settings database into
// the Upgrade folder; anything else ends at once. Nothing is touched before
// the main program's instance lock is free. After an upgrade that replaced
// the program, the new one has trialMs to show its window and settledMs to
// show that it stays (ProgramTrial).
class RestartBootstrap {
  public:
    RestartBootstrap(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs, Shell& shell,
                     qint64 lockWaitMs, qint64 trialMs, qint64 settledMs);

    // The program's exit code.
    int Run(const QStringList& args);

  private:
    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    qint64 lockWaitMs_;
    qint64 trialMs_;
    qint64 settledMs_;
};

} // namespace velmora
