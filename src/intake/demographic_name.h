#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "settings/demographic_fields.h"

namespace velmora {

class Clock;
class FolderWork;
struct RunState;

// How a name fared against the dictation file name layout. A failed test
// and a fault both send the file to the fallback rename, in different modes.
enum class ParseOutcome { Ok, TestFailed, Fault };

struct DemographicParse {
    ParseOutcome Outcome = ParseOutcome::Fault;
    // Complete only when Outcome is Ok.
    DemographicFields Fields;
};

// Reads a bare file name (no folder) as a dictation file name. Pure: the
// date order ("MMDDYY", any other text gives day first), the transcriptionist
// and the time only fill the members that the name does not carry.
DemographicParse ParseDemographicName(QStringView fileName, const QString& dateOrder,
                                      const QString& transcriptionistName, const QDateTime& now);

// What ParseDemographicFileName did with the file.
enum class DemographicParseStatus {
    Conforming, // the name parsed; the record holds its fields
    Renamed,    // the fallback renamed the file; DirEntry holds the new name
    KeptName,   // the fallback filled the record; the file keeps its name
    Fault       // the name faulted and the fallback could not rename it:
                // the caller's own failure handling takes over
};

// Parses a file of `folder` into state.DemographicFields. A name that does
// not parse goes to DemographicFallbackRename, which may rename the file; a
// caller walking a folder goes on with state.DirEntry. A rename's file work
// goes through `work` when given (a folder on a share).
DemographicParseStatus ParseDemographicFileName(RunState& state, const Clock& clock,
                                                const QString& folder, const QString& fileName,
                                                const FolderWork* work = nullptr);

} // namespace velmora
