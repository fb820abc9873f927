/*
 * Moves one completed dictation back to the queue, or deletes one or all of them. The three
 * handlers share a path: refuse while the list builds, ask the folders, call CommonStart to make
 * the player let go of its file, then check the selection or ask the user before acting. RunState
 * carries the selected name and the row count between them and the list, so the order in which
 * these are cleared, rebuilt and read matters.
 */
#include "worklists/ui/completed_work_actions.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "intake/demographic_name.h"
#include "intake/job_renames.h"
#include "intake/path_busy.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "worklists/completed_files.h"
#include "worklists/list_counters.h"
#include "worklists/ui/completed_work_list.h"

namespace velmora {

namespace {

constexpr int kStandardWidthTwips = 9330;

QString CompletedPathOf(const RunState& s, const QString& name) {
    // The folder is joined without adding a separator, so ActiveSourceFolder must end with one:
    // "jobs/" and "a.wav" give "jobs/Completed/a.wav".
    return s.ActiveSourceFolder + QStringLiteral("Completed/") + name;
}

} // namespace

CompletedWorkActions::CompletedWorkActions(RunState& state, frmMain& window, Dialogs& dialogs,
                                           const Clock& clock, CompletedWorkList& list,
                                           CompletedPlayerHooks hooks)
    : state_(state), window_(window), dialogs_(dialogs), clock_(clock), list_(list),
      hooks_(std::move(hooks)) {
    frmMain* w = &window;
    connections_ << QObject::connect(w->cmdMoveToQueue, &QPushButton::clicked, w,
                                     [this] { cmdMoveToQueue_Click(); });
    connections_ << QObject::connect(w->cmdDeleteOneCompleted, &QPushButton::clicked, w,
                                     [this] { cmdDeleteOneCompleted_Click(); });
    connections_ << QObject::connect(w->cmdDeleteAllCompleted, &QPushButton::clicked, w,
                                     [this] { cmdDeleteAllCompleted_Click(); });
}

CompletedWorkActions::~CompletedWorkActions() {
    // The connections hang on the window, so they must be cut here before the captured this goes
    // stale.
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

void CompletedWorkActions::CommonStart(Action action) {
    frmMain& w = window_;
    // The top noted here is put back after the centring, so the window ends centred across but at
    // its old height on the screen: a top of 300 stays 300.
    const int top = w.TopTwips();
    w.SetWidthTwips(kStandardWidthTwips);
    w.CentreOnScreen();
    w.MoveTwips(w.LeftTwips(), top);
    const bool moving = action == Action::MoveToQueue;
    if (moving) {
        w.tmrPlaySnipet->stop();
        w.tmrRewindForward->stop();
        state_.WindDirection.clear();
    }
    // The player must let go before a file is renamed or deleted, so this comes ahead of both,
    // even when the user then answers No.
    if (hooks_.stopMedia) hooks_.stopMedia();
    if (moving) {
        state_.Pausing = true;
        if (hooks_.pause) hooks_.pause(0);
        state_.Pausing = false;
    }
    if (hooks_.releaseMediaFile) hooks_.releaseMediaFile();
    if (hooks_.mediaControl) hooks_.mediaControl(QStringLiteral("Close"));
}

bool CompletedWorkActions::FoldersAnswerOrTellBusy() {
    const QString& source = state_.ActiveSourceFolder;
    // With no source folder there is nothing to ask and the action goes on. On a refusal the focus
    // is already given back, so the handlers just return.
    const bool answers =
        source.isEmpty() || AnswersOrTellBusy(dialogs_, state_.ProductTitle,
                                              {source + QStringLiteral("Completed/"), source});
    if (!answers) window_.FocusBox();
    return answers;
}

void CompletedWorkActions::cmdMoveToQueue_Click() {
    // A press while the list builds would build it again inside the build.
    if (list_.Building()) return;
    // A share that does not answer is told busy; nothing is done.
    if (!FoldersAnswerOrTellBusy()) return;
    RunState& s = state_;
    frmMain& w = window_;
    CommonStart(Action::MoveToQueue);
    if (s.CompletedFileName.isEmpty()) {
        PlayPrompt("MoveErrQueue");
        w.FocusBox();
        return;
    }
    // The list shows the folder as it was at the last build, so the file is looked for again
    // before it is touched.
    if (!FileOps::IsFile(CompletedPathOf(s, s.CompletedFileName))) {
        // Another workstation returned or deleted it meanwhile.
        w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
        dialogs_.Tell(
            s.ProductTitle + QStringLiteral(" - File Not Available"),
            QStringLiteral(
                "The selected file has been returned to the queue or deleted by another user."));
        // Counted from 1, while the tree counts from 0: index 3 takes item 2. Taking an item hands
        // it over to the caller, hence the delete; an index outside the rows takes nothing.
        const int index = s.CompletedSelectedIndex;
        if (index >= 1 && index <= w.listViewCompleted->topLevelItemCount())
            delete w.listViewCompleted->takeTopLevelItem(index - 1);
        SelectionDone();
        Rebuild(true);
        w.FocusBox();
        return;
    }
    w.tmrPlaySnipet->stop();
    pointer_.Hourglass();
    s.CurrentFileName = s.CompletedFileName;
    JobRenames(s, dialogs_, clock_, list_).SetJobStatus(QStringLiteral("ReturnToQueue0"));
    SelectionDone();
    Rebuild(true);
    // Both flags are read only after the rebuild; either one leaves the prompt out, though the
    // list has been rebuilt all the same.
    if (!s.StatusRenameFailed && !s.CompletedRefreshFailed) PlayPrompt("MovedToQueue");
    pointer_.Arrow();
    w.FocusBox();
}

void CompletedWorkActions::cmdDeleteOneCompleted_Click() {
    if (list_.Building() || !FoldersAnswerOrTellBusy()) return;
    RunState& s = state_;
    frmMain& w = window_;
    CommonStart(Action::Delete);
    if (s.CompletedFileName.isEmpty()) {
        PlayPrompt("DeleteError");
        w.FocusBox();
        return;
    }
    // Copied, so that the question and the deletion concern the same file even if the shared
    // selection changes while the dialog is open.
    const QString name = s.CompletedFileName;
    // The name is read as it is; nothing in the Completed folder is renamed.
    const DemographicFields fields =
        ParseDemographicName(name, s.DateOrder, s.TranscriptionistName, clock_.Now()).Fields;
    const DialogAnswer answer = dialogs_.Ask(
        s.ProductTitle + QStringLiteral(" - Delete"),
        QStringLiteral("Are you sure you want to DELETE the selected Completed dictation?") +
            QStringLiteral("\n\n\rFile: ") + fields.FileNumber + QStringLiteral("\n\rAuthor: ") +
            fields.AuthorName,
        DialogButtons::YesNo, DialogIcon::Question);
    if (answer != DialogAnswer::Yes) {
        w.FocusBox();
        return;
    }
    w.tmrPlaySnipet->stop();
    pointer_.Hourglass();
    const CompletedDeletion deletion = DeleteCompletedDictation(s.ActiveSourceFolder, name);
    if (deletion == CompletedDeletion::Held) {
        // The rebuilt list leaves a held file out: without a word the user
        // would take it for deleted.
        dialogs_.Tell(s.ProductTitle + QStringLiteral(" - File Unavailable"),
                      QStringLiteral("The selected file is in use by another user."));
    }
    SelectionDone();
    Rebuild(false);
    // Gone counts as success, since the file is no longer there, which is what was asked; a held
    // file gets its message above and no prompt.
    if (deletion == CompletedDeletion::Deleted || deletion == CompletedDeletion::Gone)
        PlayPrompt("DeleteOne");
    pointer_.Arrow();
    w.FocusBox();
}

void CompletedWorkActions::cmdDeleteAllCompleted_Click() {
    if (list_.Building() || !FoldersAnswerOrTellBusy()) return;
    RunState& s = state_;
    frmMain& w = window_;
    CommonStart(Action::Delete);
    const QString title = s.ProductTitle + QStringLiteral(" - Delete");
    for (const QString& question :
         {QStringLiteral("Are you sure you want to delete all the Completed dictations?"),
          QStringLiteral(
              "Are you absolutely sure you want to delete all the Completed dictations?")}) {
        // Both questions need a Yes; any other answer, to the first or the second, ends here
        // before a row or file is touched.
        if (dialogs_.Ask(title, question, DialogButtons::YesNo, DialogIcon::Question) !=
            DialogAnswer::Yes) {
            w.FocusBox();
            return;
        }
    }
    w.tmrPlaySnipet->stop();
    pointer_.Hourglass();
    // The count goes to 0 before ApplyButtonsRule reads it, so the four row buttons are off during
    // the deletion.
    s.CompletedRowCount = 0;
    list_.ClearRows();
    w.lblCompleted->setText(QStringLiteral("COMPLETED:     0     00:00:00"));
    ApplyButtonsRule();
    const DeleteAllOutcome outcome =
        DeleteAllCompletedDictations(s.ActiveSourceFolder, clock_.Now());
    if (outcome.entries == 0) {
        pointer_.Arrow();
        return;
    }
    SelectionDone();
    PlayPrompt("DeleteAllComp");
    pointer_.Arrow();
    w.FocusBox();
}

void CompletedWorkActions::Rebuild(bool writeHeading) {
    RunState& s = state_;
    // Comes first because the heading and the button rule read the count and total that the build
    // leaves in RunState.
    list_.RefreshCompletedWorkList();
    if (writeHeading)
        window_.lblCompleted->setText(CompletedHeading(s.CompletedRowCount, s.CompletedTotalMs));
    ApplyButtonsRule();
}

void CompletedWorkActions::ApplyButtonsRule() {
    for (QPushButton* b : CompletedListControls::Of(window_).rowButtons)
        b->setEnabled(state_.CompletedRowCount != 0);
}

void CompletedWorkActions::SelectionDone() {
    // An empty name makes the next Move or Delete One end with its error prompt instead of acting
    // on a dictation already dealt with.
    state_.CompletedFileName.clear();
    window_.slPosition->setValue(0);
}

void CompletedWorkActions::PlayPrompt(const char* name) {
    if (hooks_.playPrompt) hooks_.playPrompt(QLatin1String(name));
}

} // namespace velmora
