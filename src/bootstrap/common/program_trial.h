#pragma once

#include "bootstrap/common/install_paths.h"

#include <QString>

#include <memory>

namespace velmora {

class Clock;
class Dialogs;
class ProcessWatch;
class Shell;
class SingleInstance;

// The first start of a program that an upgrade installed under its trial
// name (TrialProgramName) beside the installed one. The upgrade counts as
// done only once the new program has shown that it runs here: its start-up
// went through and it confirmed the record on trial
// (ConfirmUpgradedProgramRuns), or it holds the folder's lock when the wait
// ends. It is started as the leader of a process group of its own, and
// counts with every process of that group: the group has ended when all of
// them have. A group that ends first, or does not get there within the time,
// is stopped whole; everything the upgrade changed is put back from the
// copies in Temp (UndoUpgrade), the new files kept in Temp/"Upgrade leftovers
// <stamp>"; the user is told which file failed, what was put back and where
// the new files are; and the old program, which stayed in place throughout,
// starts. A program that runs is renamed into place.
class ProgramTrial {
  public:
    ProgramTrial(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs, Shell& shell,
                 qint64 trialMs);

    // How long the bootstraps give a new program to show that it runs.
    static constexpr qint64 kTrialLengthMs = 60000;

    enum class Outcome {
        Runs,    // the new program showed that it runs: it is in place, the upgrade kept
        PutBack, // it did not: the old program is back and was started
        Stuck    // it did not, and not all could be put back: told what to do
    };
    // Puts the record on trial and starts the program under its trial name
    // with "1". The caller's lock on the program folder is let go for the
    // start and taken again before anything is put back.
    Outcome Run(std::unique_ptr<SingleInstance> lock);

    // The message of an upgrade that is done; `more` follows it.
    static void TellUpgraded(Dialogs& dialogs, const QString& more = QString());

  private:
    // Empty when the program showed that it runs; otherwise why not, and
    // `lock` holds the folder again (none when the lock cannot be made).
    // onTrial: the record was put on trial; else only the lock can tell.
    QString Watch(ProcessWatch& watch, bool onTrial, std::unique_ptr<SingleInstance>& lock);
    // Takes the folder's lock into `lock`; false when another program of the
    // folder holds it (`held`: the one just put there runs) or it cannot be
    // made.
    bool TakeBack(std::unique_ptr<SingleInstance>& lock, bool* held);
    // The new program confirmed the record on trial.
    bool Confirmed() const;
    Outcome PutBack(const QString& why, std::unique_ptr<SingleInstance> lock);

    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    qint64 trialMs_;
};

} // namespace velmora
