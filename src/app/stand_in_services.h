#pragma once

// What the main window's load step and exit call in the subsystems that are
// not built yet, named as the rest of the program knows them. Each class
// here does the least its callers rely on; the subsystem that owns it
// replaces it. Each is handed only what it uses; where one needs another,
// it calls a hook that SubsystemServices wires. Handlers are virtual so that
// tests can watch the calls.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "player/pedal_test_frame.h"

namespace velmora {

class Clock;
class FtpClient;
class GeneralSettings;
class SettingsDatabase;
class frmMain;
struct RunState;

// What the FTP view reaches in its neighbours.
struct FtpViewHooks {
    std::function<void(double)> pause;
    // Closes FTP channel 0.
    std::function<void()> closeChannel;
    // Releases the dictation the player holds.
    std::function<void()> releaseMediaFile;
    // Display: a text into the FTP status box.
    std::function<void(const QString&)> display;
    // LoadFtpFolderNames: the folder list rebuilt from the profiles.
    std::function<void()> loadFtpFolderNames;
};

// The FTP view.
class FtpView {
  public:
    FtpView(RunState& state, GeneralSettings& settings, SettingsDatabase& database, frmMain& window,
            FtpViewHooks hooks);
    virtual ~FtpView() = default;
    // While connected: closes channel 0, back to "Connect", the Download
    // view reset, the work menus enabled, " DISCONNECTED", two 1 s pauses.
    virtual void bConnect_Click();
    virtual void comboFtpFileTypesToList_Click();
    virtual void ShowFtpDownloadView();

  protected:
    RunState& state_;
    GeneralSettings& settings_;
    SettingsDatabase& database_;
    frmMain& window_;
    FtpViewHooks hooks_;
};

} // namespace velmora
