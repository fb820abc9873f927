#include "worklists/old_completed_purge.h"

#include <QStringList>
#include <QTimer>

#include <cmath>

#include "intake/intake_feedback.h"
#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/number_text.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_view.h"
#include "worklists/completed_files.h"

namespace velmora {

namespace {

// Three characters hold at most 999 days; a damaged value is kept far from
// the limits of int.
constexpr double kMaxKeepDays = 100000;

} // namespace

OldCompletedPurge::OldCompletedPurge(RunState& state, const GeneralSettings& settings,
                                     SettingsDatabase& database, const Clock& clock,
                                     IntakeFeedback& feedback, QTimer& tmrDeleteOldCompleted,
                                     OldCompletedPurgeHooks hooks)
    : state_(state), settings_(settings), database_(database), clock_(clock), feedback_(feedback),
      timer_(tmrDeleteOldCompleted), hooks_(std::move(hooks)) {
    tick_ = QObject::connect(&timer_, &QTimer::timeout, &timer_,
                             [this] { tmrDeleteOldCompleted_Timer(); });
}

OldCompletedPurge::~OldCompletedPurge() {
    QObject::disconnect(tick_);
}

void OldCompletedPurge::Arm() {
    timer_.start();
}

void OldCompletedPurge::tmrDeleteOldCompleted_Timer() {
    RunState& s = state_;
    if (s.JobStarted) return;
    const int hour = clock_.Now().time().hour();
    if (hour == 4 && !s.OldCompletedDeletedToday) {
        // Set first: ticks that arrive while the run lets the interface run
        // find the day done.
        s.OldCompletedDeletedToday = true;
        if (hooks_.disableWorkListControls) hooks_.disableWorkListControls();
        PurgeSources();
        if (hooks_.enableWorkListControls) hooks_.enableWorkListControls();
    } else if (hour == 5 && s.OldCompletedDeletedToday) {
        s.OldCompletedDeletedToday = false;
    }
}

void OldCompletedPurge::PurgeSources() {
    RunState& s = state_;
    s.HaltOldCompletedDeletion = false;
    const std::array<QString, 4> days = StoredKeepDays();
    const std::array<QString, 4> folders = {s.SourceFolder1, s.SourceFolder2, s.SourceFolder3,
                                            s.SourceFolder4};
    AskCompletedFolders(QStringList(folders.begin(), folders.end()));
    for (size_t i = 0; i < folders.size(); ++i) {
        PurgeKeepDays = KeepDaysOf(days[i]);
        // A source without a folder has nothing to purge; its Completed
        // folder would be taken from the working folder.
        if (PurgeKeepDays > 0 && !folders[i].isEmpty()) DeleteOldCompletedFiles(folders[i]);
    }
}

void OldCompletedPurge::DeleteOldCompletedFiles(const QString& folder) {
    RunState& s = state_;
    if (s.ReviewOnlySetting) return;
    s.ListRefreshInProgress = true;
    feedback_.SetLabel(IntakeLabel::AutoRefresh1,
                       QStringLiteral("Deleting old completed files..."));
    feedback_.SetLabel(IntakeLabel::AutoRefresh2, QStringLiteral("please wait"));
    const QString completed = folder + QStringLiteral("Completed/");
    // A share that does not answer is left as one that cannot be listed.
    if (!FolderAnswer::Answers(completed)) {
        s.ListRefreshInProgress = false;
        return;
    }
    bool listed = false;
    const QStringList names = FileOps::ListFiles(completed, QStringLiteral("*.*"), &listed);
    if (!listed && FileOps::IsFolder(completed)) {
        // A folder that cannot be listed ends the call; the labels stay.
        s.ListRefreshInProgress = false;
        return;
    }
    auto finished = [&] {
        feedback_.SetLabel(IntakeLabel::AutoRefresh1, QStringLiteral("Refreshing list..."));
        feedback_.SetLabel(IntakeLabel::AutoRefresh2, QStringLiteral("please wait"));
        s.ListRefreshInProgress = false;
    };
    if (names.isEmpty()) {
        finished();
        return;
    }
    int deleted = 0;
    auto examine = [&](const QString& name) {
        if (!Examine(folder, name)) return;
        ++deleted;
        feedback_.SetLabel(IntakeLabel::AutoRefresh2,
                           QString::number(deleted) + QStringLiteral(" files deleted"));
    };
    examine(names.first());
    int examined = 0;
    for (qsizetype next = 1;; ++next) {
        // The rest of a larger folder waits for the next days.
        if (++examined == kMaxEntries || s.HaltOldCompletedDeletion) {
            s.ListRefreshInProgress = false;
            return;
        }
        feedback_.ProcessEvents();
        if (next >= names.size()) {
            if (hooks_.pause) hooks_.pause(0.5);
            finished();
            return;
        }
        examine(names[next]);
    }
}

bool OldCompletedPurge::Examine(const QString& folder, const QString& name) {
    const QDateTime now = clock_.Now();
    const std::optional<QDate> completedOn = CompletionDateOf(name, now);
    // Only completed dictations go, whatever the age of anything else.
    if (!completedOn) return false;
    if (completedOn->daysTo(now.date()) <= qint64(PurgeKeepDays) + 1) return false;
    return DeleteCompletedDictation(folder, name) == CompletedDeletion::Deleted;
}

void AskCompletedFolders(const QStringList& sourceFolders) {
    QStringList folders;
    for (const QString& folder : sourceFolders)
        if (!folder.isEmpty()) folders << folder << folder + QStringLiteral("Completed/");
    FolderAnswer::Silent(folders);
}

int OldCompletedPurge::KeepDaysOf(const QString& text) {
    const double value = LeadingNumber(text);
    if (!(value > 0)) return 0;
    const double capped = std::min(value, kMaxKeepDays);
    // Halves go to the even number, as the stored count was always rounded.
    const double whole = std::nearbyint(capped);
    return int(whole);
}

std::array<QString, 4> OldCompletedPurge::StoredKeepDays() const {
    std::array<QString, 4> days = {
        settings_.DeleteCompletedFilesPool1, settings_.DeleteCompletedFilesPool2,
        settings_.DeleteCompletedFilesPool3, settings_.DeleteCompletedFilesPool4};
    // The row as stored now, so that values saved meanwhile count; the live
    // object is not reloaded, which would throw away the run's own unsaved
    // values.
    SettingsView row(database_, SettingsTable::GeneralSettings);
    if (!row.Open()) return days;
    row.MoveFirst();
    if (!row.HasRow()) return days;
    for (int i = 0; i < 4; ++i) {
        const QString field = QStringLiteral("DeleteCompletedFilesPool%1").arg(i + 1);
        if (row.HasField(field)) days[size_t(i)] = row.Text(field);
    }
    return days;
}

} // namespace velmora
