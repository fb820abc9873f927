#pragma once

#include <functional>

#include "worklists/available_work_list_build.h"
#include "worklists/ui/shown_work_list.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

class CaptionLabel;
class StatusPanelBar;
class frmMain;

// The controls of the main window that the Available list uses.
struct AvailableListControls {
    QTreeWidget* listViewInQueue = nullptr;
    QLabel* lblInQueue = nullptr;
    QLabel* lblFileLengthHMS = nullptr;
    CaptionLabel* lblFilePositionHMS = nullptr;
    StatusPanelBar* StatusBar1 = nullptr;
    // The actions offered for the current dictation before its job starts.
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdComplete = nullptr;

    static AvailableListControls Of(frmMain& window);
};

// What the Available list reaches beyond its controls.
struct AvailableListHooks {
    // The player lets go of its file.
    std::function<void()> releaseMediaFile;
    // The build's relocation of completed dictations and its pauses.
    AvailableBuildSteps steps;
};

// The Available work list of the main window: its build, and the removal
// of a row whose dictation turned out to be unavailable.
class AvailableWorkList : public ShownWorkList<AvailableListView> {
  public:
    // Everything handed in must outlive it.
    AvailableWorkList(RunState& state, const WorkFilterCriteria& filter, SettingsDatabase& database,
                      Dialogs& dialogs, IntakeFeedback& feedback, const Clock& clock,
                      AvailableListControls controls, AvailableListHooks hooks);

    // Both leave Play and Complete off where the current dictation is no
    // longer listed (see OfferedActionsFollowTheList).
    AvailableBuildEnd RefreshAvailableWorkList();
    // The last build found its folder silent (a share that did not answer):
    // the list does not show what the folder holds.
    bool LastBuildGotNoAnswer() const { return lastBuildGotNoAnswer_; }

    // Takes the selected row (AvailableSelectedIndex, from 1) out of the
    // list and its length out of the total, clears the open dictation's
    // name and status bar and releases the player's file. An index that
    // names no row removes nothing.
    void DecrementQueueListData();

  private:
    // Play and Complete (offered for a dictation that cannot be played) act
    // on the current dictation: once it has left the list (sent, moved,
    // taken elsewhere) or none is current, they are switched off, so that
    // no press acts on a file that is gone. A started job and a streamed
    // file are no rows of the list and keep theirs.
    void OfferedActionsFollowTheList();

    AvailableListControls controls_;
    AvailableListHooks hooks_;
    bool lastBuildGotNoAnswer_ = false;
};

} // namespace velmora
