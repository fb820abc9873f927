/*
 * Opens the dictation chosen in a work list and plays short previews from the Available, Completed
 * and Import lists. Each public entry runs its opening step and then any preview end that was held
 * back during the load. An opening stops the old timers, releases the player's file, checks the
 * new one, loads it under the preview timer and plays it. That timer stops the sound and starts a
 * second one, which releases the file unless a job has started. RunState carries the file names,
 * path, position and length between these steps and the rest of the player.
 */
#include "player/ui/dictation_opening.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/dictation_moves.h"
#include "intake/path_busy.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "platform/core/time_text.h"
#include "platform/media/movie_player.h"
#include "player/playback_levels.h"
#include "player/player_services.h"
#include "player/status_bar_layout.h"
#include "player/video_extension_set.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"
#include "worklists/available_row.h"
#include "worklists/completed_row.h"
#include "worklists/cross_reference_names.h"
#include "worklists/list_counters.h"

namespace velmora {

namespace {

// Paragraphs of a message are parted by these three characters.
const QString kBreak = QStringLiteral("\n\n\r");

// Accepts only the ASCII digits 0 to 9 and refuses an empty text. As dots and separators fail too,
// a sub-folder name that passes cannot lead out of the import folder.
bool IsDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

DictationOpening::DictationOpening(RunState& state, const GeneralSettings& settings,
                                   SettingsDatabase& database, Dialogs& dialogs, const Clock& clock,
                                   PlayerServices& player, frmMain& window,
                                   DictationOpeningHooks hooks)
    : state_(state), settings_(settings), database_(database), dialogs_(dialogs), clock_(clock),
      player_(player), window_(window), hooks_(std::move(hooks)) {
    // The window is the context object of each connection, so Qt drops them if the window is
    // destroyed first; the list kept here serves the opposite order.
    frmMain* w = &window;
    connections_ << QObject::connect(w->tmrPlaySnipet, &QTimer::timeout, w,
                                     [this] { tmrPlaySnipet_Timer(); });
    connections_ << QObject::connect(w->tmrKeepFileInUseDelay, &QTimer::timeout, w,
                                     [this] { tmrKeepFileInUseDelay_Timer(); });
    connections_ << QObject::connect(w->cmdImportCompleteSnipetStop, &QPushButton::clicked, w,
                                     [this] { cmdImportCompleteSnipetStop_Click(); });
    // The Import list's clicks preview; the work lists' own rows are
    // handled with the list controls.
    for (auto signal : {&QTreeWidget::itemClicked, &QTreeWidget::itemDoubleClicked})
        connections_ << QObject::connect(w->listViewImport, signal, w, [this, w] {
            // The sub-folder is read at the click, so the preview follows what the text box holds
            // at that moment.
            PreviewImportFile(w->txtWavImportSubdirectory->text());
        });
}

DictationOpening::~DictationOpening() {
    // The lambdas capture this, and the window may live on; a later click or tick would otherwise
    // call into a destroyed object.
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

QString DictationOpening::Title(const char* topic) const {
    // The topic brings its own separator, as in " - File Unavailable".
    return state_.ProductTitle + QLatin1String(topic);
}

void DictationOpening::ClearStatusBar() {
    window_.StatusBar1->Clear();
}

void DictationOpening::CentreForMedia(const QString& path) {
    frmMain& w = window_;
    // The width is set before centring, because the left edge depends on it.
    w.SetWidthTwips(MainWindowWidthTwips(IsVideoPath(path), state_.VideoEnlarged));
    // Across the screen; the top stays.
    const int top = w.TopTwips();
    w.CentreOnScreen();
    w.MoveTwips(w.LeftTwips(), top);
}

// --- Opening the selected dictation -----------------------------------------------

void DictationOpening::GetSelectedJob() {
    // The opening returns from many places; running the held tick out here covers all of them.
    OpenSelectedJob();
    RunDeferredSnippetTick();
}

void DictationOpening::OpenSelectedJob() {
    RunState& s = state_;
    frmMain& w = window_;
    MoviePlayer* player = player_.Player();
    // A streamed file is open: the selection only gives it back to the player.
    if (s.ReviewOnlyPlayback && !s.ReviewOnlySetting) {
        if (player) player->SetMediaFile(s.CurrentFilePath);
        return;
    }
    // A source folder on a share that does not answer is told busy, and
    // nothing changes: the preview playing goes on, the row stays.
    if (!s.CurrentFileName.isEmpty() &&
        !AnswersOrTellBusy(dialogs_, s.ProductTitle, {s.ActiveSourceFolder}))
        return;
    // An earlier preview may still have an end pending in either timer or in the flag. All three
    // are cleared, or that end would stop the new preview or release its file.
    w.tmrPlaySnipet->stop();
    w.tmrKeepFileInUseDelay->stop();
    snippetTickDeferred_ = false;
    if (s.CurrentFileName.isEmpty()) return;

    // The player lets go before the in-use test below, since a file it still held itself could
    // count as in use when the same row is chosen again. Play stays disabled on the early returns
    // that follow and is enabled only at the end.
    player_.StopMedia();
    w.cmdPlay->setEnabled(false);
    player_.ReleaseMediaFile();
    w.cmdImportCompleteSnipetStop->setEnabled(true);
    w.cmdImportCompleteSnipetStop->show();
    // Plain concatenation, so ActiveSourceFolder must already end in a separator.
    s.CurrentFilePath = s.ActiveSourceFolder + s.CurrentFileName;

    // A file that has gone was saved, completed or deleted elsewhere; the
    // in-use test would take it for a held one.
    if (!FileOps::IsFile(s.CurrentFilePath)) {
        w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
        TellNotAvailable();
        return;
    }
    if (IsFileInUse(s.CurrentFilePath, s.FileInUseTestMode)) return TellInUse();

    // Set before the branch on the type below, which compares exactly and so needs the extension
    // in upper case with its dot.
    s.MediaExt = MediaExtOf(s.CurrentFilePath);
    CentreForMedia(s.CurrentFilePath);

    if (s.MediaExt == QLatin1String(".VOX")) {
        player_.StopMedia();
        player_.ReleaseMediaFile();
        AskToMoveIncompatible();
        // Runs whatever the answer was: after a No the file stays in its folder, but the selected
        // row still goes.
        hooks_.decrementQueueListData();
        return;
    }

    w.slPosition->setValue(0);
    w.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    s.PlayPosition = 0;

    // The name is passed as a copy because the parser also receives the state that holds it. The
    // parse must come before the next lines, which read the DemographicFields it fills.
    ParseDemographicFileName(s, clock_, s.ActiveSourceFolder, QString(s.CurrentFileName));
    s.AuthorDisplayName = AuthorDisplayNameOf(s.DemographicFields);
    CrossReferenceNames names(database_);
    // The lookups also store the department and work names in the state as a side effect of
    // building the layout.
    const StatusBarLayout layout = DictationStatusBar(
        s.DemographicFields, settings_.SubjectHeading,
        [&](int n) { return s.DeptName = names.DeptName(n); },
        [&](int n) { return s.WorkName = names.WorkName(n); });
    StatusPanelBar* bar = w.StatusBar1;
    // All widths are set before any text. Panels of the bar count from 1, so panels[0] goes to
    // panel 1, and an empty entry leaves its panel alone.
    for (int i = 0; i < 7; ++i)
        if (layout.panels[size_t(i)])
            bar->SetPanelWidthTwips(i + 1, layout.panels[size_t(i)]->widthTwips);
    for (int i = 0; i < 7; ++i) {
        const auto& panel = layout.panels[size_t(i)];
        if (!panel) continue;
        bar->SetPanelText(i + 1, panel->text);
        if (panel->toolTip) bar->SetPanelToolTip(i + 1, *panel->toolTip);
    }

    // Without an interval there is no preview: the file is not loaded here, and control goes on to
    // enable Play.
    if (const std::optional<int> interval = SnippetIntervalMs(settings_.AutoPreview)) {
        // The preview's time counts from before the file loads.
        w.tmrPlaySnipet->setInterval(*interval);
        w.tmrPlaySnipet->start();
        player_.PromptMediaControl(QStringLiteral("Stop"));
        // Tells Transport::StartPlayback that the file is already loaded, so that it seeks in it
        // instead of loading it again.
        s.AutoBackspaceArmed = true;
        w.slPosition->setEnabled(false);
        // Each way the load can fail has its own ending below, since they differ in whether the
        // row leaves, whether a message is shown and whether the timer must be stopped.
        const MediaOpen opened = LoadFile(s.CurrentFilePath);
        // Another workstation took it since the in-use test: refused as
        // that test refuses it, and no preview is left to end.
        if (opened == MediaOpen::Held) {
            w.tmrPlaySnipet->stop();
            return TellInUse();
        }
        // Another step took the player over while the file loaded: it is
        // that step's now, and nothing was learnt of this file.
        if (opened == MediaOpen::Superseded) {
            w.tmrPlaySnipet->stop();
            return;
        }
        // A load that only took long says nothing of the file: the row
        // stays, and no Complete is offered to move it away.
        if (opened == MediaOpen::Slow) {
            w.tmrPlaySnipet->stop();
            w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
            TellLoadingSlowly(dialogs_, s.ProductTitle);
            ClearStatusBar();
            return;
        }
        if (opened != MediaOpen::Opened) {
            w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
            // The file is looked at again because it may have vanished or been emptied since the
            // earlier test. Only one that still exists with content is reported as unsupported.
            const QFileInfo file(s.CurrentFilePath);
            if (opened == MediaOpen::Missing || !file.exists() || file.size() == 0) {
                TellNotAvailable();
            } else {
                dialogs_.Tell(Title(" - Unsupported Audio Format"),
                              QStringLiteral("The selected file can not be played.") + kBreak +
                                  QStringLiteral("Press Completed to move it to ") +
                                  s.ActiveSourceFolder + QStringLiteral("NonAudioVideoFiles"),
                              DialogIcon::Information);
            }
            ClearStatusBar();
            w.cmdComplete->setEnabled(true);
            return;
        }
        // Set again after the load, which has just given the slider a new range.
        w.slPosition->setValue(0);
        if (hooks_.applyPlaybackLevels) hooks_.applyPlaybackLevels();
        // The player is asked for again instead of using the pointer taken at the top, which dates
        // from before the load.
        if (MoviePlayer* p = player_.Player()) p->PlayMedia();
    }

    w.cmdPlay->setEnabled(true);
    // The transport's firstPlayOfDictation hook reads a disabled Skip as the first Play, so
    // disabling it here lets that Play start from the saved position.
    for (QPushButton* b : {w.cmdSkip, w.cmdComplete, w.cmdSave})
        b->setEnabled(false);
    s.WindDirection.clear();
}

void DictationOpening::TellInUse() {
    // The file is released before the message, so that it is not held while the user reads.
    player_.StopMedia();
    player_.ReleaseMediaFile();
    dialogs_.Tell(Title(" - File Unavailable"),
                  QStringLiteral("The selected file is in use by another user."),
                  DialogIcon::Information);
    hooks_.decrementQueueListData();
}

void DictationOpening::TellNotAvailable() {
    dialogs_.Tell(
        Title(" - File Not Available"),
        QStringLiteral("The selected file has been saved or completed or deleted by another user."),
        DialogIcon::Information);
    // The row leaves the list with its own length; the player holds nothing.
    hooks_.decrementQueueListData();
}

void DictationOpening::AskToMoveIncompatible() {
    RunState& s = state_;
    const QString folder = s.ActiveSourceFolder + QStringLiteral("IncompatibleFiles");
    const QString question = QStringLiteral("The selected file is not a supported file type.") +
                             kBreak + QStringLiteral("Do you want to move ") + kBreak +
                             s.CurrentFileName + kBreak + QStringLiteral("to ") + folder +
                             QStringLiteral("?");
    // Any answer but Yes, including a closed dialog, leaves the file where it is.
    if (dialogs_.Ask(Title(" - Incompatible File Type"), question, DialogButtons::YesNo,
                     DialogIcon::Question) != DialogAnswer::Yes)
        return;
    // mkpath also succeeds when the folder already exists, so no test is needed first.
    QDir().mkpath(folder);
    // Expects the player to have released the file, as the caller does before asking. A held file
    // stays where it is, without a further message.
    if (IsHeldForMove(s.CurrentFilePath)) return;
    // A file of that name already there is kept: the arriving one then takes
    // a numbered name beside it.
    const MoveOutcome moved = FileOps::MoveKeepingBoth(
        s.CurrentFilePath, Paths::Join(folder, s.CurrentFileName), &KeptDictationName);
    // The length file goes only after a successful move; if the move fails, the dictation stays in
    // the folder and keeps it.
    if (moved.result == MoveResult::Ok)
        AuxLengthFile::Delete(s.ActiveSourceFolder, s.CurrentFileName);
}

// --- Loading ------------------------------------------------------------------------

MediaOpen DictationOpening::LoadFile(const QString& path) {
    MoviePlayer* player = player_.Player();
    // Released before the player is tested, so a failed load never leaves the previous file open.
    player_.ReleaseMediaFile();
    if (!player) return MediaOpen::CannotPlay;
    // Set for just the span of the open call, during which the preview timer can fire;
    // tmrPlaySnipet_Timer checks it and puts the tick off.
    loading_ = true;
    const MediaOpen opened = player->OpenMediaFile(path);
    loading_ = false;
    // On failure the slider range and the length stay as they were; the callers set the length
    // label to zero themselves.
    if (opened != MediaOpen::Opened) return opened;
    window_.slPosition->setMinimum(0);
    ShowLength(player->MediaDuration());
    return opened;
}

void DictationOpening::ShowLength(double seconds) {
    // When no slider maximum can be given for the length, the old one stays, but the length itself
    // is still stored: 75.5 seconds become 75500 ms. StartPlayback later uses that value as the
    // upper limit for a saved position.
    RunState& s = state_;
    if (const std::optional<int> maximum = PositionSliderMaximum(seconds))
        window_.slPosition->setMaximum(*maximum);
    s.CurrentLengthMs = seconds * 1000;
    FormatMsAsHms(s.CurrentLengthMs, s.CurrentLengthText);
    window_.lblFileLengthHMS->setText(s.CurrentLengthText);
}

bool DictationOpening::LoadPreview() {
    RunState& s = state_;
    frmMain& w = window_;
    // Both callers return earlier when no preview interval is set, so the 10 is only a fallback.
    // The timer starts before the load, so loading time counts as preview time.
    w.tmrPlaySnipet->setInterval(SnippetIntervalMs(settings_.AutoPreview).value_or(10));
    w.tmrPlaySnipet->start();
    w.slPosition->setValue(0);
    player_.PromptMediaControl(QStringLiteral("Stop"));
    s.AutoBackspaceArmed = true;
    // A file the player cannot open leaves it empty; the timers end the
    // preview as usual.
    if (LoadFile(s.CurrentFilePath) != MediaOpen::Opened) {
        w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
        // Only loads and never plays: the callers start the sound themselves, the Completed
        // preview after it has sized the window.
        return false;
    }
    w.slPosition->setValue(0);
    return true;
}

void DictationOpening::RunDeferredSnippetTick() {
    // The exchange clears the flag before the tick runs, so one deferred end is carried out once.
    if (std::exchange(snippetTickDeferred_, false)) tmrPlaySnipet_Timer();
}

// --- Previews -------------------------------------------------------------------------

void DictationOpening::PreviewCompletedFile() {
    OpenCompletedPreview();
    RunDeferredSnippetTick();
}

void DictationOpening::OpenCompletedPreview() {
    RunState& s = state_;
    frmMain& w = window_;
    // With no file selected the folder is not tested, so an empty selection brings up no busy
    // message.
    if (!s.CompletedFileName.isEmpty() &&
        !AnswersOrTellBusy(dialogs_, s.ProductTitle,
                           {s.ActiveSourceFolder + QStringLiteral("Completed/")}))
        return;
    w.tmrPlaySnipet->stop();
    snippetTickDeferred_ = false;
    if (s.CompletedFileName.isEmpty()) return;
    s.CurrentFilePath =
        Paths::Join(s.ActiveSourceFolder + QStringLiteral("Completed"), s.CompletedFileName);
    if (!FileOps::IsFile(s.CurrentFilePath)) {
        w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
        dialogs_.Tell(Title(" - File Not Available"),
                      QStringLiteral("The selected file has been returned to the Available Work "
                                     "list or deleted by another user."),
                      DialogIcon::Information);
        // CompletedSelectedIndex counts from 1 and the tree from 0, so index 1 removes item 0. The
        // range test covers no selection and an index beyond the present rows.
        const int index = s.CompletedSelectedIndex;
        // takeTopLevelItem hands the item over to the caller, hence the delete.
        if (index >= 1 && index <= w.listViewCompleted->topLevelItemCount())
            delete w.listViewCompleted->takeTopLevelItem(index - 1);
        ClearStatusBar();
        s.CompletedFileName.clear();
        w.slPosition->setValue(0);
        // The list is rebuilt before the heading and the buttons, which read the row count and
        // total length from the state.
        if (hooks_.refreshCompletedWorkList) hooks_.refreshCompletedWorkList();
        w.lblCompleted->setText(CompletedHeading(s.CompletedRowCount, s.CompletedTotalMs));
        for (QPushButton* b : {w.cmdMoveToQueue, w.cmdDeleteOneCompleted, w.cmdDeleteAllCompleted,
                               w.cmdPrintAvailableCompletedList[1]})
            b->setEnabled(s.CompletedRowCount != 0);
        return;
    }
    player_.StopMedia();
    w.cmdPlay->setEnabled(false);
    // An earlier preview's delay would let go of this one's file.
    w.tmrKeepFileInUseDelay->stop();
    // As in OpenSelectedJob, the release must come before the in-use test, or the player's own
    // hold could be taken for another user's.
    player_.ReleaseMediaFile();
    if (IsFileInUse(s.CurrentFilePath, s.FileInUseTestMode)) {
        dialogs_.Tell(Title(" - File Unavailable"),
                      QStringLiteral("The selected file is in use by another user."),
                      DialogIcon::Information);
        if (hooks_.decrementCompletedListData) hooks_.decrementCompletedListData();
        return;
    }
    w.cmdImportCompleteSnipetStop->setEnabled(true);
    w.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    s.PlayPosition = 0;
    // With previews off the path is set and the Stop button enabled, but nothing is loaded or
    // played.
    if (!SnippetIntervalMs(settings_.AutoPreview)) return;
    const bool loaded = LoadPreview();
    // The window takes its size for the new file, sound or video, before play starts; this happens
    // even if the load failed.
    s.MediaExt = MediaExtOf(s.CurrentFilePath);
    CentreForMedia(s.CurrentFilePath);
    if (loaded)
        if (MoviePlayer* p = player_.Player()) p->PlayMedia();
}

void DictationOpening::PreviewImportFile(const QString& subFolder) {
    OpenImportPreview(subFolder);
    RunDeferredSnippetTick();
}

void DictationOpening::OpenImportPreview(const QString& subFolder) {
    RunState& s = state_;
    frmMain& w = window_;
    w.tmrPlaySnipet->stop();
    snippetTickDeferred_ = false;
    // Any pending preview end has been cancelled by now, even when no import file is selected.
    if (s.ImportFileName.isEmpty()) return;
    // Only the import root and its numbered sub-folders are previewed.
    if (subFolder != QLatin1String("0") && !IsDigits(subFolder)) return;
    w.cmdImportCompleteSnipetStop->setEnabled(true);
    w.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    s.PlayPosition = 0;
    // For "0" the name is appended directly, so DssQueueFolder must end in a separator. For "12"
    // the digits are appended to it first, and Join then adds the file name.
    s.CurrentFilePath = subFolder == QLatin1String("0")
                            ? s.DssQueueFolder + s.ImportFileName
                            : Paths::Join(s.DssQueueFolder + subFolder, s.ImportFileName);
    player_.StopMedia();
    w.cmdPlay->setEnabled(false);
    w.tmrKeepFileInUseDelay->stop();
    player_.ReleaseMediaFile();
    // The player has already been stopped and emptied here, so a click ends the earlier preview
    // even when previews are off.
    if (!SnippetIntervalMs(settings_.AutoPreview)) return;
    if (LoadPreview())
        if (MoviePlayer* p = player_.Player()) p->PlayMedia();
}

// --- Timers and Stop ----------------------------------------------------------------

void DictationOpening::tmrPlaySnipet_Timer() {
    // Stopped first, so that one start of the timer gives one end of the preview.
    window_.tmrPlaySnipet->stop();
    // Acting during a load would stop the player before it plays; the opening would then start the
    // sound with no timer left to end it.
    if (loading_) {
        snippetTickDeferred_ = true;
        return;
    }
    player_.StopMedia();
    // The file is kept for this second delay after the sound stops, so a job started in the
    // meantime finds it still loaded.
    window_.tmrKeepFileInUseDelay->start();
}

void DictationOpening::tmrKeepFileInUseDelay_Timer() {
    window_.tmrKeepFileInUseDelay->stop();
    // Once a job has started the file belongs to it, and releasing it here would take it away from
    // the running dictation.
    if (state_.JobStarted) return;
    player_.ReleaseMediaFile();
    window_.cmdComplete->setEnabled(false);
}

void DictationOpening::cmdImportCompleteSnipetStop_Click() {
    frmMain& w = window_;
    // Both timers and the deferred flag are cleared before the player is touched, so no later tick
    // acts on a preview that has already been ended by hand.
    w.tmrKeepFileInUseDelay->stop();
    w.tmrPlaySnipet->stop();
    snippetTickDeferred_ = false;
    player_.StopMedia();
    player_.ReleaseMediaFile();
    w.cmdImportCompleteSnipetStop->setEnabled(false);
    w.FocusBox();
}

} // namespace velmora
