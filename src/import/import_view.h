#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <functional>

#include "import/import_panel.h"
#include "intake/conversion_failure.h"

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class IntakeFeedback;
class SettingsDatabase;
struct RunState;

// What the import's actions reach outside the panel: the player and the main
// window's controls around it. The main window implements it; tests record.
class ImportSurroundings {
  public:
    virtual ~ImportSurroundings() = default;
    // lblFileLengthHMS and lblFilePositionHMS read "00:00:00".
    virtual void ResetTimeLabels() = 0;
    // tmrPlaySnipet and tmrRewindForward off.
    virtual void StopPreviewTimer() = 0;
    virtual void StopWindTimer() = 0;
    virtual void StopMedia() = 0;
    // The player lets go of its file (MediaFile set to the empty text).
    virtual void ReleaseMediaFile() = 0;
    // "Close" to the hidden multimedia control.
    virtual void CloseMediaControl() = 0;
    // The Refresh action's lock: the seven work menus, both "Open Report"
    // buttons, "Send To", "Copy To" and their destinations. The unlock leaves
    // the Completed view's "Open Report" disabled. The two come in pairs;
    // nested in a refresh, the unlock gives the menus back only when the
    // refresh ends.
    virtual void LockForImportRefresh() = 0;
    virtual void UnlockAfterImportRefresh() = 0;
    // The hourglass pointer while files are sent.
    virtual void SetBusyPointer(bool busy) = 0;
    // The hidden focus box takes the focus; a failure is ignored.
    virtual void FocusBox() = 0;
    // Waits the given seconds letting the interface run.
    virtual void Pause(double seconds) = 0;
};

// A send's time of day: hour, minute and second.
struct SendTime {
    int h = 0;
    int m = 0;
    int s = 0;
};

// The time of the k-th file of a send (k from 1): the seconds go up by k; a
// carry restarts them at 0 and steps the minute, then the hour, past 23 to 0.
// The date is never stepped.
void StepSendTime(SendTime& time, int k);

// The dictation name an imported file gets: the sixteen fields from the
// sub-folder text, the profile boxes, the date and the time, then "_" and the
// last four characters of its old name.
QString buildImportName(const QString& subfolder, const ImportProfileBoxes& profile,
                        const QDate& date, const SendTime& time, const QString& oldName);

// The import of the DSS queue into the dictation source now shown: the
// hidden Import panel's Refresh and "Send All to Available" buttons, and the
// automatic import the intake sweep runs.
class ImportView : private ConversionFailureHandler {
  public:
    // failure: what ends the program when a rejected recording cannot leave
    // the queue. Everything handed in must outlive it.
    ImportView(RunState& state, const GeneralSettings& settings, SettingsDatabase& database,
               const Clock& clock, Dialogs& dialogs, IntakeFeedback& feedback,
               ImportSurroundings& surroundings, ConversionFailureHandler& failure);
    ~ImportView() override;

    ImportPanel& Panel() { return panel_; }
    const ImportPanel& Panel() const { return panel_; }

    // The main window's load: binds the author profiles and ticks Link when
    // the link flag is "Y" (which runs its Click).
    void LoadPanel();
    // Ticks or unticks Link; a change runs its Click.
    void SetLinkTicked(bool ticked);
    void chkImportSynchronize_Click();

    // The Refresh button and the list build it runs.
    void cmdRefreshImportList_Click();
    void RefreshImportList(const QString& subfolder);
    // "Send All to Available".
    void cmdSendAllImportFilesToQueue_Click();
    // The intake sweep's step between the FTP queue and the DS2 queue.
    void AutoImportDssQueue();

    // Set once a rejected recording ended the program: nothing more is done.
    bool IsEnding() const { return ending_; }

  private:
    void StopSweepTimers() override;
    void RequestImmediateExit() override;

    // The folder a sub-folder text chooses, ending with "/".
    QString ImportFolder(const QString& subfolder) const;
    void ShowPathBusy(const QString& subfolder);
    // Buttons pressed in code do nothing while disabled.
    void PressRefresh();
    void PressSendAll();

    RunState& state_;
    const GeneralSettings& settings_;
    SettingsDatabase& database_;
    const Clock& clock_;
    Dialogs& dialogs_;
    IntakeFeedback& feedback_;
    ImportSurroundings& surroundings_;
    ConversionFailureHandler& failure_;
    ImportPanel panel_;
    // The WAVs the last list build converted: whole, though new.
    QSet<QString> converted_;
    bool ending_ = false;
};

} // namespace velmora
