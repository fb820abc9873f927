#pragma once

#include <QString>

#include <functional>

#include "worklists/completed_row.h"
#include "worklists/work_list_build_core.h"

namespace velmora {

// What the Completed build shows; the Completed view implements it.
class CompletedListView : public WorkListView {
  public:
    using Row = CompletedRow;
    virtual void AddRow(const CompletedRow& row) = 0;
    // The progress caption "12 of 40 files processed".
    virtual void ShowProgress(const QString& text) = 0;
};

using CompletedBuildEnd = WorkListWalkEnd;

// Where the Completed list keeps its figures in the run state.
extern const WorkListFigures kCompletedListFigures;

// The build of the Completed list from the Completed sub-folder of
// ActiveSourceFolder, on the walk it shares with the Available build: it
// repairs damaged ".w"/".wa" extensions without ever replacing a file, and
// lists every completed dictation that passes the work filter (its
// transcriptionist box against who completed it) and is not held by
// another workstation.
class CompletedWorkListBuild : public WorkListBuild {
  public:
    // Everything handed in must outlive the build. `pause` waits the given
    // seconds letting the interface run.
    CompletedWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                           SettingsDatabase& database, Dialogs& dialogs, IntakeFeedback& feedback,
                           CompletedListView& view, const Clock& clock,
                           std::function<void(double)> pause);

    CompletedBuildEnd RefreshCompletedWorkList();

    // Appends "av" to a name ending ".w"/".W", then "v" to one ending
    // ".wa"/".WA", each a rename that never replaces: when the repaired
    // name is taken in any letter case, or the file is held, the file keeps
    // its name. Gives the name the file has afterwards.
    static QString RepairExtension(const QString& folder, const QString& name);

  private:
    TidiedEntry TidyName(const QString& folder, QString& name, qint64& secondLookAtNs,
                         const FolderWork& work) override;
    bool DropsEmptyFiles() const override { return false; }
    bool Parse(const Clock& now, const QString& folder, QString& name,
               const FolderWork& work) override;
    bool Keeps(const DemographicFields& fields) const override;
    void AddRow(const DemographicFields& fields, const QString& name, double lengthMs,
                const QString& workName, const QString& deptName) override;
    void ShowProgress(const QString& text) override;

    void PathBusyFound() override;

    CompletedListView& view_;
};

} // namespace velmora
