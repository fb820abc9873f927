#include "bootstrap/common/program_trial.h"

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "platform/core/shell.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_leftovers.h"
#include "startup/upgrade_record.h"
#include "startup/upgrade_undo.h"

#include <QDir>
#include <QRandomGenerator>
#include <QThread>

#include <unistd.h>

namespace velmora {

namespace {

// A mark no earlier trial had: only the program started for this one is heard.
// How often the trial looks at the program and its record.
constexpr unsigned long kLookMs = 50;

QString NewTrialMark() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

} // namespace

ProgramTrial::ProgramTrial(const InstallPaths& paths, const Clock& clock, Dialogs& dialogs,
                           Shell& shell, qint64 trialMs, qint64 settledMs)
    : paths_(paths), clock_(clock), dialogs_(dialogs), shell_(shell), trialMs_(trialMs),
      settledMs_(settledMs) {}

ProgramTrial::Outcome ProgramTrial::Run(std::unique_ptr<SingleInstance> lock) {
    const QString folder = paths_.InstallFolder();
    UpgradeRecord trial = UpgradeRecord::Read(folder);
    setAside_ = SetAsideText(folder, trial);
    trial.state = UpgradeRecord::State::Trial;
    trial.trialMark = NewTrialMark();
    // The program on trial runs in this session; one a launcher detached
    // into another is not watched here and must not run (RunningOnTrial).
    // In a container the session may be out of sight (0): noted all the
    // same, as no detached program's own session is.
    trial.trialSession = qint64(::getsid(0));
    // Without the record on trial the program could show nothing: it is
    // not started.
    if (!trial.Write(folder))
        return PutBack({QStringLiteral("its trial could not be noted in \"%1\"")
                            .arg(QDir::toNativeSeparators(UpgradeRecord::PathIn(folder))),
                        UndoAdvice::TryAgain},
                       std::move(lock));
    // The new program takes the folder itself.
    lock.reset();
    qint64 pid = 0;
    // The mark goes with the program and whatever its launcher starts; this
    // program keeps none of it. What the launcher leaves behind comes to us.
    qputenv(TrialMarkVariable(), trial.trialMark.toLatin1());
    TrialWatch::FollowOrphans(true);
    const bool started =
        shell_.StartProgram(Paths::Join(folder, TrialProgramName()), {QStringLiteral("1")}, folder,
                            &pid, StartMode::OwnGroup);
    qunsetenv(TrialMarkVariable());
    if (!started) {
        TrialWatch::FollowOrphans(false);
        return PutBack(
            {QStringLiteral("the system did not start it"), UndoAdvice::MadeForThisComputer});
    }
    watch_ = std::make_unique<TrialWatch>(pid);
    mark_ = trial.trialMark;
    for (;;) {
        const Failure failed = Watch(*watch_, trial.trialMark);
        if (!failed.why.isEmpty()) return PutBack(failed);
        // It runs: it goes in place of the old one, which is kept in Temp.
        // Judged under the record's lock, and only as the record still says:
        // an exit noted first is followed to the program's end.
        // The record stays open: the user's exit is noted until the last
        // box settles what it says (Then).
        switch (PutProvenProgramInPlace(folder, !closedByUser_, false)) {
        case ProvenInPlace::Moved:
        case ProvenInPlace::WasInPlace:
            return Outcome::Runs;
        case ProvenInPlace::NotProven:
            continue;
        case ProvenInPlace::Failed:
            break;
        }
        const bool runs = !closedByUser_ && !watch_->Ended();
        dialogs_.Tell(
            QStringLiteral("Velmora - Upgrade Not Finished"),
            QStringLiteral("The upgraded program %1, but \"%2\" could not take the "
                           "place of \"%3\". ")
                    .arg(runs ? QStringLiteral("runs") : QStringLiteral("ran and has ended"),
                         QDir::toNativeSeparators(Paths::Join(folder, TrialProgramName())),
                         QDir::toNativeSeparators(paths_.MainProgram())) +
                (runs ? QStringLiteral("It goes on running; Velmora finishes the upgrade when it "
                                       "next starts.")
                      : QStringLiteral("Velmora is not started now; it finishes the upgrade when "
                                       "it next starts.")) +
                (setAside_.isEmpty() ? QString() : QStringLiteral("\n\n") + setAside_),
            DialogIcon::Warning);
        return Outcome::Stuck;
    }
}

AfterUpgrade ProgramTrial::Then() {
    const QString folder = paths_.InstallFolder();
    // Settled under the record's lock: an exit the program noted by now met
    // the proof. Otherwise the lock is kept, the trial open, until the box
    // that says what runs has shown (Told): an exit the user takes meanwhile
    // waits for it, then finds the trial closed, and is the user's ending of
    // the upgraded program the box said runs on.
    held_ = std::make_unique<UpgradeRecordLock>(folder);
    const UpgradeRecord record = UpgradeRecord::Read(folder);
    const bool exited = closedByUser_ ||
                        (record.trialMark == mark_ && record.state == UpgradeRecord::State::Exited);
    if (!exited) return watch_ && watch_->Ended() ? AfterUpgrade::Restarts : AfterUpgrade::RunsOn;
    Told();
    // It is ending: it starts again once it has ended (a start before then
    // would find it still holding the folder). One that does not end in a
    // trial's length is stopped.
    if (watch_) {
        const qint64 until = clock_.MonotonicMs() + trialMs_;
        while (!watch_->Ended() && clock_.MonotonicMs() < until)
            QThread::msleep(kLookMs);
        if (!watch_->Ended()) watch_->Stop();
    }
    return AfterUpgrade::Restarts;
}

void ProgramTrial::Told() {
    if (!held_) return;
    // Closed last, under the lock: a note after this finds no trial to note.
    const QString folder = paths_.InstallFolder();
    if (UpgradeRecord::Read(folder).ProgramProven()) UpgradeRecord::AfterRun(folder).Write(folder);
    held_.reset();
}

ProgramTrial::~ProgramTrial() {
    Told();
}

bool ProgramTrial::TakeBack(std::unique_ptr<SingleInstance>& lock, bool* held) {
    auto taken = std::make_unique<SingleInstance>(paths_.InstallFolder());
    if (!taken->TryTake()) {
        *held = !taken->CannotBeMade();
        return false;
    }
    lock = std::move(taken);
    return true;
}

ProgramTrial::Failure ProgramTrial::Watch(TrialWatch& watch, const QString& mark) {
    using State = UpgradeRecord::State;
    const QString folder = paths_.InstallFolder();
    qint64 deadline = clock_.MonotonicMs() + trialMs_;
    qint64 shownAt = -1;
    // The proof counts once it has stood a look: an exit the user chose as
    // the proof came is noted by then, and told as the exit it is.
    bool provenBefore = false;
    for (;;) {
        // The time, then the end, then the record: what the group noted
        // before it ended, or before the time ran out, is seen.
        const qint64 now = clock_.MonotonicMs();
        const bool ended = watch.Ended();
        const UpgradeRecord record = UpgradeRecord::Read(folder);
        const State state = record.trialMark == mark ? record.state : State::Trial;
        if (shownAt < 0 &&
            (state == State::Shown || state == State::Proven || state == State::Exited)) {
            shownAt = now;
            // It has the settled time to stay, and the trial's length again
            // for a busy computer to say so.
            deadline = now + settledMs_ + trialMs_;
        }
        if (state == State::Exited && ended) {
            if (watch.LeaderFailed())
                return {QStringLiteral("it ended with an error when it was closed"),
                        UndoAdvice::Corrected};
            closedByUser_ = true;
            return {};
        }
        // Its window still shown the settled time later, by its own look and
        // by ours, and it still runs.
        // At the deadline there is no later look to wait for.
        if (state == State::Proven && !ended && now - shownAt >= settledMs_ &&
            (provenBefore || now >= deadline))
            return {};
        provenBefore = state == State::Proven && !ended;
        if (ended || now >= deadline) {
            // Nothing the program started may run on once anything goes back.
            watch.Stop();
            // One that never got as far as its window most often lacks what
            // this computer has; one that did ran here, and failed.
            if (shownAt < 0 && ended)
                return {QStringLiteral("it ended before its window showed"),
                        UndoAdvice::MadeForThisComputer};
            if (shownAt < 0)
                return {QStringLiteral("its window did not show within %1 seconds, and it was "
                                       "stopped")
                            .arg((trialMs_ + 999) / 1000),
                        UndoAdvice::Corrected};
            if (ended)
                return {QStringLiteral("it ended by itself after its window showed"),
                        UndoAdvice::Corrected};
            return {QStringLiteral("it stopped answering after its window showed, and was "
                                   "stopped"),
                    UndoAdvice::Corrected};
        }
        QThread::msleep(kLookMs);
    }
}

ProgramTrial::Outcome ProgramTrial::PutBack(const Failure& failure,
                                            std::unique_ptr<SingleInstance> lock) {
    const QString& why = failure.why;
    const QString folder = paths_.InstallFolder();
    const QString failed =
        QStringLiteral("The upgraded program \"%1\" did not run on this computer: %2.")
            .arg(QDir::toNativeSeparators(paths_.MainProgram()), why);
    bool held = false;
    UndoResult undo;
    if (!lock && !TakeBack(lock, &held) && held) {
        // Started outside the trial's group: what it runs on stays.
        undo.problem = QStringLiteral("Velmora runs, started apart from the upgrade's trial; end "
                                      "it, then start Velmora again.");
        undo.velmoraRuns = true;
    } else if (!lock) {
        undo.problem = QStringLiteral("the program folder \"%1\" cannot be written.")
                           .arg(QDir::toNativeSeparators(folder));
    } else {
        undo = UndoUpgrade(folder, clock_.Now(), why);
    }
    // Told before the record closes: a start after a kill here tells again.
    if (!TellUndo(dialogs_, folder, failed, undo, failure.advice, setAside_)) return Outcome::Stuck;
    CloseUndoneUpgrade(folder);
    lock.reset();
    shell_.StartProgram(paths_.MainProgram(), {QStringLiteral("1")}, folder);
    return Outcome::PutBack;
}

} // namespace velmora
