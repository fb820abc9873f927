#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class Shell;

// How a bootstrap handed over to came up.
enum class HandedOver {
    Runs,          // it said that it runs, or could not be followed and is taken to run
    NotStarted,    // the system did not start it
    EndedAtOnce,   // it ended by itself (its own exit or a crash) before it said that it runs
    EndedByOthers, // it was ended from outside (a kill, a log-out, a shutdown) before it said so
    Silent         // it said nothing within its answer time, and was stopped
};

// How long a bootstrap handed over to has to say that it runs: it says so
// before anything else, so one that has not by then is stopped.
constexpr int kHandOverAnswerMs = 10000;

// Starts a bootstrap program as the hand-over does, as a child of this
// program in a process group of its own (Shell::StartProgram, OwnGroup), and
// waits until it says that it runs (SayHandedOverRuns), ends first, or its
// answer time is over (it is then stopped with its group, and has touched
// nothing: it waits for the program folder, which the caller still holds).
// A program that the system starts and that ends at once (cut short, or
// another program under its name) is not taken for a hand-over, nor is one
// that hangs; one ended by a signal from outside is told apart from one that
// ended by itself. A start whose process cannot be followed (no number)
// counts as running. `awaitEnd`: one that said it runs is also waited for
// (within the answer time) until it ends, as a run that only proves it
// starts does.
HandedOver HandOverTo(Shell& shell, const QString& program, const QStringList& args,
                      const QString& workingDir = QString(), int answerMs = kHandOverAnswerMs,
                      bool awaitEnd = false);

// Why a hand-over did not come, as the end of a sentence about the program
// ("did not start", "ended as soon as it was started", ...); empty for Runs.
QString HandOverFailure(HandedOver how, int answerMs = kHandOverAnswerMs);

// Whether the bootstrap itself is why the hand-over did not come (it did
// not start, ended by itself or hung), rather than something from outside
// that ended it.
inline bool BootstrapFailed(HandedOver how) {
    return how == HandedOver::NotStarted || how == HandedOver::EndedAtOnce ||
           how == HandedOver::Silent;
}

// In a bootstrap, first: tells the program that handed over to it that it
// runs. The channel goes with it: nothing this program starts inherits it.
void SayHandedOverRuns();

} // namespace velmora
