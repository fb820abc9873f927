#pragma once

#include <QString>

#include <functional>

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class PlayerServices;
class frmMain;
struct RunState;

// Hides the Completed and Download views and shows the Available view, as
// Import and Stream leave the window.
void ShowAvailableView(frmMain& window);

// What a stream reaches beyond the window and the player.
struct MediaStreamHooks {
    // The speed and volume sliders reach the player.
    std::function<void()> applyPlaybackLevels;
    // The Play button's action: its first press starts the review.
    std::function<void()> pressPlay;
};

// Streaming one media file into the player for review, without copying it
// anywhere: it can be played, wound and skipped, but not saved or
// completed.
class MediaStream {
  public:
    // The "Stream" menu: the file is chosen in a dialog.
    static constexpr int kDialogMode = 0;
    // The settings dialog's "Adjust Status Bar Height": the prompt
    // StatusBarAdjustment plays while the status bar is double-clicked.
    static constexpr int kStatusBarMode = -1;

    // Everything handed in must outlive it.
    MediaStream(const QString& programFolder, RunState& state, GeneralSettings& settings,
                const Clock& clock, Dialogs& dialogs, PlayerServices& player, frmMain& window,
                MediaStreamHooks hooks);

    // kStatusBarMode streams the prompt; any other mode asks for the file.
    void StreamWorkFromMedia(int mode);

  private:
    void SizeForMedia(const QString& path);
    void CannotBePlayed();

    const QString programFolder_;
    RunState& state_;
    GeneralSettings& settings_;
    const Clock& clock_;
    Dialogs& dialogs_;
    PlayerServices& player_;
    frmMain& window_;
    MediaStreamHooks hooks_;
};

} // namespace velmora
