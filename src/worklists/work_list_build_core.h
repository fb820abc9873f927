#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

#include "platform/core/file_in_use.h"
#include "settings/demographic_fields.h"

class QFileInfo;

namespace velmora {

class Clock;
class Dialogs;
class EntryQuestions;
class FolderWork;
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

// How a walk over a folder ended, and so the build.
enum class WorkListWalkEnd { Normal, Empty, Halt, PathBusy };

// What every build of a list works with; all of it must outlive the build.
struct WorkListBuildNeeds {
    RunState& state;
    const WorkFilterCriteria& filter;
    SettingsDatabase& database;
    Dialogs& dialogs;
    IntakeFeedback& feedback;
    const Clock& clock;
};

// What a build shows on; each list's view adds its own rows.
class WorkListView {
  public:
    virtual ~WorkListView() = default;
    virtual void ClearRows() = 0;
    // The halt end: the rows added so far are shown as they were found,
    // before anything else is asked.
    virtual void EndRows() = 0;
    // The normal end: the rows added are shown in the order of the sort
    // (with any the list shows already).
    virtual void SortRows(const ListSort& sort) = 0;
    virtual void ShowHeading(const QString& text) = 0;
    // The player's length and position labels read "00:00:00".
    virtual void ResetTimeLabels() = 0;
    // The player lets go of its file.
    virtual void ReleaseMediaFile() = 0;
};

// Where a list keeps its own figures in the run state, and its heading.
struct WorkListFigures {
    int RunState::*RowCount;
    double RunState::*TotalMs;
    bool RunState::*Halt;
    bool RunState::*SortSetByUser;
    int RunState::*SortColumn;
    int RunState::*SortOrder;
    QString (*Heading)(int rowCount, double totalMs);

    // The heading of the list's row count and total.
    QString HeadingOf(const RunState& state) const;
    ListSort SortOf(const RunState& state) const;
};

// What the tidy name step made of an entry: kept, passed over for this walk
// (a file still being written or held), or the walk ends as Path Busy, or
// as halted (the step's halt left its rename to end on its own).
enum class TidiedEntry { Keep, PassOver, PathBusy, Halt };

// What the Available and the Completed builds do differently on their walk.
class WorkListKind {
  public:
    virtual ~WorkListKind() = default;
    // Renames a listed entry into shape before anything else. A file passed
    // over only until its second look sets `secondLookAtNs` (InUseLook's).
    // The file work goes through the folder's `work`.
    virtual TidiedEntry TidyName(const QString& folder, QString& name, qint64& secondLookAtNs,
                                 const FolderWork& work) = 0;
    // An empty file is a recording that failed, or one still being written.
    virtual bool DropsEmptyFiles() const = 0;
    // Parses the entry into the run state's DemographicFields; the name may
    // change (a fallback rename, its file work through `work`). False skips
    // the entry. `now` is read once per slice of the walk.
    virtual bool Parse(const Clock& now, const QString& folder, QString& name,
                       const FolderWork& work) = 0;
    // The status test: which dictations belong to this list. Also asked on
    // the thread of the walk's questions: it reads the fields alone.
    virtual bool Keeps(const DemographicFields& fields) const = 0;
    virtual bool Halted() const = 0;
    virtual int& RowCount() = 0;
    virtual double& TotalMs() = 0;
    virtual void ClearRows() = 0;
    virtual void AddRow(const DemographicFields& fields, const QString& name, double lengthMs,
                        const QString& workName, const QString& deptName) = 0;
    virtual void ShowProgress(const QString& text) = 0;
};

// The walk both builds share: one listing of the folder, the first entry
// clearing the list, then per entry the tidy name, the parse, the status
// test, the work filter, the in-use test, the length from its length file
// or the player, the length test and the row; the interface runs in slices
// between entries and the halt flag is read there. The files found taken
// only because they await their second look (a share whose change time
// cannot be trusted) are walked again at the end, after one wait for them
// all (SecondLooks). Every question and write to the folder's files goes
// through the folder's work (FolderWork: off the interface thread on a
// share); the walk takes each answer in its turn.
class WorkListBuildCore {
  public:
    // The interface runs at most this long apart while the build walks.
    static constexpr qint64 kInterfaceSliceMs = 25;
    // An empty file younger than this may still be being written.
    static constexpr qint64 kEmptyFileSettleMs = 60000;
    // The longest a wait of the walk goes without reading the halt flag.
    static constexpr double kHaltReadSeconds = 0.1;

