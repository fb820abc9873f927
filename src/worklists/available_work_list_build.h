#pragma once

#include <QString>

#include <functional>

class QFileInfo;

#include "worklists/available_row.h"

namespace velmora {

class Clock;
class Dialogs;
class IntakeFeedback;
class SettingsDatabase;
struct RunState;
struct WorkFilterCriteria;

// How the list is sorted at the end of a build: the user's remembered
// column and order, or the default (priority first, then the oldest
// dictation first).
struct ListSort {
    bool SetByUser = false;
    int Column = 0;
    int Order = 0; // 0 ascending, 1 descending
};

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
enum class AvailableBuildEnd { Normal, Empty, Halt, PathBusy };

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
class AvailableWorkListBuild {
  public:
    // The interface runs at most this long apart while the build walks.
    static constexpr qint64 kInterfaceSliceMs = 25;
    // An empty file younger than this may still be being written.
    static constexpr qint64 kEmptyFileSettleMs = 60000;

    // Everything handed in must outlive the build; `filter` is read for
    // every file, so a change made meanwhile applies to the files after it.
    AvailableWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                           SettingsDatabase& database, Dialogs& dialogs, IntakeFeedback& feedback,
                           AvailableListView& view, const Clock& clock, AvailableBuildSteps steps);

    AvailableBuildEnd RefreshAvailableWorkList();

  private:
    enum class FileStep { Next, PathBusy };
    struct Walk;

    FileStep TakeFile(Walk& walk, QString name);
    bool RenameEw2(const QString& folder, QString& name);
    void DeleteSettledEmptyFile(const QFileInfo& info);
    double LengthOf(const QString& folder, const QString& name);
    void BetweenFiles(Walk& walk);
    void ShowProgress(Walk& walk);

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
