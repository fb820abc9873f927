#include "worklists/available_work_list_build.h"

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/intake_feedback.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "worklists/list_counters.h"

namespace velmora {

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
    const QString folder = s.ActiveSourceFolder;
    if (steps_.relocateCompletedFiles) steps_.relocateCompletedFiles(folder);
    // The relocation clears the flag when it returns.
    s.ListRefreshInProgress = true;
    WorkListBuildCore core(state_, filter_, database_, feedback_, clock_, steps_.pause);
    switch (core.Walk(*this, folder, folder)) {
    case WorkListWalkEnd::Empty:
        return EmptyEnd();
    case WorkListWalkEnd::Halt:
        return HaltEnd();
    case WorkListWalkEnd::PathBusy:
        return PathBusyEnd(folder);
    case WorkListWalkEnd::Normal:
        break;
    }
    return NormalEnd();
}

bool AvailableWorkListBuild::TidyName(const QString& folder, QString& name,
                                      QSet<QString>& renamedTo) {
    if (!name.endsWith(QLatin1String("eW2"), Qt::CaseSensitive)) return true;
    const QString before = name;
    if (!RenameEw2(folder, name)) return false;
    if (name != before) renamedTo.insert(name);
    return true;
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

bool AvailableWorkListBuild::Parse(const Clock& now, const QString& folder, QString& name) {
    if (ParseDemographicFileName(state_, now, folder, name) == DemographicParseStatus::Fault)
        return false;
    name = state_.DirEntry;
    return true;
}

bool AvailableWorkListBuild::Keeps(const DemographicFields& fields) const {
    return fields.Status != QLatin1String("Completed");
}

bool AvailableWorkListBuild::Halted() const {
    return state_.HaltAvailableRefresh;
}

int& AvailableWorkListBuild::RowCount() {
    return state_.AvailableRowCount;
}

double& AvailableWorkListBuild::TotalMs() {
    return state_.AvailableTotalMs;
}

void AvailableWorkListBuild::ClearRows() {
    view_.ClearRows();
}

void AvailableWorkListBuild::AddRow(const DemographicFields& fields, const QString& name,
                                    double lengthMs, const QString& workName,
                                    const QString& deptName) {
    view_.AddRow(MakeAvailableRow(fields, name, lengthMs, workName, deptName));
}

void AvailableWorkListBuild::ShowProgress(const QString& text) {
    feedback_.SetLabel(IntakeLabel::AutoRefresh2, text);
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
