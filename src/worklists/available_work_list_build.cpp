#include "worklists/available_work_list_build.h"

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/intake_feedback.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
#include "platform/core/open_writers.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"
#include "worklists/list_counters.h"

namespace velmora {

const WorkListFigures kAvailableListFigures{&RunState::AvailableRowCount,
                                            &RunState::AvailableTotalMs,
                                            &RunState::HaltAvailableRefresh,
                                            &RunState::AvailableSortSetByUser,
                                            &RunState::AvailableSortColumn,
                                            &RunState::AvailableSortOrder,
                                            &AvailableHeading};

AvailableWorkListBuild::AvailableWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                                               SettingsDatabase& database, Dialogs& dialogs,
                                               IntakeFeedback& feedback, AvailableListView& view,
                                               const Clock& clock, AvailableBuildSteps steps)
    : WorkListBuild({state, filter, database, dialogs, feedback, clock}, std::move(steps.pause),
                    view, kAvailableListFigures),
      view_(view), dialogs_(dialogs),
      relocateCompletedFiles_(std::move(steps.relocateCompletedFiles)) {}

AvailableBuildEnd AvailableWorkListBuild::RefreshAvailableWorkList() {
    RunState& s = state_;
    s.ListRefreshInProgress = true;
    // Where no lease answers, the files' questions need the open files of
    // the other processes: read meanwhile, between the interface's events.
    ReadOpenWritersAhead();
    feedback_.SetLabel(IntakeLabel::AutoRefresh1, QStringLiteral("Refreshing list..."));
    view_.ResetTimeLabels();
    // The folder of this build: a filter recalled while the interface runs
    // must not send the rest of the walk into another folder.
    const QString folder = s.ActiveSourceFolder;
    // A share that stopped answering would hold the window for as long as
    // it is gone: it is busy, and nothing of the build touches it.
    if (!FolderAnswer::Answers(folder)) {
        // Halted while the share does not answer (its work in hand left to
        // end on its own): the user asked to stop, not to be told busy.
        if (Halted()) return HaltEnd();
        noAnswer_ = true;
        return PathBusyEnd(folder);
    }
    // One listing serves the relocation and the walk.
    FolderListing listing{Paths::WithSlash(folder), {}};
    const ReleasedOffInterfaceThread released(listing.names);
    bool listed = false;
    bool onShare = false;
    if (!folder.isEmpty()) {
        std::optional<FolderRead> read =
            FolderRead::OffInterfaceThread(folder, QStringLiteral("*.*"), true);
        if (!read) return HaltEnd();
        listing.names = std::move(read->names);
        listed = read->listed;
        onShare = read->onShare;
    }
    // On a share every file's questions and writes wait on its server: the
    // relocation's and the walk's run off the interface thread.
    const FolderWork work(folder, onShare);
    if (listed && relocateCompletedFiles_) relocateCompletedFiles_(folder, listing, work);
    // The relocation clears the flag when it returns.
    s.ListRefreshInProgress = true;
    // A piece of the relocation left to end on its own: the folder is busy
    // until it has, and the build halted.
    if (work.GaveUp()) return HaltEnd();
    if (!folder.isEmpty() && !listed) {
        Pause(0.1);
        return PathBusyEnd(folder);
    }
    const AvailableBuildEnd end =
        WalkAndEnd(folder, folder, folder.isEmpty() ? nullptr : &listing.names, &work);
    if (end == AvailableBuildEnd::Normal) TellRefusedRenames(folder);
    return end;
}

TidiedEntry AvailableWorkListBuild::TidyName(const QString& folder, QString& name,
                                             qint64& secondLookAtNs, const FolderWork& work) {
    if (!name.endsWith(QLatin1String("eW2"), Qt::CaseSensitive)) return TidiedEntry::Keep;
    // The rename owns its names: a halt may leave it to end on its own.
    const std::optional<Ew2Rename> done =
        work.Get([folder, name] { return RenameEw2(folder, name); });
    if (!done) return TidiedEntry::Halt;
    name = done->name;
    secondLookAtNs = done->secondLookAtNs;
    if (!done->refused.isEmpty()) refusedRenames_ << done->refused;
    return done->tidied;
}

