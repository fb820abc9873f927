#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "platform/core/file_ops.h"
#include "worklists/available_row.h"
#include "worklists/work_list_build_core.h"

namespace velmora {

// What the Available build shows; the Available view implements it. Rows
// are added in the order found.
class AvailableListView : public WorkListView {
  public:
    using Row = AvailableRow;
    virtual void AddRow(const AvailableRow& row) = 0;
};

// The four ways a build ends.
using AvailableBuildEnd = WorkListWalkEnd;

// Where the Available list keeps its figures in the run state.
extern const WorkListFigures kAvailableListFigures;

// The build's neighbours that do their own waiting or moving.
struct AvailableBuildSteps {
    // Moves the completed dictations of a source folder into Completed,
    // walking the folder's listing handed in, which it brings up to date
    // with its own moves and renames; its file work goes through the
    // folder's work.
    std::function<void(const QString& sourceFolder, FolderListing& listing, const FolderWork& work)>
        relocateCompletedFiles;
    // Waits the given seconds letting the interface run.
    std::function<void(double seconds)> pause;
};

// The build of the Available list from ActiveSourceFolder: tidies the folder
// on its way (eW2 names, empty files, names out of layout, length files) and
// lists every dictation that is not completed, passes the work filter and
// is not held by another workstation. Runs on the interface thread and lets
// it run while it works.
class AvailableWorkListBuild : public WorkListBuild {
  public:
    // Everything handed in must outlive the build; `filter` is read for
    // every file, so a change made meanwhile applies to the files after it.
    AvailableWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                           SettingsDatabase& database, Dialogs& dialogs, IntakeFeedback& feedback,
                           AvailableListView& view, const Clock& clock, AvailableBuildSteps steps);

    AvailableBuildEnd RefreshAvailableWorkList();
    // The build ended busy because its folder did not answer the question
    // asked first (a share that stopped answering), not because it could
    // not be listed.
    bool FolderDidNotAnswer() const { return noAnswer_; }

  private:
    // The walk's Available rules.
    TidiedEntry TidyName(const QString& folder, QString& name, qint64& secondLookAtNs,
                         const FolderWork& work) override;
    bool DropsEmptyFiles() const override { return true; }
    bool Parse(const Clock& now, const QString& folder, QString& name,
               const FolderWork& work) override;
    bool Keeps(const DemographicFields& fields) const override;
    void AddRow(const DemographicFields& fields, const QString& name, double lengthMs,
                const QString& workName, const QString& deptName) override;
    void ShowProgress(const QString& text) override;

    // The list light shows how the build ended.
    void ListShown() override;
    void PathBusyCleared() override;

    // An eW2 rename as it ran where the folder's work runs: what it made of
    // the entry, and the name the folder refused, if any.
    struct Ew2Rename {
        TidiedEntry tidied = TidiedEntry::Keep;
        QString name;
        qint64 secondLookAtNs = 0;
        QString refused;
    };
    static Ew2Rename RenameEw2(const QString& folder, const QString& name);
    // The recordings whose rename the folder refused, each told once a run.
    void TellRefusedRenames(const QString& folder);

    AvailableListView& view_;
    Dialogs& dialogs_;
    std::function<void(const QString&, FolderListing&, const FolderWork&)> relocateCompletedFiles_;
    bool noAnswer_ = false;
    // Recordings of this build the folder would not let be renamed.
    QStringList refusedRenames_;
};

} // namespace velmora
