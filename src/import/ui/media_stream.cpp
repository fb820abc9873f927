/*
 * Streams one media file into the player for review: it settles the path, sizes the window, turns
 * away kinds that are not streamed, resets the position controls, opens the file and starts
 * playback. The path, extension and length are kept in the shared RunState, while the window shows
 * them. Each early exit comes before the alert and the arrival record, so only a file that really
 * opened is recorded.
 */
#include "import/ui/media_stream.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "import/media_import.h"
#include "import/stream_rules.h"
#include "jobs/email_alert.h"
#include "jobs/status_record.h"
#include "platform/core/dialogs.h"
#include "platform/core/paths.h"
#include "platform/core/time_text.h"
#include "platform/media/movie_player.h"
#include "player/player_services.h"
#include "player/video_extension_set.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/status_panel_bar.h"

namespace velmora {

void ShowAvailableView(frmMain& window) {
    window.frameCompleted->hide();
    window.lblCompleted->hide();
    window.frameFtp->hide();
    window.frameInQueue->show();
    window.lblInQueue->show();
}

MediaStream::MediaStream(const QString& programFolder, RunState& state, GeneralSettings& settings,
                         const Clock& clock, Dialogs& dialogs, PlayerServices& player,
                         frmMain& window, MediaStreamHooks hooks)
    : programFolder_(programFolder), state_(state), settings_(settings), clock_(clock),
      dialogs_(dialogs), player_(player), window_(window), hooks_(std::move(hooks)) {}

// The width is set before the centring, because the left edge that centres the window depends on
// it.
void MediaStream::SizeForMedia(const QString& path) {
    frmMain& w = window_;
    w.SetWidthTwips(MainWindowWidthTwips(IsStreamVideoPath(path), state_.VideoEnlarged));
    // Across the screen; the top stays.
    const int top = w.TopTwips();
    w.CentreOnScreen();
    // The top was read before the centring and is put back here, so only the left edge keeps the
    // centred value.
    w.MoveTwips(w.LeftTwips(), top);
}

void MediaStream::StreamWorkFromMedia(int mode) {
    RunState& s = state_;
    frmMain& w = window_;
    StatusPanelBar* bar = w.StatusBar1;
    const bool statusBarMode = mode == kStatusBarMode;
    if (statusBarMode) {
        s.CurrentFilePath = programFolder_ + QStringLiteral("/Prompts/StatusBarAdjustment.wav");
        bar->setToolTip(QString());
        w.lblFilePositionHMS->setToolTip(QString());
    } else {
        s.CurrentFilePath.clear();
        const QString start =
            s.LastStreamFolder.isEmpty() ? QString() : Paths::MapStoredPath(s.LastStreamFolder);
        s.CurrentFilePath = dialogs_.OpenFileName(QStringLiteral("Stream Work from Media"), start);
        // A cancelled dialog ends here with CurrentFilePath empty; the view, the slider and the
        // remembered folder are still untouched.
        if (s.CurrentFilePath.isEmpty()) return;
        ShowAvailableView(w);
        // Only a file the user chose moves the remembered folder; the
        // prompt's folder is the program's own.
        s.LastStreamFolder = ChosenFolderOf(s.CurrentFilePath);
        // An empty folder is not passed on, so the stored browse path keeps its last value.
        if (!s.LastStreamFolder.isEmpty()) settings_.RememberBrowsePath = s.LastStreamFolder;
    }
    // Taken as a copy, so the rest of the call works on one path even if CurrentFilePath changes
    // meanwhile.
    const QString path = s.CurrentFilePath;
    s.MediaExt = MediaExtOf(path);
    SizeForMedia(path);

    const QString refusal = StreamRefusalText(s.MediaExt);
    if (!refusal.isEmpty()) {
        // The player is stopped and lets go of its file first, so earlier media does not play on
        // behind the message.
        player_.StopMedia();
        player_.ReleaseMediaFile();
        dialogs_.Tell(s.ProductTitle + QStringLiteral(" - Incompatible File Type"), refusal,
                      DialogIcon::Information);
        return;
    }

    QSlider* slider = w.slPosition;
    slider->setValue(0);
    w.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
    s.PlayPosition = 0;
    bar->SetPanelWidthTwips(1, 10000);
    if (statusBarMode) {
        bar->SetPanelText(1, frmMain::kStatusBarHeightPrompt);
        bar->setToolTip(QString());
    } else {
        bar->SetPanelText(1, QStringLiteral("File: ") + path);
    }
    s.AutoBackspaceArmed = true;
    slider->setEnabled(false);
    slider->setMinimum(0);

    MoviePlayer* movie = player_.Player();
    // A missing player counts as a file that cannot be played, so movie is known to be non-null
    // once the Opened check below is passed.
    const MediaOpen opened = movie ? movie->OpenMediaFile(path) : MediaOpen::CannotPlay;
    // Neither outcome is treated as a failure: the length shows zero, nothing is recorded and
    // playback is not started. Only Slow is told to the user.
    if (opened == MediaOpen::Slow || opened == MediaOpen::Superseded) {
        w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
        if (opened == MediaOpen::Slow) TellLoadingSlowly(dialogs_, s.ProductTitle);
        return;
    }
    if (opened != MediaOpen::Opened) return CannotBePlayed();
    const double seconds = movie->MediaDuration();
    // The slider counts whole seconds and CurrentLengthMs milliseconds: a length of 83.5 gives a
    // maximum of 83 and 83500 ms. A length of 0 keeps the slider's old maximum, so the position
    // never gets an empty range.
    slider->setMaximum(StreamSliderMaximum(seconds, slider->maximum()));
    s.CurrentLengthMs = seconds * 1000.0;
    // The alert and the arrival record below take this text as well, so it has to be formatted
    // before them.
    FormatMsAsHms(s.CurrentLengthMs, s.CurrentLengthText);
    w.lblFileLengthHMS->setText(s.CurrentLengthText);
    slider->setValue(0);
    if (hooks_.applyPlaybackLevels) hooks_.applyPlaybackLevels();

    // Recorded once the file is open, under its own name and length.
    EmailAlerts(s, clock_).QueueEventAlert(AlertEvent::Stream, path, s.CurrentLengthText);
    StatusRecords(s, clock_).WriteArrivalRecord(ArrivalEvent::Stream, path, s.CurrentLengthText);

    s.FileInUseTestMode = QStringLiteral("Bypass");
    w.cmdPlay->setEnabled(true);
    for (QPushButton* b : {w.cmdSkip, w.cmdComplete, w.cmdSave})
        b->setEnabled(false);
    s.WindDirection.clear();
    s.ReviewOnlyPlayback = true;
    s.DemographicFields.Status = QStringLiteral("0");
    // Pressed last, so that the buttons, the review-only flag and the status are in place when
    // playback starts.
    if (hooks_.pressPlay) hooks_.pressPlay();
}

// Ends a stream whose file did not open. Panel 1, widened to 10000 twips for the path or prompt,
// is cleared and narrowed to 1300; the slider stays disabled, as the caller left it.
void MediaStream::CannotBePlayed() {
    frmMain& w = window_;
    w.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
    dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Unsupported Audio Format"),
                  QStringLiteral("The selected file can not be played."), DialogIcon::Information);
    w.StatusBar1->Clear();
    w.StatusBar1->SetPanelWidthTwips(1, 1300);
}

} // namespace velmora
