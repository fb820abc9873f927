#pragma once

#include <QString>

#include <functional>

namespace velmora {

class GeneralSettings;
class SettingsDatabase;
struct RunState;

// What closing the settings dialog does to the settings and the run-time
// folders, apart from the window steps. The Close menu and the window's
// close box run all of it alike.

// The program folder is no dictation source: a source path naming it (in
// any letter case, with or without a closing separator, as the store
// compares) becomes its InQueue folder. Returns the sources (1 to 4) mended.
QList<int> MendProgramFolderSources(GeneralSettings& settings, const QString& programFolder);

// SourceFolder1 to SourceFolder4, the queue folders and, until the filter's
// source is applied, ActiveSourceFolder from the sources.
void SetClosedFolders(RunState& state, const GeneralSettings& settings,
                      const QString& programFolder);

// ActiveSourceFolder from the current work filter's source position as the
// main window's txtFilterPoolPathChoice holds it (empty counts as 0). A
// position outside 0 to 3 leaves it as it is. Returns the position.
int ApplyFilterSource(RunState& state, const QString& poolChoice);

// The e-mail alert recipients and subject the job actions use.
void CopyAlertRecipients(RunState& state, const GeneralSettings& settings);

// The clipboard flags and the unbound "Show DOWNLOAD Menu" box, which have no
// bound control, into the fields they are stored in.
void TakeUnboundSettings(GeneralSettings& settings, const RunState& state,
                         bool showDownloadMenuAtStartup);

// The close's writes: the settings row, then the cross-reference row and the
// FTP folder profile shown in the dialog (each a step that writes through
// the database and returns false on failure), all in one transaction. On any
// failure everything is rolled back and the settings row as it was is kept;
// error then says why.
struct ToolboxWrites {
    std::function<bool()> crossReference;
    std::function<bool()> ftpProfile;
};
bool SaveToolboxSettings(SettingsDatabase& database, GeneralSettings& settings,
                         const ToolboxWrites& writes, QString* error);

} // namespace velmora