AvailableWorkListBuild::Ew2Rename AvailableWorkListBuild::RenameEw2(const QString& folder,
                                                                    const QString& name) {
    Ew2Rename out;
    out.name = name;
    QString renamed = name;
    renamed.replace(QLatin1String(".eW2"), QLatin1String(".wav"), Qt::CaseSensitive);
    if (renamed == name) return out;
    const QString from = folder + name;
    // A recording still being written, or held, is listed by a later build;
    // only a folder gone ends this one.
    const auto later = [&] {
        out.tidied = FileOps::IsFolder(folder) ? TidiedEntry::PassOver : TidiedEntry::PathBusy;
        return out;
    };
    if (IsHeldForMove(from, &out.secondLookAtNs)) return later();
    // An older recording of the same dictation gives way to the new one,
    // unless another workstation has it open; its length goes with it.
    const QString existing = FileOps::FindCaseVariant(folder, renamed);
    if (!existing.isEmpty() && !IsHeldForMove(folder + existing) &&
        FileOps::Remove(folder + existing))
        AuxLengthFile::Delete(folder, existing);
    switch (FileOps::MoveNoReplace(from, folder + renamed)) {
    case MoveResult::Ok:
        out.name = renamed;
        return out;
    case MoveResult::TargetExists:
        // An older recording nobody holds that could not be removed: the
        // folder refuses this user's changes.
        if (!existing.isEmpty() && FileOps::ExistsAnyCase(folder + existing) &&
            !IsHeldForMove(folder + existing) && FileOps::IsFolder(folder))
            out.refused = name;
        return later();
    case MoveResult::SourceMissing:
        return later();
    case MoveResult::Failed:
        break;
    }
    if (IsHeldForMove(from)) return later();
    // Refused for a cause of its own (no permission, a read-only share):
    // only this file waits, and the user is told where to act.
    if (!FileOps::IsFolder(folder)) {
        out.tidied = TidiedEntry::PathBusy;
        return out;
    }
    out.refused = name;
    out.tidied = TidiedEntry::PassOver;
    return out;
}

void AvailableWorkListBuild::TellRefusedRenames(const QString& folder) {
    QStringList untold;
    for (const QString& name : std::as_const(refusedRenames_))
        if (!state_.RenameRefusalsTold.contains(folder + name) && !untold.contains(name))
            untold << name;
    if (untold.isEmpty()) return;
    const bool read = dialogs_.TellRead(
        state_.ProductTitle + QStringLiteral(" - Recording Not Renamed"),
        QStringLiteral("The recording %1 in the folder %2 could not be renamed to "
                       "\".wav\", so it is not listed.\n\n\rThe folder, or the "
                       "recording, does not let this workstation change it (it may be "
                       "read-only). Let it be changed, then click Refresh.")
            .arg(untold.join(QStringLiteral(", ")), folder),
        DialogIcon::Information);
    // A box a key typed ahead closed is shown again by the next build.
    if (!read) return;
    for (const QString& name : std::as_const(untold))
        state_.RenameRefusalsTold << folder + name;
}

bool AvailableWorkListBuild::Parse(const Clock& now, const QString& folder, QString& name,
                                   const FolderWork& work) {
    if (ParseDemographicFileName(state_, now, folder, name, &work) == DemographicParseStatus::Fault)
        return false;
    name = state_.DirEntry;
    return true;
}

bool AvailableWorkListBuild::Keeps(const DemographicFields& fields) const {
    return fields.Status != QLatin1String("Completed");
}

void AvailableWorkListBuild::AddRow(const DemographicFields& fields, const QString& name,
                                    double lengthMs, const QString& workName,
                                    const QString& deptName) {
    view_.AddRow(MakeAvailableRow(fields, name, lengthMs, workName, deptName));
}

void AvailableWorkListBuild::ShowProgress(const QString& text) {
    feedback_.SetLabel(IntakeLabel::AutoRefresh2, text);
}

void AvailableWorkListBuild::ListShown() {
    feedback_.SetLight(IntakeLight::UpdateFileList, LightColor::Green);
    Pause(0.1);
}

void AvailableWorkListBuild::PathBusyCleared() {
    feedback_.SetLight(IntakeLight::UpdateFileList, LightColor::Red);
    view_.ShowHeading(AvailableHeading(0, 0));
}

} // namespace velmora
