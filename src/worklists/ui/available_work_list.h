#pragma once

#include <QList>

#include <functional>

#include "worklists/available_work_list_build.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

class Clock;
class Dialogs;
class IntakeFeedback;
class SettingsDatabase;
class StatusPanelBar;
class frmMain;
struct RunState;
struct WorkFilterCriteria;

// The controls of the main window that the Available list uses.
struct AvailableListControls {
    QTreeWidget* listViewInQueue = nullptr;
    QLabel* lblInQueue = nullptr;
    QLabel* lblFileLengthHMS = nullptr;
    QLabel* lblFilePositionHMS = nullptr;
    StatusPanelBar* StatusBar1 = nullptr;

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
class AvailableWorkList : public AvailableListView {
  public:
    // Everything handed in must outlive it.
    AvailableWorkList(RunState& state, const WorkFilterCriteria& filter, SettingsDatabase& database,
                      Dialogs& dialogs, IntakeFeedback& feedback, const Clock& clock,
                      AvailableListControls controls, AvailableListHooks hooks);
    ~AvailableWorkList() override;

    AvailableBuildEnd RefreshAvailableWorkList();

    // Takes the selected row (AvailableSelectedIndex, from 1) out of the
    // list and its length out of the total, clears the open dictation's
    // name and status bar and releases the player's file. An index that
    // names no row removes nothing.
    void DecrementQueueListData();

    // The list view of the build.
    void ClearRows() override;
    void AddRow(const AvailableRow& row) override;
    void EndRows() override;
    void SortRows(const ListSort& sort) override;
    void ShowHeading(const QString& text) override;
    void ResetTimeLabels() override;
    void ReleaseMediaFile() override;

  private:
    RunState& state_;
    const WorkFilterCriteria& filter_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    IntakeFeedback& feedback_;
    const Clock& clock_;
    AvailableListControls controls_;
    AvailableListHooks hooks_;
    // Rows found by the running build, shown at its end: a shown list would
    // lay itself out anew each time the interface runs.
    QList<QTreeWidgetItem*> pending_;
};

} // namespace velmora
