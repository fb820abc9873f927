#include "jobs/ui/job_lifecycle.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "intake/job_renames.h"
#include "intake/path_busy.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"

namespace velmora {

namespace {
const QString kBreak = QStringLiteral("\n\n\r");
} // namespace

JobLifecycle::JobLifecycle(RunState& state, const GeneralSettings& settings, Dialogs& dialogs,
                           const Clock& clock, frmMain& window, WorkListServices& lists,
                           JobLifecycleHooks hooks)
    : state_(state), settings_(settings), dialogs_(dialogs), clock_(clock), window_(window),
      lists_(lists), hooks_(std::move(hooks)), records_(state, clock), alerts_(state, clock) {
    frmMain* w = &window;
    connections_ << QObject::connect(w->cmdPlay, &QPushButton::clicked, w,
                                     [this] { cmdPlay_Click(); });
    connections_ << QObject::connect(w->cmdComplete, &QPushButton::clicked, w,
                                     [this] { cmdComplete_Click(); });
    connections_ << QObject::connect(w->cmdSave, &QPushButton::clicked, w,
                                     [this] { cmdSave_Click(); });
    connections_ << QObject::connect(w->cmdSkip, &QPushButton::clicked, w,
                                     [this] { cmdSkip_Click(); });
    connections_ << QObject::connect(w->cmdEditReference, &QPushButton::clicked, w,
                                     [this] { cmdEditReference_Click(); });
    // The release of a finishing button hands the focus back to the pedal
    // and hot keys, whatever its click did.
    for (QPushButton* b : {w->cmdComplete, w->cmdSave, w->cmdSkip})
        connections_ << QObject::connect(b, &QPushButton::released, w, [w] { w->FocusBox(); });
}

JobLifecycle::~JobLifecycle() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

QString JobLifecycle::Heading() const {
    return settings_.SubjectHeading;
}

QString JobLifecycle::Title(const char* topic) const {
    return state_.ProductTitle + QLatin1String(topic);
}

bool JobLifecycle::SourceAnswersOrTellBusy(const QStringList& more, bool failureToldByRenames) {
    RunState& s = state_;
    // The question lets timers run: a pedal's Play or a second finishing
    // press meanwhile does nothing.
    const bool busy = s.JobActionBusy;
    s.JobActionBusy = true;
    // A share that failed answers at once: no step waits on it.
    const bool answers = AnswersOrTellBusy(
        dialogs_, s.ProductTitle, QStringList{s.ActiveSourceFolder} + more, failureToldByRenames);
    s.JobActionBusy = busy;
    return answers;
}

bool JobLifecycle::StreamedFileOpen() const {
    return state_.ReviewOnlyPlayback && !state_.ReviewOnlySetting;
}

QString JobLifecycle::RecordedFile() const {
    return StreamedFileOpen() ? state_.CurrentFilePath : state_.CurrentFileName;
}

// --- Play -------------------------------------------------------------------------------

void JobLifecycle::cmdPlay_Click() {
    RunState& s = state_;
    frmMain& w = window_;
    if (!w.frameCompleted->isHidden()) return;
    w.tmrKeepFileInUseDelay->stop();
    if (!s.PlayFromPedal) w.FocusBox();
    if (s.JobActionBusy) return;
    if (w.tmrPlaySnipet->isActive()) {
        w.tmrPlaySnipet->stop();
        hooks_.stopMedia();
        hooks_.releaseMediaFile();
    }
    if (AsksTakeover(s.SelectedSavedBy, s.TranscriptionistName, s.JobStarted)) {
        hooks_.stopPlayback();
        // The USB poll is held off while the question is open, and on after
        // it whether or not it ran before.
        w.TmrHIDRead->stop();
        s.MsgAnswer = dialogs_.Ask(Title(" - Transcribe Someone Else's Saved File"),
                                   QStringLiteral("The selected file was saved by someone else.") +
                                       kBreak + QStringLiteral("Do you want to transcribe it?"),
                                   DialogButtons::YesNo, DialogIcon::Information);
        w.TmrHIDRead->start();
        if (s.MsgAnswer != DialogAnswer::Yes) return;
    }
    if (!s.Pausing) {
        if (!s.JobStarted) {
            OpenJob();
        } else {
            if (!w.cmdSkip->isEnabled()) hooks_.getSelectedJob();
            hooks_.startPlayback();
        }
    }
    if (w.cmdSave->isEnabled() && w.cmdComplete->isEnabled()) w.cmdEditReference->setEnabled(true);
}

void JobLifecycle::OpenJob() {
    RunState& s = state_;
    // A job starts with its name's own Reference, whatever an earlier job
    // left behind.
    ForgetReferenceEdit();
    // A streamed file is no dictation of the source folder; a source on a
    // share that does not answer is told busy, and no job opens.
    if (!StreamedFileOpen() && !SourceAnswersOrTellBusy({})) return;
    // The player lets go of the file so that only another workstation's
    // hold counts.
    hooks_.stopMedia();
    hooks_.releaseMediaFile();
    if (IsFileInUse(s.CurrentFilePath, s.FileInUseTestMode)) {
        s.MsgAnswer = dialogs_.Ask(Title(" - File Unavailable"),
                                   QStringLiteral("The selected file is in use by another user."),
                                   DialogButtons::Ok, DialogIcon::Information);
        hooks_.decrementQueueListData();
        return;
    }
    if (!window_.cmdSkip->isEnabled()) hooks_.getSelectedJob();
    // A file the player could not load or start opens no job: no record,
    // and the next press tries again as a first press.
    if (!hooks_.startPlayback()) return;
    records_.WritePlayRecord(RecordedFile(), s.CurrentLengthText);
    s.JobStarted = true;
}

// --- Reference edit -------------------------------------------------------------------------

void JobLifecycle::cmdEditReference_Click() {
    RunState& s = state_;
    frmMain& w = window_;
    const QString heading = Heading();
    // The job's own Reference: an accepted edit, else the name's.
    const JobReference before{
        s.ReferenceEdited ? s.CurrentReference : s.DemographicFields.Reference, s.ReferenceEdited};
    const std::optional<QString> answer =
        dialogs_.Input(ReferenceEditTitle(s.ProductTitle, heading), ReferenceEditPrompt(heading),
                       before.reference, kReferenceLength);
    const JobReference after = ApplyReferenceAnswer(before, answer);
    s.CurrentReference = after.reference;
    s.DemographicFields.Reference = after.reference;
    s.ReferenceEdited = after.edited;
    w.StatusBar1->SetPanelText(6, heading + QStringLiteral(": ") + after.reference);
    if (s.JobStarted && !w.StatusBar1->PanelText(1).startsWith(QLatin1String("DOUBLE-CLICK")))
        RenewCopyToolTip();
    w.FocusBox();
}

void JobLifecycle::ForgetReferenceEdit() {
    state_.ReferenceEdited = false;
    state_.CurrentReference.clear();
}

void JobLifecycle::RenewCopyToolTip() {
    StatusPanelBar* bar = window_.StatusBar1;
    if (state_.AuthorDisplayName.size() > 14)
        bar->SetPanelToolTip(1, QStringLiteral("2X-Click Copy All Data"));
    else
        bar->SetPanelToolTip(6, QStringLiteral("Click Copy ") + Heading() +
                                    QStringLiteral(", 2X-Click Copy All Data"));
}

} // namespace velmora
