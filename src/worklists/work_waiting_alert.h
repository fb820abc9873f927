#pragma once

#include <QString>

#include <functional>

namespace velmora {

class Dialogs;
class GeneralSettings;
struct RunState;

// How a count of the source folder went.
enum class FolderCount {
    Counted,
    // The folder cannot be listed, or holds more files than the count does.
    NotCounted,
    // Its share did not answer the question asked before the count.
    NoAnswer,
};

// The ordinary files of ActiveSourceFolder into AvailableCount (the extra
// counts 0). A folder that cannot be listed, does not answer, or holds more
// files than the count holds, gives back the last counts: a failed count
// reads as no change.
FolderCount CountAvailableFiles(RunState& state);

// What the announcement does with the main window and its timer.
class AnnouncementWindow {
  public:
    virtual ~AnnouncementWindow() = default;
    // The Download, Completed or Import view is shown.
    virtual bool OtherViewShown() const = 0;
    virtual bool SettingsDialogVisible() const = 0;
    virtual bool Minimised() const = 0;
    virtual void RestoreNormal() = 0;
    virtual void SetTopmost(bool on) = 0;
    // The source folder did not answer: the list's light shows it busy.
    virtual void ShowSourceBusy() = 0;
    virtual void StopTimer() = 0;
    // intervalMs 0 keeps the timer's interval.
    virtual void StartTimer(int intervalMs) = 0;
};

struct AnnouncementHooks {
    std::function<void()> stopPlayback;
    std::function<void(const QString& prompt)> playPrompt;
    std::function<void(double seconds)> pause;
    // Presses Refresh List of the Available view.
    std::function<void()> pressRefreshList;
};

// The tick of tmrWorkWaitingAlert: counts the source folder and announces
// when the count has passed the baseline of the last refresh or job action.
// The baseline only ever rises here.
class WorkWaitingAlert {
  public:
    WorkWaitingAlert(RunState& state, const GeneralSettings& settings, Dialogs& dialogs,
                     AnnouncementWindow& window, AnnouncementHooks hooks);

    void tmrWorkWaitingAlert_Timer();

    static const QString kNewDictationText;

  private:
    void Announce();
    int IntervalMs() const;

    RunState& state_;
    const GeneralSettings& settings_;
    Dialogs& dialogs_;
    AnnouncementWindow& window_;
    AnnouncementHooks hooks_;
};

} // namespace velmora
