#include "worklists/completed_work_list_build.h"

#include "intake/demographic_name.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "worklists/list_counters.h"

namespace velmora {

namespace {

// One repair step: the name with `suffix` appended when it ends in `end`
// (either letter case as a whole, as the damaged names come). A clash or a
// held file leaves the name: both files stay.
QString Repaired(const QString& folder, const QString& name, QLatin1String lower,
                 QLatin1String upper, QLatin1String suffix) {
    if (!name.endsWith(lower, Qt::CaseSensitive) && !name.endsWith(upper, Qt::CaseSensitive))
        return name;
    const QString to = name + suffix;
    if (IsHeldForMove(folder + name)) return name;
    if (FileOps::MoveNoReplace(folder + name, folder + to) != MoveResult::Ok) return name;
    return to;
}

} // namespace

CompletedWorkListBuild::CompletedWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                                               SettingsDatabase& database, Dialogs& dialogs,
                                               IntakeFeedback& feedback, CompletedListView& view,
                                               const Clock& clock,
                                               std::function<void(double)> pause)
    : state_(state), filter_(filter), database_(database), dialogs_(dialogs), feedback_(feedback),
      view_(view), clock_(clock), pause_(std::move(pause)) {}

QString CompletedWorkListBuild::RepairExtension(const QString& folder, const QString& name) {
    QString repaired =
        Repaired(folder, name, QLatin1String(".w"), QLatin1String(".W"), QLatin1String("av"));
    return Repaired(folder, repaired, QLatin1String(".wa"), QLatin1String(".WA"),
                    QLatin1String("v"));
}

CompletedBuildEnd CompletedWorkListBuild::RefreshCompletedWorkList() {
    RunState& s = state_;
    s.ListRefreshInProgress = true;
    s.CompletedRefreshFailed = false;
    view_.ResetTimeLabels();
    // The folders of this build, whatever a filter recalled meanwhile sets.
    const QString source = s.ActiveSourceFolder;
    const QString folder = source + QStringLiteral("Completed/");
    // A source that never had a dictation completed has no Completed
    // folder yet: that is an empty list, not a busy path.
    if (!source.isEmpty() && FileOps::IsFolder(source) && !FileOps::IsFolder(folder)) {
        if (pause_) pause_(0.1);
        return EmptyEnd();
    }
    WorkListBuildCore core(state_, filter_, database_, feedback_, clock_, pause_);
    switch (core.Walk(*this, folder, source)) {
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

bool CompletedWorkListBuild::TidyName(const QString& folder, QString& name,
                                      QSet<QString>& renamedTo) {
    const QString repaired = RepairExtension(folder, name);
    if (repaired != name) renamedTo.insert(repaired);
    name = repaired;
    return true;
}

bool CompletedWorkListBuild::Parse(const Clock& now, const QString&, QString& name) {
    // No fallback rename: a name out of layout here is no completed
    // dictation, and a file of that name in the source folder is another.
    DemographicParse parse =
        ParseDemographicName(name, state_.DateOrder, state_.TranscriptionistName, now.Now());
    state_.DemographicFields = std::move(parse.Fields);
    return parse.Outcome == ParseOutcome::Ok;
}

bool CompletedWorkListBuild::Keeps(const DemographicFields& fields) const {
    return fields.Status == QLatin1String("Completed");
}

bool CompletedWorkListBuild::Halted() const {
    return state_.HaltCompletedRefresh;
}

int& CompletedWorkListBuild::RowCount() {
    return state_.CompletedRowCount;
}

double& CompletedWorkListBuild::TotalMs() {
    return state_.CompletedTotalMs;
}

void CompletedWorkListBuild::ClearRows() {
    view_.ClearRows();
}

void CompletedWorkListBuild::AddRow(const DemographicFields& fields, const QString& name,
                                    double lengthMs, const QString& workName,
                                    const QString& deptName) {
    view_.AddRow(MakeCompletedRow(fields, name, lengthMs, workName, deptName));
}

void CompletedWorkListBuild::ShowProgress(const QString& text) {
    view_.ShowProgress(text);
}

CompletedBuildEnd CompletedWorkListBuild::NormalEnd() {
    RunState& s = state_;
    view_.EndRows();
    if (pause_) pause_(0.5);
    view_.ShowHeading(CompletedHeading(s.CompletedRowCount, s.CompletedTotalMs));
    view_.SortRows(ListSort{s.CompletedSortSetByUser, s.CompletedSortColumn, s.CompletedSortOrder});
    view_.ReleaseMediaFile();
    s.DirEntry.clear();
    s.ListRefreshInProgress = false;
    return CompletedBuildEnd::Normal;
}

CompletedBuildEnd CompletedWorkListBuild::EmptyEnd() {
    RunState& s = state_;
    view_.ClearRows();
    s.CompletedRowCount = 0;
    s.CompletedTotalMs = 0;
    view_.ShowHeading(CompletedHeading(0, 0));
    s.ListRefreshInProgress = false;
    return CompletedBuildEnd::Empty;
}

CompletedBuildEnd CompletedWorkListBuild::HaltEnd() {
    view_.EndRows();
    state_.ListRefreshInProgress = false;
    return CompletedBuildEnd::Halt;
}

CompletedBuildEnd CompletedWorkListBuild::PathBusyEnd(const QString& folder) {
    RunState& s = state_;
    s.CompletedRefreshFailed = true;
    dialogs_.Tell(
        s.ProductTitle + QStringLiteral(" - Path Busy"),
        QStringLiteral("The path ") + folder +
            QStringLiteral(" is busy.\n\n\rPlease wait a few seconds and then click Refresh."),
        DialogIcon::Information);
    view_.ClearRows();
    s.CompletedRowCount = 0;
    s.CompletedTotalMs = 0;
    s.ListRefreshInProgress = false;
    return CompletedBuildEnd::PathBusy;
}

} // namespace velmora
