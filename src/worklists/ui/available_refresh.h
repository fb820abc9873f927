#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "intake/conversion_failure.h"
#include "intake/routing.h"

namespace velmora {

class AvailableWorkList;
class Clock;
class Dialogs;
class GeneralSettings;
class InputTakingStep;
class SettingsDatabase;
class WorkListBusyState;
class WorkListEvents;
class WorkWaitingAlert;
class frmMain;
struct RunState;

// What the Available refreshes reach beyond the window and the lists: each
// a step of another part of the program.
struct AvailableRefreshHooks {
    // Waits the given seconds letting the interface run.
    std::function<void(double seconds)> pause;
    // The player: stop, let go of the file, the hidden media control.
    std::function<void()> stopMedia;
    std::function<void()> releaseMediaFile;
    std::function<void(const QString& command)> mediaControl;
    // Stops a playing dictation where it stands (the transport's Stop).
    std::function<void()> stopPlayback;
    std::function<void(const QString& name)> playPrompt;
    // Opens CurrentFileName of the source folder in the player.
    std::function<void()> getSelectedJob;
    // The import view's automatic DSS import (a sweep step).
    std::function<void()> autoImportDssQueue;
    // Deletes the old completed dictations of one source folder
    // (PurgeKeepDays set), and arms the daily purge.
    std::function<void(const QString& folder)> deleteOldCompletedFiles;
    std::function<void()> armDailyPurge;
    // The settings dialog: its filter names in order, the choice of one
    // (which runs its click handling), and whether it is shown.
    std::function<QStringList()> filterRecallNames;
    std::function<void(int index)> selectFilterRecall;
    // Its source combo filled again with the sources' names, the current
    // filter's source chosen.
    std::function<void()> refillSourceChoices;
    std::function<bool()> settingsDialogVisible;
    // Ends the program at once.
    std::function<void()> endProgram;
    // Moves the completed dictations of a source folder into Completed.
    std::function<void(const QString& folder)> relocateCompletedFiles;
};

// The Available view's refreshes: the intake sweep, Refresh List, the
// first refresh after start-up and the Available menu, each closed by the
// automatic selection of the next job; the new-work announcement that
// presses Refresh List. The routing and the conversion read the window
// through it, and a conversion that cannot recover ends the program
// through it.
class AvailableRefresh : public RoutingViewState, public ConversionFailureHandler {
  public:
    // Everything handed in must outlive it.
    AvailableRefresh(RunState& state, GeneralSettings& settings, SettingsDatabase& database,
                     Dialogs& dialogs, frmMain& window, WorkListBusyState& busyState,
                     AvailableWorkList& list, WorkListEvents& events, AvailableRefreshHooks hooks);
    ~AvailableRefresh() override;

    // settle: the one-second pause before the build (the first refresh);
    // beforeBuild, when given, runs right before the build.
    void IntakeSweep(bool settle, std::function<void()> beforeBuild = {});
    void cmdUpdateFileList_Click();
    void tmrGetAllJobs_Timer();
    void mnuViewQueue_Click();
    void AutoSelectNextJob();
    void CountAvailableFiles();
    void tmrWorkWaitingAlert_Timer();
    // Takes the announcement's baseline anew and re-arms its timer.
    void RearmAnnouncement(bool newBaseline);
    // Sources whose relocation the main window's load left to the first
    // refresh (on a share): run there before the sweep, each unless the
    // refresh's Cancel was pressed or the build relocates it itself. Those a
    // Cancel passed over or cut short run before the next Available
    // refresh's sweep.
    void RelocateAtFirstRefresh(const QStringList& folders) { relocationsLeft_ = folders; }

    // What the routing reads of the window.
    QString ConnectCaption() const override;
    QString FtpFolderName() const override;
    QString WorkFilterName() const override;
    // A rejected recording that cannot leave its queue ends the program.
    void StopSweepTimers() override;
    void RequestImmediateExit() override;
    bool ProgramEnding() const { return ending_; }

  private:
    class Announcement;

    // A step of the refresh whose waits on a share take the user's input:
    // its Cancel ends them.
    InputTakingStep HaltableByCancel() const;
    void ResetPlayerPanel();
    // The sources' relocations left to a refresh, until a Cancel.
    void RelocateLeftSources();
    // The list was last built while its source did not answer, nothing
    // keeps a refresh from running now, and the source answers.
    bool SourceAnswersAgain() const;
    // The three control groups locked around the sweep.
    void SetViewControlsShown(bool shown);
    void SetMenusAndAdjustersEnabled(bool on);
    void SetReportAndUploadEnabled(bool on);
    void RefillFilterCombos();
    void ChooseSourceFolder();
    int AlertIntervalMs() const;

    RunState& state_;
    GeneralSettings& settings_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    frmMain& window_;
    WorkListBusyState& busyState_;
    AvailableWorkList& list_;
    WorkListEvents& events_;
    AvailableRefreshHooks hooks_;
    std::unique_ptr<Announcement> announcementWindow_;
    std::unique_ptr<WorkWaitingAlert> announcement_;
    QList<QMetaObject::Connection> connections_;
    // Set once a failed conversion has ended the program: nothing of a
    // sweep runs any more.
    bool ending_ = false;
    // A refresh of this view runs (a pause inside it lets events in).
    bool running_ = false;
    QStringList relocationsLeft_;
};

} // namespace velmora
