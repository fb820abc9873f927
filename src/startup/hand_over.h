#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class Shell;

// How a bootstrap handed over to came up.
enum class HandedOver {
    Runs,       // it said that it runs, or could not be followed and is taken to run
    NotStarted, // the system did not start it
    EndedAtOnce // it ended before it said that it runs
};

// How long a bootstrap handed over to has to say that it runs. One that runs
// without saying so (a build from before it learnt to) is taken to run once
// this has passed.
constexpr int kHandOverAnswerMs = 10000;

// Starts a bootstrap program as the hand-over does (Shell::StartProgram) and
// waits until it says that it runs (SayHandedOverRuns) or ends first: a
// program that the system starts and that ends at once (cut short, or
// another program under its name) is not taken for a hand-over. The caller
// still holds what the bootstrap waits for (the program folder's lock), so
// that a bootstrap that ends leaves everything to it. A start whose process
// cannot be followed (no number) counts as running.
HandedOver HandOverTo(Shell& shell, const QString& program, const QStringList& args,
                      const QString& workingDir = QString(), int answerMs = kHandOverAnswerMs);

// In a bootstrap, first: tells the program that handed over to it that it
// runs. The channel goes with it: nothing this program starts inherits it.
void SayHandedOverRuns();

} // namespace velmora
