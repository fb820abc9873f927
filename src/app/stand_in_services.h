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

#include <array>
#include <functional>
#include <memory>

#include "player/pedal_test_frame.h"

class QLineEdit;

namespace velmora {

class Clock;
class Dialogs;
class FtpClient;
class GeneralSettings;
class SettingsDatabase;
class frmMain;
struct RunState;
struct WorkFilterCriteria;

class MoviePlayer;

// STAND-IN for the transport's pedal dispatcher, until it lands: the centre
// pedal plays the open file, a release stops it, the side pedals do nothing.
void StandInHandleFootPedalState(const RunState& state, MoviePlayer* player);

// The work filters: the recall of the current filter into the main window.
class WorkFilters {
  public:
    // poolBoxes: the main window's hidden txtFilterPoolPathChoice and
    // txtFilterPoolEqChoice. chosenName: the settings dialog's filter.
    // criteria: the current work filter the lists apply.
    WorkFilters(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                std::array<QLineEdit*, 2> poolBoxes, std::function<QString()> chosenName,
                WorkFilterCriteria& criteria);
    virtual ~WorkFilters() = default;
    // Loads the filter named in the settings dialog's filter combo into the
    // current work filter and picks the source folder by its pool index; an
    // unknown name is told.
    virtual void FilterRecall();

  protected:
    RunState& state_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    std::array<QLineEdit*, 2> poolBoxes_;
    std::function<QString()> chosenName_;
    WorkFilterCriteria& criteria_;
};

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

// The job lifecycle: the Save of the open dictation.
class JobLifecycle {
  public:
    JobLifecycle(RunState& state, frmMain& window);
    virtual ~JobLifecycle() = default;
    // Stand-in: ends the job and gives the window its full height back.
    virtual void cmdSave_Click();

  protected:
    RunState& state_;
    frmMain& window_;
};

} // namespace velmora