    // Everything handed in must outlive the walk.
    WorkListBuildCore(RunState& state, const WorkFilterCriteria& filter, SettingsDatabase& database,
                      IntakeFeedback& feedback, const Clock& clock,
                      std::function<void(double)> pause);

    // Walks `folder`; length files live in `sourceFolder`'s AuxFileData.
    // `listing`: the folder's names as its caller just read them, in place
    // of a listing of the walk's own; null: the walk lists the folder.
    // `work`: the folder's work as the caller found it; null: the walk asks
    // the folder with its listing (in place where a listing is handed in).
    WorkListWalkEnd Walk(WorkListKind& kind, const QString& folder, const QString& sourceFolder,
                         const QStringList* listing = nullptr, const FolderWork* work = nullptr);

    // The length of a dictation from its length file, else measured and
    // stored; 0 when the player cannot tell.
    static double LengthOf(const QString& sourceFolder, const QString& path, const QString& name);
    // The same, measured and stored at once: its length file gave none.
    static double MeasuredLength(const QString& sourceFolder, const QString& path,
                                 const QString& name);
    // The first file of the walk taken for a cause of the file system's own
    // (InUseLook's); none: every one taken was held or being written.
    const InUseRefused& Refused() const { return refused_; }

  private:
    struct Walker;
    enum class Step { Next, PathBusy, Halt };
    // The questions of the entries, asked ahead of the walk.
    std::unique_ptr<EntryQuestions> AskAhead(const WorkListKind& kind, const Walker& walker,
                                             const QStringList& entries) const;
    enum class Pass { Ended, Halt, PathBusy };
    // Walks `entries` (the walk's listing, or the files owed a second look).
    Pass WalkEntries(Walker& walker, const QStringList& entries);
    Step TakeEntry(Walker& walker, qsizetype index, QString name);
    // The entry awaits its second look: kept for it, unless this is it.
    static void OweSecondLook(Walker& walker, qint64 secondLookAtNs, const QString& name);
    // A name a rename of this walk gave, which the listing may hold from
    // before: the walk does not meet it again.
    static void Renamed(Walker& walker, const QString& name);
    // `next`: the entry the walk takes next.
    void BetweenEntries(Walker& walker, qsizetype next);
    void ShowProgress(Walker& walker);
    static void DeleteSettledEmptyFile(const QFileInfo& info);

    RunState& state_;
    const WorkFilterCriteria& filter_;
    SettingsDatabase& database_;
    IntakeFeedback& feedback_;
    const Clock& clock_;
    std::function<void(double)> pause_;
    InUseRefused refused_;
};

// A build of one list on the shared walk, with the ends both lists share;
// each list adds its own rules of the walk and its own steps at the ends.
class WorkListBuild : private WorkListKind {
  public:
    static constexpr qint64 kInterfaceSliceMs = WorkListBuildCore::kInterfaceSliceMs;
    static constexpr qint64 kEmptyFileSettleMs = WorkListBuildCore::kEmptyFileSettleMs;

  protected:
    // `needs.filter` is read for every file, so a change made meanwhile
    // applies to the files after it. `pause` waits the given seconds letting
    // the interface run.
    WorkListBuild(const WorkListBuildNeeds& needs, std::function<void(double)> pause,
                  WorkListView& view, const WorkListFigures& figures);

    // Walks `folder`, whose length files live in `sourceFolder`'s
    // AuxFileData, and ends the build as the walk ended. `listing`: the
    // folder's names as the caller just read them; null: the walk lists.
    WorkListWalkEnd WalkAndEnd(const QString& folder, const QString& sourceFolder,
                               const QStringList* listing = nullptr,
                               const FolderWork* work = nullptr);
    // The end of a build that found nothing to list.
    WorkListWalkEnd EmptyEnd();
    void Pause(double seconds);

    // The list's own steps: once its rows or its empty list are shown;
    // before the box tells of a busy path; once the busy list is emptied.
    virtual void ListShown() {}
    virtual void PathBusyFound() {}
    virtual void PathBusyCleared() {}

    // The end of a build whose folder cannot be listed or did not answer.
    WorkListWalkEnd PathBusyEnd(const QString& folder);
    // The end of a build the user halted.
    WorkListWalkEnd HaltEnd();
    bool Halted() const final;

    RunState& state_;
    IntakeFeedback& feedback_;

  private:
    int& RowCount() final;
    double& TotalMs() final;
    void ClearRows() final;
    // Empties the list and its figures.
    void ClearList();

    WorkListWalkEnd NormalEnd();

    WorkListBuildNeeds needs_;
    std::function<void(double)> pause_;
    WorkListView& listView_;
    const WorkListFigures& figures_;
};

} // namespace velmora
