#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "jobs/email_alert.h"
#include "jobs/job_actions.h"
#include "jobs/status_record.h"
#include "platform/core/file_in_use.h"

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class WorkListServices;
class frmMain;
struct RunState;

// What the job actions reach beyond the window: each a step of the player,
// the transport or the work lists.
struct JobLifecycleHooks {
    // The transport: Stop keeps the position; Start is false when the
    // player could not load or start the file.
    std::function<void()> stopPlayback;
    std::function<bool()> startPlayback;
    // Loads the selected dictation into the player (GetSelectedJob).
    std::function<void()> getSelectedJob;
    // Takes the selected row off the Available list (DecrementQueueListData).
    std::function<void()> decrementQueueListData;
    // The player: stop where it stands, let go of the open file.
    std::function<void()> stopMedia;
    std::function<void()> releaseMediaFile;
    // The same, the player's hold of the file handed over (none where the
    // player held nothing); unset: releaseMediaFile, no hold kept.
    std::function<FileHold()> releaseMediaFileKeepingHold;
    std::function<void(const QString& name)> playPrompt;
    // Writes the Current label and runs its Change (window caption and
    // Remaining follow).
    std::function<void(const QString& text)> setCurrentLabel;
    std::function<void()> disableTransportButtons;
    // Presses the video-size button (shrinks an enlarged video).
    std::function<void()> pressVideoSize;
    // The intake sweep and the Available rebuild; beforeBuild runs right
    // before the rebuild.
    std::function<void(std::function<void()> beforeBuild)> intakeSweep;
    std::function<void()> autoSelectNextJob;
    // Counts the files of the source folder into AvailableCount.
    std::function<void()> countAvailableFiles;
    // True once a failed conversion in the sweep has ended the program.
    std::function<bool()> programEnding;
    // Waits the given seconds letting the interface run.
    std::function<void(double seconds)> pause;
};

// The job lifecycle of the main window: Play (the first press opens the
// job, later ones resume), the Reference edit, and Complete, Save and Skip
// with their one finishing sequence. Follows the window's buttons from
// construction; the pedal, the exit and the streaming of a media file
// press the buttons in code through the handlers below.
class JobLifecycle {
  public:
    // Everything handed in must outlive it.
    JobLifecycle(RunState& state, const GeneralSettings& settings, Dialogs& dialogs,
                 const Clock& clock, frmMain& window, WorkListServices& lists,
                 JobLifecycleHooks hooks);
    virtual ~JobLifecycle();
    JobLifecycle(const JobLifecycle&) = delete;
    JobLifecycle& operator=(const JobLifecycle&) = delete;

    // Play, whoever presses it: the button, Alt+P, the centre pedal (which
    // sets PlayFromPedal around the call) and a streamed media file.
    void cmdPlay_Click();
    virtual void cmdComplete_Click();
    virtual void cmdSave_Click();
    virtual void cmdSkip_Click();
    void cmdEditReference_Click();

  private:
    // The first press of a job: the in-use test, the reload, the start and
    // the PLAY record.
    void OpenJob();
    void RunFinishingSequence(JobAction action);
    void SkipOpeningSteps();
    // The action's own file steps. A cancelled rename stops the renames
    // that follow and every record not yet written.
    void CompleteFileSteps(FileHold& hold);
    void SaveFileSteps(FileHold& hold);
    void SkipFileSteps(FileHold& hold);
    // The Current label through its Change, as a write of its caption runs it.
    void SetCurrentLabel(const QString& text);
    void WriteFinishRecord(JobAction action, const QString& percentage);
    void QueueFinishAlert(JobAction action);
    void RestoreFullWindow(JobAction action);
    void ShowLists(bool shown, JobAction action);
    void RenewCopyToolTip();
    // No edit waits for the file name any more.
    void ForgetReferenceEdit();
    QString Heading() const;
    QString Title(const char* topic) const;
    bool AutoQueueOn() const;
    bool StreamedFileOpen() const;
    // Asks the source folder (and `more`) whether it answers; one that does
    // not is told busy. JobActionBusy holds off the job's other steps
    // meanwhile. With `failureToldByRenames`, a share that answered with its
    // failure (gone away, not silent) passes: the job's renames tell it as
    // not accessible, with Retry.
    bool SourceAnswersOrTellBusy(const QStringList& more, bool failureToldByRenames = false);
    // The file the records of this job name: the streamed file's path
    // while one is open, else CurrentFileName.
    QString RecordedFile() const;
    QString PercentagePlayed() const;

    RunState& state_;
    const GeneralSettings& settings_;
    Dialogs& dialogs_;
    const Clock& clock_;
    frmMain& window_;
    WorkListServices& lists_;
    JobLifecycleHooks hooks_;
    StatusRecords records_;
    EmailAlerts alerts_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
