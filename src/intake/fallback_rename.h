#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "intake/demographic_name.h"

namespace velmora {

class Clock;
class FolderWork;
struct RunState;

// Test: a test of the parse failed; a failing rename is passed over.
// Fault: the parse faulted; a failing rename is passed to the caller.
enum class FallbackMode { Test, Fault };

struct FallbackName {
    DemographicFields Fields;
    QString NewName;
};

// The counter's next value: 1 to 99 in turn.
int NextFallbackCounter(int fallbackCounter);

// The conforming name (and its record) that a file of a non-conforming name
// is given: control characters become "-", no character is cut in half, and
// the author is shortened until the name fits in 255 bytes. Pure;
// fallbackCounter is the value already advanced.
FallbackName BuildFallbackName(QStringView oldName, const QString& dateOrder, int fallbackCounter,
                               const QDateTime& now);

// Advances FallbackCounter, fills state.DemographicFields with the fallback
// values and renames `folder`/`fileName` to the new name, never over an
// existing file. Only a file of ActiveSourceFolder is renamed: a file read
// from elsewhere (Completed, a queue) keeps its name, and so does a name
// that does not encode back to the file's own bytes. Sets OldFilePath and
// NewFilePath, and DirEntry when the rename succeeds. The rename's file
// work (the hold test, the name check, the rename) goes through `work` when
// given; the state is written where the caller runs. A rename that a halt
// left to end on its own counts as not made (work->GaveUp() tells it).
DemographicParseStatus DemographicFallbackRename(RunState& state, const Clock& clock,
                                                 const QString& folder, const QString& fileName,
                                                 FallbackMode mode,
                                                 const FolderWork* work = nullptr);

} // namespace velmora
