/*
 * Rebuilds the FTP folder list from the stored profiles, restores the saved selection and returns
 * the folder number it stands for.
 */
#include "ftp/ftp_folder_names.h"

#include "ftp/ftp_profiles.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"

namespace velmora {

int LoadFtpFolderNames(SettingsDatabase& database, RunState& state, FtpFolderList& list,
                       const QString& savedSelection) {
    FtpProfiles profiles(database);
    list.Clear();
    const QStringList names = profiles.FolderNames();
    for (const QString& name : names)
        list.Add(name);
    state.SuppressFtpFolderClick = true;
    // Entry 0 remains the selection when the saved index has no entry, since a failed Select
    // changes nothing.
    list.Select(0);
    list.Select(GeneralSettings::NumberOf(savedSelection));
    state.SuppressFtpFolderClick = false;
    if (names.isEmpty()) return 0;
    return profiles.FolderNamed(list.SelectedText()).value_or(0);
}

} // namespace velmora
