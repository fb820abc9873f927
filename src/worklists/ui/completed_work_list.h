#pragma once

#include <array>
#include <functional>

#include "intake/work_list_services.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

class frmMain;
struct RunState;

// The controls of the main window that the Completed list's counters use.
struct CompletedListControls {
    QTreeWidget* listViewCompleted = nullptr;
    QLabel* lblCompleted = nullptr;
    // Move to AVAILABLE, Delete One, Delete All and the Completed report.
    std::array<QPushButton*, 4> rowButtons{};

    static CompletedListControls Of(frmMain& window);
};

// The Completed work list of the main window, as far as the renames of a
// completed dictation need it.
class CompletedWorkList : public WorkListServices {
  public:
    // releaseMediaFile: the player lets go of its file.
    CompletedWorkList(RunState& state, CompletedListControls controls,
                      std::function<void()> releaseMediaFile);

    // Takes the selected row (CompletedSelectedIndex, from 1) out of the
    // list and its length out of the total, and enables the four row
    // buttons only while rows are left. An index that names no row removes
    // nothing.
    void DecrementCompletedListData() override;

  private:
    RunState& state_;
    CompletedListControls controls_;
    std::function<void()> releaseMediaFile_;
};

} // namespace velmora
