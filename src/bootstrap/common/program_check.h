#pragma once

#include <QString>

namespace velmora {

// Why a delivered program cannot run on this computer, as the end of a
// sentence about it ("is cut short", ...); an empty text when it can. What
// the system needs to start it is checked: a regular file that can be read;
// either a program file of this computer's kind (ELF, this word size, byte
// order and processor) whose program and section tables and every segment
// the loader maps lie inside the file, or a script whose "#!" line names an
// interpreter that is there and may be run. The execute bit is not asked:
// the installation gives it.
QString ProgramProblem(const QString& path);

} // namespace velmora
