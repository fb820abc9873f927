#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

#include "platform/ui/save_file_dialog.h"

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class MoviePlayer;
class frmMain;
struct RunState;

// What the video controls reach outside the window.
struct VideoControlsHooks {
    // The Stop button's own handling.
    std::function<void()> pressStop;
    // The save dialog; none when cancelled.
    std::function<std::optional<QString>(const SaveFileRequest&)> askSaveFileName;
    std::function<void(const QString&)> setClipboard;
};

// Enlarge/Shrink, Snapshot and the player status bar's clicks.
class VideoControls {
  public:
    VideoControls(const QString& programFolder, RunState& state, GeneralSettings& settings,
                  const Clock& clock, Dialogs& dialogs, MoviePlayer*& player, frmMain& window,
                  VideoControlsHooks hooks);
    ~VideoControls();
    VideoControls(const VideoControls&) = delete;
    VideoControls& operator=(const VideoControls&) = delete;

    // Draws the player's picture in the window's video area, at the
    // player's video scale; once the player is open.
    void ShowPicture(MoviePlayer& player);

    void cmdVideoSize_Click();
    void cmdVideoSnapshot_Click();
    // Both take the clicked panel, which changes nothing.
    void StatusBar1_PanelClick();
    void StatusBar1_PanelDblClick();

  private:
    bool ParsedDictationName() const;
    bool AdjustingStatusBarHeight() const;

    const QString programFolder_;
    RunState& state_;
    GeneralSettings& settings_;
    const Clock& clock_;
    Dialogs& dialogs_;
    MoviePlayer*& player_;
    frmMain& window_;
    VideoControlsHooks hooks_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
