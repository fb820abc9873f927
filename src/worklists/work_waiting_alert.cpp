#include "worklists/work_waiting_alert.h"

#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

// The count is a 16-bit number in the stored layout.
constexpr int kMostCounted = 32767;

// Ordinary files only, as the list shows them; the names are neither kept
// nor sorted. Read on a thread of its own: on a share each block of names
// waits on its server, a wait that grows with the folder.
bool CountFiles(const QString& folder, int& count) {
    if (folder.isEmpty()) return false;
    int counted = 0;
    bool listed = false;
    RunOffInterfaceThread([&counted, &listed, folder] {
        listed = FileOps::VisitFiles(folder,
                                     [&counted](const char*) { return ++counted <= kMostCounted; });
    });
    count = counted;
    return listed && count <= kMostCounted;
}

} // namespace

FolderCount CountAvailableFiles(RunState& s) {
    int count = 0;
    const bool answers = FolderAnswer::Answers(s.ActiveSourceFolder);
    if (!answers || !CountFiles(s.ActiveSourceFolder, count)) {
        s.AvailableCount = s.LastAvailableCount;
        s.ExtraCount1 = s.LastExtraCount1;
        s.ExtraCount2 = s.LastExtraCount2;
        s.ExtraCount3 = s.LastExtraCount3;
        return answers ? FolderCount::NotCounted : FolderCount::NoAnswer;
    }
    s.AvailableCount = count;
    s.ExtraCount1 = s.ExtraCount2 = s.ExtraCount3 = 0;
    return FolderCount::Counted;
}

const QString WorkWaitingAlert::kNewDictationText = QStringLiteral("New dictation has arrived.");

WorkWaitingAlert::WorkWaitingAlert(RunState& state, const GeneralSettings& settings,
                                   Dialogs& dialogs, AnnouncementWindow& window,
                                   AnnouncementHooks hooks)
    : state_(state), settings_(settings), dialogs_(dialogs), window_(window),
      hooks_(std::move(hooks)) {}

int WorkWaitingAlert::IntervalMs() const {
    return GeneralSettings::NumberOf(
               GeneralSettings::NormaliseAlertInterval(settings_.NewDictationAlertInterval)) *
           1000;
}

void WorkWaitingAlert::tmrWorkWaitingAlert_Timer() {
    const QString& mode = settings_.WorkWaitingAlertMode;
    if (mode == QLatin1String("0") || mode == QLatin1String("1")) return;
    const bool blocked =
        state_.ListRefreshInProgress || window_.OtherViewShown() || window_.SettingsDialogVisible();
    window_.StopTimer();
    if (blocked) {
        window_.StartTimer(IntervalMs());
        return;
    }
    // A share that does not answer is told on the list's light; the count
    // stays as it was, so nothing is announced.
    const int baseline = state_.LastAvailableCount;
    if (CountAvailableFiles(state_) == FolderCount::NoAnswer) window_.ShowSourceBusy();
    // A refresh that ran while a share was counted left a newer count.
    if (state_.LastAvailableCount != baseline || state_.ListRefreshInProgress) {
        state_.AvailableCount = state_.LastAvailableCount;
        window_.StartTimer(IntervalMs());
        return;
    }
    if (state_.AvailableCount > state_.LastAvailableCount) Announce();
    window_.StartTimer(0);
}

void WorkWaitingAlert::Announce() {
    RunState& s = state_;
    s.LastAvailableCount = s.AvailableCount;
    hooks_.stopPlayback();
    window_.SetTopmost(true);
    hooks_.pause(1);
    hooks_.playPrompt(QStringLiteral("NewDocInQ"));
    hooks_.pause(2);
    const QString title = s.ProductTitle + QStringLiteral(" - New Dictation");
    const bool keepOnTop = settings_.AlwaysOnTopFlag != QLatin1String("N");
    if (s.JobStarted) {
        if (window_.Minimised()) window_.RestoreNormal();
        s.MsgAnswer =
            dialogs_.Ask(title, kNewDictationText, DialogButtons::Ok, DialogIcon::Information);
        if (!keepOnTop) window_.SetTopmost(false);
        return;
    }
    s.MsgAnswer =
        dialogs_.Ask(title, kNewDictationText + QStringLiteral("\n\n\rDo you want to see it now?"),
                     DialogButtons::YesNo, DialogIcon::Information);
    if (!keepOnTop) window_.SetTopmost(false);
    if (s.MsgAnswer != DialogAnswer::Yes) return;
    if (window_.Minimised()) window_.RestoreNormal();
    hooks_.pressRefreshList();
}

} // namespace velmora
