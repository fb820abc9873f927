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

} // namespace velmora
