#pragma once

#include "startup/workstation_view.h"

#include <QString>
#include <QVector>

#include <optional>

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class SettingsDatabase;
class Shell;
struct RunState;

// Prepares the workstation for a run, once, while the main window loads:
// folders, folder variables, video layout, list columns, run-time state,
// branding and name, the old Completed folder's migration and the FTP
// profiles' places. Every step goes on past its own failure.
void InitializeWorkstation(const QString& programFolder, RunState& state, GeneralSettings& settings,
                           SettingsDatabase& database, const Clock& clock, Dialogs& dialogs,
                           const Shell& shell, WorkstationView& view);

// A stored column width: its leading number in twips (a text that does not
// begin with one gives 0, hiding the column); no value for an empty field or
// a negative width, which leave the list's width for a new column.
std::optional<int> StoredColumnWidth(const QString& stored);

// The columns of the three work lists with their stored widths; the
// Reference column is headed by the settings' SubjectHeading.
QVector<ColumnSpec> AvailableListColumnSpecs(const GeneralSettings& settings);
QVector<ColumnSpec> CompletedListColumnSpecs(const GeneralSettings& settings);
QVector<ColumnSpec> ImportListColumnSpecs(const GeneralSettings& settings);

// The video area for the enlarged or the normal layout.
VideoLayout StartupVideoLayout(bool enlarged);

} // namespace velmora
