#pragma once

#include "bootstrap/common/install_paths.h"
#include "startup/upgrade_undo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

class Clock;
class Dialogs;
class Shell;

// The upgrade bootstrap's one run: with any argument it puts the delivered
// settings database in the live one's place, keeping the old one in Temp,
// removes the Upgrade folder and restarts the main program; without one it
// ends touching nothing. The live database is replaced only by a checked
// copy in one rename, so it is never missing and never half-written. When the
// upgrade replaced the program too, the new one has trialMs to show its
// window and settledMs to show that it stays (ProgramTrial), or both go back.
class UpgradeBootstrap {
  public:
    UpgradeBootstrap(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs, Shell& shell,
                     qint64 lockWaitMs, qint64 trialMs, qint64 settledMs);

    // The program's exit code.
    int Run(const QStringList& args);

  private:
    struct Swap {
        bool swapped = false; // the delivered database is the live one
        QString failure;      // what went wrong, as a sentence
        QString keptLive;     // where the replaced live database was kept
    };
    Swap SwapDatabase(const QDateTime& stamp);
    // `more` ends the text; `then` says what runs now.
    void TellSwappedBut(const QString& failure, const QString& more, AfterUpgrade then);
    static QString SwappedButText(const QString& failure, const QString& more, AfterUpgrade then);

    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    qint64 lockWaitMs_;
    qint64 trialMs_;
    qint64 settledMs_;
};

} // namespace velmora
