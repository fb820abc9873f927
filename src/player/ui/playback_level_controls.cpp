/*
 * Turns slider moves and button clicks into a playback rate, volume or balance for the player, and
 * keeps the slider position as text in the settings. The constructor ties the buttons and sliders
 * to member functions; mouse releases come in through eventFilter, key moves through SliderKeys.
 * Both slider paths end in the same handler, which first asks Busy, then applies the position and
 * stores it. The player is fetched anew for each change and may be null, in which case the setting
 * is still written.
 */
#include "player/ui/playback_level_controls.h"

#include <QEvent>
#include <QPushButton>
#include <QSlider>

#include "platform/media/movie_player.h"
#include "player/playback_levels.h"
#include "player/player_services.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"
#include "shell/slider_keys.h"

namespace velmora {

PlaybackLevelControls::PlaybackLevelControls(const RunState& state, GeneralSettings& settings,
                                             PlayerServices& player, frmMain& window)
    : state_(state), settings_(settings), player_(player), window_(window) {
    frmMain* w = &window;
    const std::pair<QPushButton*, void (PlaybackLevelControls::*)()> buttons[] = {
        {w->cmdSpeedHigher, &PlaybackLevelControls::cmdSpeedHigher_Click},
        {w->cmdSpeedLower, &PlaybackLevelControls::cmdSpeedLower_Click},
        {w->cmdNormalSpeed, &PlaybackLevelControls::cmdNormalSpeed_Click},
        {w->cmdNormalBalance, &PlaybackLevelControls::cmdNormalBalance_Click},
    };
    // One lambda form serves the whole table by calling through the member pointer; the connection
    // is kept so that the destructor can cut it while the members still exist.
    for (const auto& [button, handler] : buttons)
        connections_ << QObject::connect(button, &QPushButton::clicked, this,
                                         [this, handler] { (this->*handler)(); });
    for (QSlider* slider : {w->Slider1, w->sldVol, w->sliderBalance})
        slider->installEventFilter(this);
    // A move by key is the keyboard's release: it takes effect at once.
    const std::pair<QSlider*, void (PlaybackLevelControls::*)()> sliders[] = {
        {w->Slider1, &PlaybackLevelControls::Slider1_MouseUp},
        {w->sldVol, &PlaybackLevelControls::sldVol_MouseUp},
        {w->sliderBalance, &PlaybackLevelControls::sliderBalance_MouseUp},
    };
    for (const auto& [slider, handler] : sliders)
        connections_ << QObject::connect(SliderKeys::Of(slider), &SliderKeys::Moved, this,
                                         [this, handler] { (this->*handler)(); });
}

PlaybackLevelControls::~PlaybackLevelControls() {
    // The window outlives this object, so its signals and the filter are cut here, before a click
    // or a release could call into it.
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
    for (QSlider* slider : {window_.Slider1, window_.sldVol, window_.sliderBalance})
        slider->removeEventFilter(this);
}

bool PlaybackLevelControls::eventFilter(QObject* watched, QEvent* event) {
    // The cast holds because the filter is installed on the three sliders only.
    QSlider* slider = static_cast<QSlider*>(watched);
    // A locked slider takes no mouse.
    if (event->type() == QEvent::MouseButtonRelease && slider->isEnabled()) {
        // The slider takes the release first, so it stands where it was let go.
        slider->event(event);
        if (slider == window_.Slider1)
            Slider1_MouseUp();
        else if (slider == window_.sldVol)
            sldVol_MouseUp();
        else if (slider == window_.sliderBalance)
            sliderBalance_MouseUp();
        // Swallowed because the slider has already had this release; passing it on would deliver
        // it twice.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The handlers ask this before anything else, so while a job action runs neither the player nor a
// setting changes.
bool PlaybackLevelControls::Busy() {
    if (!state_.JobActionBusy) return false;
    window_.FocusBox();
    return true;
}

void PlaybackLevelControls::ApplyPlaybackSpeed() {
    MoviePlayer* player = player_.Player();
    const std::optional<double> rate = PlaybackRateAt(window_.Slider1->value());
    if (player && rate) player->SetMediaRate(*rate);
}

void PlaybackLevelControls::ApplyPlaybackVolume() {
    MoviePlayer* player = player_.Player();
    const std::optional<int> volume = PlaybackVolumeAt(window_.sldVol->value());
    if (player && volume) player->SetMediaVolume(*volume);
}

void PlaybackLevelControls::ApplyPlaybackBalance() {
    // Balance needs no table: the slider's value goes to the player as it stands.
    if (MoviePlayer* player = player_.Player())
        player->SetMediaBalance(window_.sliderBalance->value());
}

void PlaybackLevelControls::StepSpeed(int step) {
    if (Busy()) return;
    QSlider* speed = window_.Slider1;
    const int next = speed->value() + step;
    // A step past either end leaves the slider where it is; the rate is then sent again and the
    // same position stored. At kFastestSpeedPosition a step of 1 makes next one too high, so
    // setValue is skipped.
    if (next >= kSlowestSpeedPosition && next <= kFastestSpeedPosition) speed->setValue(next);
    ApplyPlaybackSpeed();
    settings_.Speed = QString::number(speed->value());
    window_.FocusBox();
}

void PlaybackLevelControls::cmdSpeedHigher_Click() {
    StepSpeed(1);
}

void PlaybackLevelControls::cmdSpeedLower_Click() {
    StepSpeed(-1);
}

void PlaybackLevelControls::cmdNormalSpeed_Click() {
    if (Busy()) return;
    window_.Slider1->setValue(0);
    // Rate 1 belongs to position 0 and is sent directly, without the table. The setting holds the
    // position, hence "0" and not "1".
    if (MoviePlayer* player = player_.Player()) player->SetMediaRate(1);
    settings_.Speed = QStringLiteral("0");
    window_.FocusBox();
}

void PlaybackLevelControls::cmdNormalBalance_Click() {
    if (Busy()) return;
    window_.sliderBalance->setValue(0);
    if (MoviePlayer* player = player_.Player()) player->SetMediaBalance(0);
    settings_.Balance = QStringLiteral("0");
    window_.FocusBox();
}

void PlaybackLevelControls::Slider1_MouseUp() {
    if (Busy()) return;
    ApplyPlaybackSpeed();
    settings_.Speed = QString::number(window_.Slider1->value());
}

void PlaybackLevelControls::sldVol_MouseUp() {
    if (Busy()) return;
    ApplyPlaybackVolume();
    settings_.Volume = QString::number(window_.sldVol->value());
}

void PlaybackLevelControls::sliderBalance_MouseUp() {
    if (Busy()) return;
    ApplyPlaybackBalance();
    settings_.Balance = QString::number(window_.sliderBalance->value());
}

} // namespace velmora
