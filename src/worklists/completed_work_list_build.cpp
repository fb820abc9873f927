#include "worklists/completed_work_list_build.h"

#include "intake/demographic_name.h"
#include "platform/core/clock.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/folder_work.h"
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

const WorkListFigures kCompletedListFigures{&RunState::CompletedRowCount,
                                            &RunState::CompletedTotalMs,
                                            &RunState::HaltCompletedRefresh,
                                            &RunState::CompletedSortSetByUser,
                                            &RunState::CompletedSortColumn,
                                            &RunState::CompletedSortOrder,
                                            &CompletedHeading};

CompletedWorkListBuild::CompletedWorkListBuild(RunState& state, const WorkFilterCriteria& filter,
                                               SettingsDatabase& database, Dialogs& dialogs,
                                               IntakeFeedback& feedback, CompletedListView& view,
                                               const Clock& clock,
                                               std::function<void(double)> pause)
    : WorkListBuild({state, filter, database, dialogs, feedback, clock}, std::move(pause), view,
                    kCompletedListFigures),
      view_(view) {}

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
    // Nothing of the build touches a share that does not answer.
    if (!source.isEmpty() && !FolderAnswer::Silent({source, folder}).isEmpty())
        return Halted() ? HaltEnd() : PathBusyEnd(folder);
    // A source that never had a dictation completed has no Completed
    // folder yet: that is an empty list, not a busy path.
    if (!source.isEmpty() && FileOps::IsFolder(source) && !FileOps::IsFolder(folder)) {
        Pause(0.1);
        return EmptyEnd();
    }
    return WalkAndEnd(folder, source);
}

TidiedEntry CompletedWorkListBuild::TidyName(const QString& folder, QString& name, qint64&,
                                             const FolderWork& work) {
    // Only the damaged endings are renamed: every other name is kept unasked.
    const auto damaged = [&name](QLatin1String lower, QLatin1String upper) {
        return name.endsWith(lower, Qt::CaseSensitive) || name.endsWith(upper, Qt::CaseSensitive);
    };
    if (damaged(QLatin1String(".w"), QLatin1String(".W")) ||
        damaged(QLatin1String(".wa"), QLatin1String(".WA"))) {
        const std::optional<QString> repaired =
            work.Get([folder, name] { return RepairExtension(folder, name); });
        if (!repaired) return TidiedEntry::Halt;
        name = *repaired;
    }
    return TidiedEntry::Keep;
}

bool CompletedWorkListBuild::Parse(const Clock& now, const QString&, QString& name,
                                   const FolderWork&) {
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

void CompletedWorkListBuild::AddRow(const DemographicFields& fields, const QString& name,
                                    double lengthMs, const QString& workName,
                                    const QString& deptName) {
    view_.AddRow(MakeCompletedRow(fields, name, lengthMs, workName, deptName));
}

void CompletedWorkListBuild::ShowProgress(const QString& text) {
    view_.ShowProgress(text);
}

void CompletedWorkListBuild::PathBusyFound() {
    state_.CompletedRefreshFailed = true;
}

} // namespace velmora
