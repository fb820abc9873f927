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

// The first start of a program that an upgrade put in place. The upgrade
// counts as done only once the new program has shown that it runs here: it
// took the program folder's instance lock and confirmed the record on trial
// (ConfirmUpgradedProgramRuns), or holds that lock when the wait ends. One
// that ends first, or does not get there within the time, is stopped; the
// settings and then the program it replaced are put back from their copies
// in Temp, so that the old program never meets the new settings; the new
// ones are kept in Temp/"Upgrade leftovers <stamp>"; the user is told which
// file failed, where it was set aside and what to do; and the old program
// starts.
class ProgramTrial {
  public:
    ProgramTrial(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs, Shell& shell,
                 qint64 trialMs);

    enum class Outcome {
        Runs,    // the new program showed that it runs: the upgrade is kept
        PutBack, // it did not: the old program is back and was started
        Stuck    // it did not, and the old one could not be put back: told what to do
    };
    // Puts the record on trial and starts the main program with "1". What is
    // put back: the copy kept of the program the upgrade replaced and, when
    // it replaced the settings database too, the copy kept of that (empty:
    // there was none, and the new one only goes aside). The caller's lock on
    // the program folder is let go for the start and taken again before
    // anything is put back.
    Outcome Run(std::unique_ptr<SingleInstance> lock, const QString& keptProgram,
                bool settingsReplaced = false, const QString& keptSettings = QString());

    // The message of an upgrade that is done.
    static void TellUpgraded(Dialogs& dialogs);

  private:
    // Empty when the program showed that it runs; otherwise why not, and
    // `lock` holds the folder again (none when the lock cannot be made).
    // onTrial: the record was put on trial; else only the lock can tell.
    QString Watch(ProcessWatch& watch, bool onTrial, std::unique_ptr<SingleInstance>& lock);
    // Takes the folder's lock into `lock`; false when another program of the
    // folder holds it (`held`: the one just put there runs) or it cannot be
    // made.
    bool TakeBack(std::unique_ptr<SingleInstance>& lock, bool* held);
    // The record is no longer on trial: the new program confirmed it.
    bool Confirmed() const;
    Outcome PutBack(const QString& keptProgram, bool settingsReplaced, const QString& keptSettings,
                    const QString& why, std::unique_ptr<SingleInstance> lock);

    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    qint64 trialMs_;
};

} // namespace velmora
