#pragma once

#include "bootstrap/common/install_paths.h"
#include "bootstrap/common/trial_watch.h"
#include "startup/upgrade_undo.h"

#include <QString>

#include <memory>

namespace velmora {

class Clock;
class Dialogs;
class Shell;
class SingleInstance;

// The first start of a program that an upgrade installed under its trial
// name (TrialProgramName) beside the installed one. The upgrade counts as
// done only once the new program has shown that it runs here: its main
// window showed and it went on running, the window still shown, for the
// settled time after (kTrialSettledMs), or the user closed it through its
// own exit and it ended with success. The program notes each step in the
// record (NoteTrial); a held lock, a started process or a window that closes
// on its own proves nothing. It is started, with the trial's mark in its
// environment (which a launcher hands on to the program it starts), as the
// leader of a process group of its own, and counts with every process it
// started in this session, in whatever group (TrialWatch). The verdict is
// taken under the record's lock: a note that comes after it changes
// nothing. A program that ends otherwise, whose window does not show within the
// trial's length or that stops answering after it, is stopped whole;
// everything the upgrade changed is put back from the copies in Temp
// (UndoUpgrade), the new files kept in Temp/"Upgrade leftovers <stamp>"; the
// user is told which file failed, what was put back and where the new files
// are; and the old program, which stayed in place throughout, starts. A
// program that runs is renamed into place.
class ProgramTrial {
  public:
    // settledMs: how long the program must stay after its window showed
    // (kTrialSettledMs outside tests).
    ProgramTrial(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs, Shell& shell,
                 qint64 trialMs, qint64 settledMs);

    // How long the bootstraps give a new program to show its window.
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

    // After Runs: the user closed the new program within its trial, so
    // nothing of Velmora runs; the caller starts it after its message (the
    // one case where the message says it restarts).
    bool ClosedByUser() const { return closedByUser_; }
    // After Runs, looked at when the caller tells: Restarts when nothing of
    // the program runs any more (closed by the user within its trial, or
    // ended since it proved itself: the caller starts it after its box),
    // else RunsOn.
    AfterUpgrade Then();
    // What the upgrade set aside and has not told yet, for the run's last
    // box; empty when nothing.
    const QString& SetAside() const { return setAside_; }

  private:
    // Empty when the program showed that it runs; otherwise why not, and
    // what it started is stopped.
    QString Watch(TrialWatch& watch, const QString& mark);
    // Takes the folder's lock into `lock`; false when it cannot be made or
    // another program holds it (`held`).
    bool TakeBack(std::unique_ptr<SingleInstance>& lock, bool* held);
    // With the folder's lock when the caller still holds it; else it is
    // taken again.
    Outcome PutBack(const QString& why, std::unique_ptr<SingleInstance> lock = nullptr);

    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    qint64 trialMs_;
    qint64 settledMs_;
    bool closedByUser_ = false;
    QString setAside_;
    std::unique_ptr<TrialWatch> watch_;
};

} // namespace velmora
