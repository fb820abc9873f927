#pragma once

#include <QString>

namespace velmora {

class SettingsDatabase;
struct RunState;

// The main window's FTP folder list as the rebuild sees it.
class FtpFolderList {
  public:
    virtual ~FtpFolderList() = default;
    virtual void Clear() = 0;
    virtual void Add(const QString& name) = 0;
    // False when there is no such entry (the selection is then unchanged).
    virtual bool Select(int index) = 0;
    virtual QString SelectedText() const = 0;
};

// LoadFtpFolderNames: fills the list with the folders in use, in the folder
// order, then selects the first entry and the entry of the saved selection
// (an index as text) with SuppressFtpFolderClick set, so the list's own
// selection handling records nothing. The result is the folder number of
// the first folder (in the folder order) named as the selected entry, 0
// when there is none.
int LoadFtpFolderNames(SettingsDatabase& database, RunState& state, FtpFolderList& list,
                       const QString& savedSelection);

} // namespace velmora
