#pragma once

#include "bootstrap/common/install_paths.h"
#include "bootstrap/common/trial_watch.h"
#include "startup/upgrade_record.h"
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
    ~ProgramTrial();
    ProgramTrial(const ProgramTrial&) = delete;
    ProgramTrial& operator=(const ProgramTrial&) = delete;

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
    // After Runs, called once, as the last box is about to show (the trial's
    // record stays open until then): Restarts when nothing of the program
    // is to run on (the user closed it within its trial or as it proved
    // itself, noted by now, or it ended since): the caller starts it after
    // its box, and an exit under way is waited for first. Else RunsOn. The
    // trial's record is closed: a note of the program after this changes
    // nothing. Unless it restarts, the record's lock is held and the record
    // closed only at Told(), so that an exit the user takes meanwhile comes
    // after the box that says the program runs on.
    AfterUpgrade Then();
    // The box Then() settled has shown (or nothing is told): the trial's
    // record is closed and let go.
    void Told();
    // What the upgrade set aside and has not told yet, for the run's last
    // box; empty when nothing.
    const QString& SetAside() const { return setAside_; }

  private:
    // Why the program did not show that it runs, and what to do about it.
    struct Failure {
        QString why;
        UndoAdvice advice = UndoAdvice::MadeForThisComputer;
    };
    // No `why` when the program showed that it runs; otherwise why not, and
    // what it started is stopped.
    Failure Watch(TrialWatch& watch, const QString& mark);
    // Takes the folder's lock into `lock`; false when it cannot be made or
    // another program holds it (`held`).
    bool TakeBack(std::unique_ptr<SingleInstance>& lock, bool* held);
    // With the folder's lock when the caller still holds it; else it is
    // taken again.
    Outcome PutBack(const Failure& failure, std::unique_ptr<SingleInstance> lock = nullptr);

    InstallPaths paths_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    qint64 trialMs_;
    qint64 settledMs_;
    bool closedByUser_ = false;
    QString mark_; // the mark the program was started with
    QString setAside_;
    std::unique_ptr<TrialWatch> watch_;
    std::unique_ptr<UpgradeRecordLock> held_; // from Then() until Told()
};

} // namespace velmora
