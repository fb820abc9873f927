#pragma once

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QTimer;

namespace velmora {

class Clock;
class GeneralSettings;
class IntakeFeedback;
class SettingsDatabase;
struct RunState;

// What the purge reaches beyond the files.
struct OldCompletedPurgeHooks {
    // The window-wide lock of the work-list controls around the daily run.
    std::function<void()> disableWorkListControls;
    std::function<void()> enableWorkListControls;
    // Waits the given seconds letting the interface run.
    std::function<void(double)> pause;
};

// Asks the sources and their Completed folders all at once whether they
// answer, so that the purges that follow (each asking its own) and the
// refresh after them wait once in all for shares that do not.
void AskCompletedFolders(const QStringList& sourceFolders);

// The deletion of old completed dictations: once at start-up (the first
// refresh calls PurgeSources) and once a day in the hour from 04:00, driven
// by the main window's tmrDeleteOldCompleted, which the first refresh arms.
class OldCompletedPurge {
  public:
    // Everything handed in must outlive it. The timer's ticks run
    // tmrDeleteOldCompleted_Timer from here on; it stays off until Arm.
    OldCompletedPurge(RunState& state, const GeneralSettings& settings, SettingsDatabase& database,
                      const Clock& clock, IntakeFeedback& feedback, QTimer& tmrDeleteOldCompleted,
                      OldCompletedPurgeHooks hooks);
    ~OldCompletedPurge();
    OldCompletedPurge(const OldCompletedPurge&) = delete;
    OldCompletedPurge& operator=(const OldCompletedPurge&) = delete;

    // Switches the daily timer on; it is never switched off afterwards.
    void Arm();
    // The tick: the daily run at the first tick of the 04:00 hour, the
    // day's flag cleared in the 05:00 hour; nothing while a job is open.
    void tmrDeleteOldCompleted_Timer();
    // One run over the sources 1 to 4 with the day counts stored in the
    // settings row now. Each run starts with HaltOldCompletedDeletion
    // cleared, so that a Cancel stops only the run it was pressed in.
    void PurgeSources();
    // Purges the Completed folder of one source (ending in "/") with
    // PurgeKeepDays, at most kMaxEntries entries a call.
    void DeleteOldCompletedFiles(const QString& folder);

    // A stored day count as whole days: the leading number of the text,
    // halves to the even number; empty or not a number gives 0.
    static int KeepDaysOf(const QString& text);

    static constexpr int kMaxEntries = 5000;
    // The day count of the source being purged, set before each call.
    int PurgeKeepDays = 0;

  private:
    // The four day counts of the settings row as stored now; the live
    // object's values when the row cannot be read.
    std::array<QString, 4> StoredKeepDays() const;
    // Deletes the entry when it is a completed dictation older than the
    // day count allows; true when it went.
    bool Examine(const QString& folder, const QString& name);

    RunState& state_;
    const GeneralSettings& settings_;
    SettingsDatabase& database_;
    const Clock& clock_;
    IntakeFeedback& feedback_;
    QTimer& timer_;
    OldCompletedPurgeHooks hooks_;
    QMetaObject::Connection tick_;
};

} // namespace velmora
