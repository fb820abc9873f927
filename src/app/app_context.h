#pragma once

#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/work_filter_criteria.h"

#include <QString>

#include <memory>

namespace velmora {

class Clock;
class Dialogs;
class Shell;
class MoviePlayer;

// The composition root: everything the program's parts share, made once by
// main() (or by a test) and handed down by reference. No part keeps a global.
class AppContext {
  public:
    // The clock, dialogs and shell belong to the caller and must outlive the
    // context. secrets: null uses the key file in the user's configuration
    // folder.
    AppContext(QString programFolder, Clock& clock, Dialogs& dialogs, Shell& shell,
               std::shared_ptr<SecretBox> secrets = nullptr);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // <program folder>/Velmora.mdb
    QString DatabasePath() const { return SettingsDatabase::LivePath(programFolder); }
    // Opens the live settings database and reads the settings row into
    // `settings`. The live file must exist (SettingsDatabase::CreateFromShipped).
    bool OpenSettings();

    const QString programFolder; // without a trailing separator
    Clock& clock;
    Dialogs& dialogs;
    Shell& shell;
    SettingsDatabase database;
    GeneralSettings settings;
    RunState runState;
    // The current work filter: the recall of a filter fills it, the list
    // builds read it.
    WorkFilterCriteria workFilter;
    // The media player, made by the main window once it exists; null before.
    MoviePlayer* player = nullptr;
    // The mark this run was started with as the new program on trial of an
    // upgrade (TakeTrialMark); empty otherwise.
    QString trialMark;
};

} // namespace velmora
