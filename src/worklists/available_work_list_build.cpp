#include "worklists/available_work_list_build.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <limits>

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/intake_feedback.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/media/media_length.h"
#include "settings/run_state.h"
#include "settings/work_filter_criteria.h"
#include "worklists/cross_reference_names.h"
#include "worklists/list_counters.h"
#include "worklists/work_filter.h"

namespace velmora {

namespace {

// The entry count of the progress caption is a 16-bit count.
constexpr int kMostEntriesCounted = std::numeric_limits<qint16>::max();

// The wall-clock time the name parse reads, taken anew whenever the
// interface runs: names hold whole seconds, and asking the system for the
// local time costs more than parsing a name.
class SliceClock : public Clock {
  public:
    explicit SliceClock(const Clock& clock) : clock_(clock) { Renew(); }
    void Renew() { now_ = clock_.Now(); }
    QDateTime Now() const override { return now_; }
    qint64 MonotonicMs() const override { return clock_.MonotonicMs(); }

  private:
    const Clock& clock_;
    QDateTime now_;
};

} // namespace

struct AvailableWorkListBuild::Walk {
    Walk(SettingsDatabase& database, const Clock& clock) : names(database), clock(clock) {}
    QString folder;
    int entryCount = 0;
    qint64 lastInterfaceMs = 0;
    CrossReferenceNames names;
    SliceClock clock;
    // Names that renames of this walk gave: the listing may hold the same
    // name from before (an older recording an eW2 file replaced).
    QSet<QString> renamedTo;
};

AvailableWorkListBuild::AvailableWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                                               SettingsDatabase& database, Dialogs& dialogs,
                                               IntakeFeedback& feedback, AvailableListView& view,
                                               const Clock& clock, AvailableBuildSteps steps)
    : state_(state), filter_(filter), database_(database), dialogs_(dialogs), feedback_(feedback),
      view_(view), clock_(clock), steps_(std::move(steps)) {}

AvailableBuildEnd AvailableWorkListBuild::RefreshAvailableWorkList() {
    RunState& s = state_;
    s.ListRefreshInProgress = true;
    feedback_.SetLabel(IntakeLabel::AutoRefresh1, QStringLiteral("Refreshing list..."));
    view_.ResetTimeLabels();
    // The folder of this build: a filter recalled while the interface runs
    // must not send the rest of the walk into another folder.
    Walk walk(database_, clock_);
    walk.folder = s.ActiveSourceFolder;
    if (steps_.relocateCompletedFiles) steps_.relocateCompletedFiles(walk.folder);
    // The relocation clears the flag when it returns.
    s.ListRefreshInProgress = true;

    // One listing serves the count and the walk, so a file renamed on the
    // way is not met again under its new name. No folder is no listing:
    // an empty path would list the working folder.
    bool listed = false;
    QStringList entries;
    if (!walk.folder.isEmpty())
        entries = FileOps::ListFiles(walk.folder, QStringLiteral("*.*"), &listed);
    walk.entryCount = int(qMin<qsizetype>(entries.size(), kMostEntriesCounted));
    if (steps_.pause) steps_.pause(0.1);
    if (!listed) return PathBusyEnd(walk.folder);
    if (entries.isEmpty()) return EmptyEnd();

    view_.ClearRows();
    s.AvailableRowCount = 0;
    s.AvailableTotalMs = 0;
    if (!s.OmitFileLengths) QDir().mkpath(AuxLengthFile::FolderPath(walk.folder));
    walk.clock.Renew();
    walk.lastInterfaceMs = clock_.MonotonicMs();
    for (const QString& entry : entries) {
        if (TakeFile(walk, entry) == FileStep::PathBusy) return PathBusyEnd(walk.folder);
        if (s.HaltAvailableRefresh) return HaltEnd();
        BetweenFiles(walk);
    }
    ShowProgress(walk);
    return NormalEnd();
}

AvailableWorkListBuild::FileStep AvailableWorkListBuild::TakeFile(Walk& walk, QString name) {
    RunState& s = state_;
    const QString& folder = walk.folder;
    if (walk.renamedTo.contains(name)) return FileStep::Next;
    s.DirEntry = name;
    if (name.endsWith(QLatin1String("eW2"), Qt::CaseSensitive)) {
        const QString before = name;
        if (!RenameEw2(folder, name)) return FileStep::PathBusy;
        if (name != before) walk.renamedTo.insert(name);
        s.DirEntry = name;
    }
    if (!s.OmitFileLengths) {
        // One stat answers both questions (exists() would ask once more).
        const QFileInfo info(folder + name);
        // Gone meanwhile: another workstation took it, or the folder went.
        if (!info.isFile()) return FileOps::IsFolder(folder) ? FileStep::Next : FileStep::PathBusy;
        if (info.size() == 0) {
            DeleteSettledEmptyFile(info);
            return FileStep::Next;
        }
    }
    if (ParseDemographicFileName(s, walk.clock, folder, name) == DemographicParseStatus::Fault)
        return FileStep::Next;
    if (s.DirEntry != name) walk.renamedTo.insert(s.DirEntry);
    name = s.DirEntry;
    const DemographicFields& f = s.DemographicFields;
    if (f.Status == QLatin1String("Completed")) return FileStep::Next;
    if (!PassesWorkFilter(f, filter_, s.DateOrder)) return FileStep::Next;
    const QString path = folder + name;
    if (!s.OmitFileLengths && IsFileInUse(path, s.FileInUseTestMode)) return FileStep::Next;
    const double lengthMs = s.OmitFileLengths ? 0.0 : LengthOf(folder, name);
    if (!PassesLengthTest(lengthMs, filter_)) return FileStep::Next;
    s.AvailableTotalMs += lengthMs;
    view_.AddRow(MakeAvailableRow(f, name, lengthMs, walk.names.WorkName(f.WorkNumber),
                                  walk.names.DeptName(f.DeptNumber)));
    ++s.AvailableRowCount;
    return FileStep::Next;
}

