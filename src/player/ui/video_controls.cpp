/*
 * Handles the video side of the player window: showing the picture, switching between two sizes,
 * saving a frame, and copying or adjusting from the status bar. The constructor wires the window's
 * buttons and status bar to the handlers. VideoEnlarged in the run state is flipped by the size
 * button and read again when TransportWindow lays out the window, while JobStarted decides how the
 * resize and the status bar behave. The player is held as a reference to the owner's pointer, so
 * one opened later is seen and null must be expected.
 */
#include "player/ui/video_controls.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/number_text.h"
#include "platform/media/movie_player.h"
#include "platform/ui/video_widget.h"
#include "player/video_extension_set.h"
#include "player/video_snapshot.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/main_window_workstation_view.h"
#include "shell/status_panel_bar.h"
#include "startup/workstation_view.h"

namespace velmora {

namespace {

// The video area in the normal and the enlarged layout.
VideoLayout VideoSizeLayout(bool enlarged) {
    // Both layouts fill the same fields, so switching leaves nothing over from the other. The
    // snapshot button stays 1140 to the right of the size button in both: 12040 - 10900 and 10680
    // - 9540.
    VideoLayout l;
    l.sizeButtonCaption = enlarged ? QStringLiteral("Shrink") : QStringLiteral("Enlarge");
    l.scale = enlarged ? 330 : 130;
    l.playerLeft = enlarged ? 9500 : 9600;
    l.playerTop = enlarged ? -240 : 0;
    l.sizeButtonLeft = enlarged ? 10900 : 9540;
    l.snapshotButtonLeft = enlarged ? 12040 : 10680;
    return l;
}

} // namespace

VideoControls::VideoControls(const QString& programFolder, RunState& state,
                             GeneralSettings& settings, const Clock& clock, Dialogs& dialogs,
                             MoviePlayer*& player, frmMain& window, VideoControlsHooks hooks)
    : programFolder_(programFolder), state_(state), settings_(settings), clock_(clock),
      dialogs_(dialogs), player_(player), window_(window), hooks_(std::move(hooks)) {
    frmMain* w = &window;
    connections_ << QObject::connect(w->cmdVideoSize, &QPushButton::clicked, w,
                                     [this] { cmdVideoSize_Click(); });
    connections_ << QObject::connect(w->cmdVideoSnapshot, &QPushButton::clicked, w,
                                     [this] { cmdVideoSnapshot_Click(); });
    connections_ << QObject::connect(w->StatusBar1, &StatusPanelBar::PanelClick, w,
                                     [this] { StatusBar1_PanelClick(); });
    connections_ << QObject::connect(w->StatusBar1, &StatusPanelBar::PanelDblClick, w,
                                     [this] { StatusBar1_PanelDblClick(); });
}

VideoControls::~VideoControls() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

void VideoControls::ShowPicture(MoviePlayer& player) {
    QWidget* area = window_.MoviePlayer1;
    // The area owns the picture, and the picture is the context of both connections below, so they
    // end with it.
    auto* picture = new VideoWidget(player, area);
    picture->setObjectName(QStringLiteral("MoviePlayer1Picture"));
    // The picture's size follows the video and its scale, within the area.
    const auto fit = [picture, area] {
        // boundedTo caps width and height separately: a hint of 640 by 480 in an area of 400 by
        // 500 gives 400 by 480.
        picture->setGeometry(QRect(QPoint(0, 0), picture->sizeHint().boundedTo(area->size())));
    };
    connections_ << QObject::connect(&player, &MoviePlayer::VideoScaleChanged, picture, fit);
    connections_ << QObject::connect(&player, &MoviePlayer::FrameReady, picture, fit);
    fit();
    picture->show();
}

void VideoControls::cmdVideoSize_Click() {
    RunState& s = state_;
    frmMain& w = window_;
    const bool enlarge = !s.VideoEnlarged;
    s.VideoEnlarged = enlarge;
    w.SetWidthTwips(MainWindowWidthTwips(true, enlarge));
    // Only enlarging during a started job trims the height, by the same 1400 as ShowPlayerLayout;
    // shrinking returns to the full height.
    w.SetHeightTwips(enlarge && s.JobStarted ? s.MainWindowHeight - 1400 : s.MainWindowHeight);
    MainWindowWorkstationView(w, player_).ApplyVideoLayout(VideoSizeLayout(enlarge));
    if (!s.JobStarted) {
        // Across the screen; the top stays.
        const int top = w.TopTwips();
        w.CentreOnScreen();
        w.MoveTwips(w.LeftTwips(), top);
    }
    w.FocusBox();
}

void VideoControls::cmdVideoSnapshot_Click() {
    // Stop comes before the label is read, so that the position in the file name is taken after
    // playback was told to stop.
    if (hooks_.pressStop) hooks_.pressStop();
    SnapshotNameParts parts;
    parts.reviewOnly = state_.ReviewOnlyPlayback;
    parts.currentFilePath = state_.CurrentFilePath;
    parts.authorName = state_.DemographicFields.AuthorName;
    parts.now = clock_.Now();
    parts.positionLabel = window_.lblFilePositionHMS->text();
    SaveFileRequest request;
    request.title = QStringLiteral("Save snapshot of video");
    request.defaultSuffix = QStringLiteral("bmp");
    request.filter = QStringLiteral("*.bmp");
    request.folder = programFolder_ + QStringLiteral("/Snapshots/");
    request.fileName = SnapshotFileName(parts);
    const std::optional<QString> chosen =
        hooks_.askSaveFileName ? hooks_.askSaveFileName(request) : std::nullopt;
    // The frame goes where the user said. Without a picture (an audio file)
    // there is nothing to save and nothing is said; a picture that could not
    // be written is told, or the user would take it for saved.
    const bool picture = player_ && !player_->VideoSize().isEmpty();
    // The frame is written inside this condition, once a non-empty name is known; picture is
    // tested after it and decides only whether a failure is told. Reordering the tests would
    // change when the save runs.
    if (chosen && !chosen->isEmpty() && !(player_ && player_->SaveVideoFrame(*chosen)) && picture)
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Snapshot"),
                      QStringLiteral("The snapshot could not be saved as ") + *chosen +
                          QStringLiteral("."),
                      DialogIcon::Warning);
    window_.FocusBox();
}

