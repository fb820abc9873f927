#pragma once

#include "startup/delivery_fault.h"

#include <QString>

namespace velmora {

// Why a delivered program cannot run on this computer, the end of a sentence
// about it ("is cut short", ...); no fault when it can. What
// the system needs to start it is checked: a regular file that can be read;
// either a program file of this computer's kind (ELF, this word size, byte
// order and processor) whose program and section tables and every segment
// the loader maps lie inside the file, or a script whose "#!" line names an
// interpreter that is there and this user may run. The execute bit is not
// asked: the installation gives it.
DeliveryFault ProgramProblem(const QString& path);

// Why the system's loader cannot ready a dynamically linked program file to
// run, the end of a sentence ("needs the library ...", "needs the loader
// ..."; FaultKind::NotForThisComputer); no fault when it can, or when it
// cannot be told. The loader
// named in the program is asked to ready it as a start would, every symbol
// bound at once, and to end before the program runs (as `ldd -r`), so no
// code of the program runs; a library, version or function it cannot find
// refuses the program, and so does a loader that refuses it for any other
// reason. Only a loader of the system's own is asked, and one that does not
// answer within the time limit is ended and tells nothing.
// Library paths relative to the program ($ORIGIN) are those of `path`.
DeliveryFault LoaderProblem(const QString& path, int timeLimitMs);

// Listing what a program loads takes the loader a blink.
constexpr int kLoaderTimeLimitMs = 10000;

// Both, the loader asked as if the program lay in `runsFrom` (the folder it
// is installed in; empty: its own), through a second name of it there that
// goes again at once.
DeliveryFault ProgramInPlaceProblem(const QString& path, const QString& runsFrom = QString());

} // namespace velmora
