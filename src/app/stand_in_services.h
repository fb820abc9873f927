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

#include "intake/conversion_failure.h"
#include "intake/routing.h"
#include "platform/media/movie_player.h"

class QLineEdit;

namespace velmora {

class Clock;
class Dialogs;
class FtpClient;
class GeneralSettings;
class PromptPlayer;
class SettingsDatabase;
class frmMain;
struct RunState;
struct WorkFilterCriteria;

// The player control and the prompt player.
class PlayerServices {
  public:
    // playerSlot: where the rest of the program finds the dictation player
    // while it is open (null otherwise).
    PlayerServices(const QString& programFolder, const RunState& state,
                   const GeneralSettings& settings, MoviePlayer*& playerSlot,
                   MediaOutputs outputs = MediaOutputs());
    virtual ~PlayerServices();
    // Starts the player (the dictation player and the prompt player) and
    // hands it to the rest of the program.
    virtual void OpenPlayerEngine();
    // Shuts the player down; nothing plays afterwards.
    virtual void ClosePlayerEngine();
    virtual void StopMedia();
    // Releases the open file (MediaFile set to the empty text).
    virtual void ReleaseMediaFile();
    // Plays <program folder>/Prompts/<name>.wav when prompts are on.
    virtual void PlayPrompt(const QString& name);
    // The wave-audio controls' commands "Stop" and "Close".
    virtual void PromptMediaControl(const QString& command);
    virtual void MediaControl(const QString& command);

    MoviePlayer* Player() const { return player_.get(); }
    PromptPlayer* Prompts() const { return prompts_.get(); }

  protected:
    const QString programFolder_;
    const RunState& state_;
    const GeneralSettings& settings_;
    MoviePlayer*& playerSlot_;
    MediaOutputs outputs_;
    std::unique_ptr<MoviePlayer> player_;
    std::unique_ptr<PromptPlayer> prompts_;
};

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

// What the work lists reach in their neighbours.
struct WorkListHooks {
    std::function<void(double)> pause;
    std::function<void()> endProgram;
    // The import view's automatic DSS import (a sweep step).
    std::function<void()> autoImportDssQueue;
    // Selects the settings dialog's filter by position (no click handling).
    std::function<void(int)> showFilterInDialog;
    // The build of the Available list.
    std::function<void()> refreshAvailableWorkList;
};

// The work lists: counts, the filter combos of the
// main window, the intake sweep and the first refresh. Their widgets are
// still the main window's.
class WorkLists : public RoutingViewState, public ConversionFailureHandler {
  public:
    WorkLists(RunState& state, GeneralSettings& settings, const Clock& clock, Dialogs& dialogs,
              frmMain& window, WorkListHooks hooks);
    ~WorkLists() override;

    // AvailableCount from the active source folder; the extra counts 0; a
    // folder that cannot be listed gives back the last counts.
    virtual void CountAvailableFiles();
    virtual void comboFilterChoice_Click();
    virtual void comboFilterChoiceCompleted_Click();
    // The one-shot first refresh.
    virtual void tmrGetAllJobs_Timer();
    virtual void IntakeSweep();
    // The Available list's build, which the sweep ends with.
    virtual void RefreshAvailableWorkList();

    // What the routing reads of the window.
    QString ConnectCaption() const override;
    QString FtpFolderName() const override;
    QString WorkFilterName() const override;
    // A rejected recording that cannot leave its queue ends the program.
    void StopSweepTimers() override;
    void RequestImmediateExit() override;

  protected:
    void FilterComboClick(bool completed);

    RunState& state_;
    GeneralSettings& settings_;
    const Clock& clock_;
    Dialogs& dialogs_;
    frmMain& window_;
    WorkListHooks hooks_;
    // Taken back when a replacement takes over the window's signals.
    QList<QMetaObject::Connection> connections_;
    // Set once a failed conversion has ended the program: no sweep step runs
    // any more.
    bool exitRequested_ = false;
};

// What the FTP view reaches in its neighbours.
struct FtpViewHooks {
    std::function<void(double)> pause;
    // Closes FTP channel 0.
    std::function<void()> closeChannel;
    // Releases the dictation the player holds.
    std::function<void()> releaseMediaFile;
};

// The FTP view.
class FtpView {
  public:
    FtpView(RunState& state, GeneralSettings& settings, SettingsDatabase& database, frmMain& window,
            FtpViewHooks hooks);
    virtual ~FtpView() = default;
    // Shows a text in the FTP status line eMessage.
    virtual void Display(const QString& text);
    // While connected: closes channel 0, back to "Connect", the Download
    // view reset, the work menus enabled, " DISCONNECTED", two 1 s pauses.
    virtual void bConnect_Click();
    virtual void comboFtpFileTypesToList_Click();
    virtual void ShowFtpDownloadView();
    virtual void LoadSendToDestinations();

  protected:
    RunState& state_;
    GeneralSettings& settings_;
    SettingsDatabase& database_;
    frmMain& window_;
    FtpViewHooks hooks_;
};

// The import view.
class ImportView {
  public:
    ImportView(GeneralSettings& settings, frmMain& window);
    virtual ~ImportView() = default;
    virtual void chkImportSynchronize_Click();
    // The automatic DSS import of the intake sweep.
    virtual void AutoImportDssQueue();

  protected:
    GeneralSettings& settings_;
    frmMain& window_;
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