// --- Status bar ---------------------------------------------------------------------

bool VideoControls::ParsedDictationName() const {
    // Up to 14 characters, a double click copies the panels one by one; with a longer name it
    // takes only panel 1 and the length, and a single click copies nothing.
    return state_.AuthorDisplayName.size() <= 14;
}

bool VideoControls::AdjustingStatusBarHeight() const {
    return state_.CurrentFilePath ==
           programFolder_ + QStringLiteral("/Prompts/StatusBarAdjustment.wav");
}

void VideoControls::StatusBar1_PanelClick() {
    if (!state_.JobStarted || !ParsedDictationName()) return;
    if (hooks_.setClipboard) hooks_.setClipboard(state_.DemographicFields.Reference);
}

void VideoControls::StatusBar1_PanelDblClick() {
    if (!state_.JobStarted) return;
    frmMain& w = window_;
    if (!AdjustingStatusBarHeight()) {
        const QString length = QStringLiteral(", Length: ") + w.lblFileLengthHMS->text();
        QString text = w.StatusPanelText(1);
        if (ParsedDictationName()) {
            QStringList parts{w.StatusPanelText(1)};
            // An empty panel 2 is left out so that the list gets no gap: "A", empty, "B", "C",
            // "D", "E" and the tool tip "T" give "A, B, C, D, E, T", and the length follows.
            if (!w.StatusPanelText(2).isEmpty()) parts << w.StatusPanelText(2);
            parts << w.StatusPanelText(3) << w.StatusPanelText(4) << w.StatusPanelText(5)
                  << w.StatusPanelText(6) << w.StatusBar1->PanelToolTip(7);
            text = parts.join(QStringLiteral(", "));
        }
        if (hooks_.setClipboard) hooks_.setClipboard(text + length);
        return;
    }
    // The new height follows from the stored value alone: "500" gives 525, and "600" turns round
    // to 574. It is kept as text, and ShowPlayerLayout adds it again when it sizes the small
    // player.
    const int next = NextTitleBarHeight(int(std::lround(LeadingNumber(settings_.TitleBarHeight))));
    settings_.TitleBarHeight = QString::number(next);
    w.SetHeightTwips(w.PlayerFrameHeightTwips() + next);
}

} // namespace velmora
