#pragma once

#include <array>
#include <functional>

#include "intake/work_list_services.h"
#include "worklists/completed_work_list_build.h"
#include "worklists/ui/shown_work_list.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

class CaptionLabel;
class frmMain;

// The controls of the main window that the Completed list uses.
struct CompletedListControls {
    QTreeWidget* listViewCompleted = nullptr;
    QLabel* lblCompleted = nullptr;
    // Move to AVAILABLE, Delete One, Delete All and the Completed report.
    std::array<QPushButton*, 4> rowButtons{};
    QLabel* lblRefreshing2 = nullptr;
    QLabel* lblFileLengthHMS = nullptr;
    CaptionLabel* lblFilePositionHMS = nullptr;
    // The Completed view's filter choice, out of use while the list builds.
    QComboBox* comboFilterChoiceCompleted = nullptr;

    static CompletedListControls Of(frmMain& window);
};

// What the Completed list reaches beyond its controls.
struct CompletedListHooks {
    // The player lets go of its file.
    std::function<void()> releaseMediaFile;
    // Waits the given seconds letting the interface run.
    std::function<void(double)> pause;
};

// The Completed work list of the main window: its build, and the removal
// of a row whose dictation left the list.
class CompletedWorkList : public WorkListServices, public ShownWorkList<CompletedListView> {
  public:
    // Everything handed in must outlive it.
    CompletedWorkList(RunState& state, const WorkFilterCriteria& filter, SettingsDatabase& database,
                      Dialogs& dialogs, IntakeFeedback& feedback, const Clock& clock,
                      CompletedListControls controls, CompletedListHooks hooks);

    // Builds the list; while it builds, the Completed filter choice is out
    // of use, since a choice would start another build inside this one.
    CompletedBuildEnd RefreshCompletedWorkList();
    bool Building() const { return building_; }

    // Takes the selected row (CompletedSelectedIndex, from 1) out of the
    // list and its length out of the total, and enables the four row
    // buttons only while rows are left. An index that names no row removes
    // nothing.
    void DecrementCompletedListData() override;

    // The progress caption of the build.
    void ShowProgress(const QString& text) override;

  private:
    CompletedListControls controls_;
    CompletedListHooks hooks_;
    bool building_ = false;
};

} // namespace velmora
