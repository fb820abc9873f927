#pragma once

#include <QString>

namespace velmora {

class GeneralSettings;
struct RunState;

// The settings that the main window's load copies into the run state, all in
// one place. For the rest of the run the program reads these copies, not the
// settings row: the modes, the status-record and alert settings, the sort
// memory and the clipboard flags.
void CopySettingsAtLoad(const GeneralSettings& settings, const QString& programFolder,
                        RunState& state);

// A status-record transcriptionist name as the records use it: the letters
// and digits (plain ASCII) before the first other character. The stored name
// is not rewritten for it.
QString StatusReportName(const QString& name);

// The status-record name box after an edit turned its text into `typed`:
// the text where it is letters and digits (plain ASCII) only, else the last
// accepted name cut to one character less than `typed` (a bad character
// typed at its end or inside it brings that name back; one typed over a
// longer selection shortens it).
QString StatusReportNameAfterEdit(const QString& typed, const QString& accepted);

} // namespace velmora