bool AvailableWorkListBuild::RenameEw2(const QString& folder, QString& name) {
    QString renamed = name;
    renamed.replace(QLatin1String(".eW2"), QLatin1String(".wav"), Qt::CaseSensitive);
    if (renamed == name) return true;
    const QString from = folder + name;
    if (IsHeldForMove(from)) return false;
    // An older recording of the same dictation gives way to the new one,
    // unless another workstation has it open; its length goes with it.
    const QString existing = FileOps::FindCaseVariant(folder, renamed);
    if (!existing.isEmpty() && !IsHeldForMove(folder + existing) &&
        FileOps::Remove(folder + existing))
        AuxLengthFile::Delete(folder, existing);
    if (FileOps::MoveNoReplace(from, folder + renamed) != MoveResult::Ok) return false;
    name = renamed;
    return true;
}

void AvailableWorkListBuild::DeleteSettledEmptyFile(const QFileInfo& info) {
    // A recorder may still be writing it: only a file left alone for a
    // while, and held by nobody, goes.
    const qint64 ageMs = info.lastModified().msecsTo(QDateTime::currentDateTime());
    if (ageMs < kEmptyFileSettleMs) return;
    const QString path = info.filePath();
    if (!IsHeldForMove(path)) FileOps::Remove(path);
}

double AvailableWorkListBuild::LengthOf(const QString& folder, const QString& name) {
    const double stored = AuxLengthFile::Read(folder, name);
    if (stored > 0) return stored;
    const std::optional<double> seconds = MeasureMediaDuration(folder + name);
    if (!seconds || !(*seconds >= 0)) return 0.0;
    const double lengthMs = *seconds * 1000.0;
    AuxLengthFile::Write(folder, name, lengthMs);
    return lengthMs;
}

void AvailableWorkListBuild::BetweenFiles(Walk& walk) {
    // The interface runs in slices: each run costs more than a file, and a
    // shown list lays itself out anew on every run.
    if (clock_.MonotonicMs() - walk.lastInterfaceMs < kInterfaceSliceMs) return;
    ShowProgress(walk);
    feedback_.ProcessEvents();
    // Names may have been changed while the interface ran.
    walk.names.Forget();
    walk.clock.Renew();
    walk.lastInterfaceMs = clock_.MonotonicMs();
}

void AvailableWorkListBuild::ShowProgress(Walk& walk) {
    walk.entryCount = qMax(walk.entryCount, state_.AvailableRowCount);
    feedback_.SetLabel(IntakeLabel::AutoRefresh2, QStringLiteral("%1 of %2 files processed")
                                                      .arg(state_.AvailableRowCount)
                                                      .arg(walk.entryCount));
}

AvailableBuildEnd AvailableWorkListBuild::NormalEnd() {
    RunState& s = state_;
    view_.EndRows();
    if (steps_.pause) steps_.pause(0.5);
    view_.ShowHeading(AvailableHeading(s.AvailableRowCount, s.AvailableTotalMs));
    view_.SortRows(ListSort{s.AvailableSortSetByUser, s.AvailableSortColumn, s.AvailableSortOrder});
    view_.ReleaseMediaFile();
    feedback_.SetLight(IntakeLight::UpdateFileList, LightColor::Green);
    if (steps_.pause) steps_.pause(0.1);
    s.DirEntry.clear();
    s.ListRefreshInProgress = false;
    return AvailableBuildEnd::Normal;
}

AvailableBuildEnd AvailableWorkListBuild::EmptyEnd() {
    RunState& s = state_;
    s.AvailableRowCount = 0;
    s.AvailableTotalMs = 0;
    view_.ClearRows();
    view_.ShowHeading(AvailableHeading(0, 0));
    feedback_.SetLight(IntakeLight::UpdateFileList, LightColor::Green);
    if (steps_.pause) steps_.pause(0.1);
    s.ListRefreshInProgress = false;
    return AvailableBuildEnd::Empty;
}

AvailableBuildEnd AvailableWorkListBuild::HaltEnd() {
    view_.EndRows();
    state_.ListRefreshInProgress = false;
    return AvailableBuildEnd::Halt;
}

AvailableBuildEnd AvailableWorkListBuild::PathBusyEnd(const QString& folder) {
    RunState& s = state_;
    dialogs_.Tell(
        s.ProductTitle + QStringLiteral(" - Path Busy"),
        QStringLiteral("The path ") + folder +
            QStringLiteral(" is busy.\n\n\rPlease wait a few seconds and then click Refresh."),
        DialogIcon::Information);
    feedback_.SetLight(IntakeLight::UpdateFileList, LightColor::Red);
    view_.ClearRows();
    s.AvailableRowCount = 0;
    s.AvailableTotalMs = 0;
    view_.ShowHeading(AvailableHeading(0, 0));
    s.ListRefreshInProgress = false;
    return AvailableBuildEnd::PathBusy;
}

} // namespace velmora
