#pragma once

#include <QString>

#include <functional>

#include "worklists/available_row.h"
#include "worklists/work_list_build_core.h"

namespace velmora {

class Clock;
class Dialogs;
class IntakeFeedback;
class SettingsDatabase;
struct RunState;
struct WorkFilterCriteria;

// What the Available build shows; the Available view implements it. Rows
// are added in the order found; EndRows closes every batch of added rows
// (at the normal and the halt end) before anything else is asked.
class AvailableListView {
  public:
    virtual ~AvailableListView() = default;
    virtual void ClearRows() = 0;
    virtual void AddRow(const AvailableRow& row) = 0;
    virtual void EndRows() = 0;
    virtual void SortRows(const ListSort& sort) = 0;
    virtual void ShowHeading(const QString& text) = 0;
    // The player's length and position labels read "00:00:00".
    virtual void ResetTimeLabels() = 0;
    // The player lets go of its file.
    virtual void ReleaseMediaFile() = 0;
};

// The four ways a build ends.
using AvailableBuildEnd = WorkListWalkEnd;

// The build's neighbours that do their own waiting or moving.
struct AvailableBuildSteps {
    // Moves the completed dictations of a source folder into Completed.
    std::function<void(const QString& sourceFolder)> relocateCompletedFiles;
    // Waits the given seconds letting the interface run.
    std::function<void(double seconds)> pause;
};

// The build of the Available list from ActiveSourceFolder: tidies the folder
// on its way (eW2 names, empty files, names out of layout, length files) and
// lists every dictation that is not completed, passes the work filter and
// is not held by another workstation. Runs on the interface thread and lets
// it run while it works.
class AvailableWorkListBuild : private WorkListKind {
  public:
    static constexpr qint64 kInterfaceSliceMs = WorkListBuildCore::kInterfaceSliceMs;
    static constexpr qint64 kEmptyFileSettleMs = WorkListBuildCore::kEmptyFileSettleMs;

    // Everything handed in must outlive the build; `filter` is read for
    // every file, so a change made meanwhile applies to the files after it.
    AvailableWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                           SettingsDatabase& database, Dialogs& dialogs, IntakeFeedback& feedback,
                           AvailableListView& view, const Clock& clock, AvailableBuildSteps steps);

    AvailableBuildEnd RefreshAvailableWorkList();

  private:
    // The walk's Available rules.
    bool TidyName(const QString& folder, QString& name, QSet<QString>& renamedTo) override;
    bool DropsEmptyFiles() const override { return true; }
    bool Parse(const Clock& now, const QString& folder, QString& name) override;
    bool Keeps(const DemographicFields& fields) const override;
    bool Halted() const override;
    int& RowCount() override;
    double& TotalMs() override;
    void ClearRows() override;
    void AddRow(const DemographicFields& fields, const QString& name, double lengthMs,
                const QString& workName, const QString& deptName) override;
    void ShowProgress(const QString& text) override;

    bool RenameEw2(const QString& folder, QString& name);

    AvailableBuildEnd NormalEnd();
    AvailableBuildEnd EmptyEnd();
    AvailableBuildEnd HaltEnd();
    AvailableBuildEnd PathBusyEnd(const QString& folder);

    RunState& state_;
    const WorkFilterCriteria& filter_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    IntakeFeedback& feedback_;
    AvailableListView& view_;
    const Clock& clock_;
    AvailableBuildSteps steps_;
};

} // namespace velmora
