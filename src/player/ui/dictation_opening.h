#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class PlayerServices;
class SettingsDatabase;
class frmMain;
struct RunState;
enum class MediaOpen;

// What the opening and the previews reach beyond the window and the player.
struct DictationOpeningHooks {
    // The Available list drops its selected row (and its length from the
    // counters), clears the open dictation and releases the player's file.
    std::function<void()> decrementQueueListData;
    // The Completed list drops its selected row.
    std::function<void()> decrementCompletedListData;
    // The Completed list is built anew.
    std::function<void()> refreshCompletedWorkList;
    // The speed, volume and balance sliders reach the player.
    std::function<void()> applyPlaybackLevels;
};

// Opening the dictation selected in the Available list, the previews of the
// Completed and Import lists, the two timers that end a preview and let go
// of its file, and the preview's Stop button. Follows the window's row
// clicks, timers and button from construction.
class DictationOpening {
  public:
    // Everything handed in must outlive it.
    DictationOpening(RunState& state, const GeneralSettings& settings, SettingsDatabase& database,
                     Dialogs& dialogs, const Clock& clock, PlayerServices& player, frmMain& window,
                     DictationOpeningHooks hooks);
    ~DictationOpening();
    DictationOpening(const DictationOpening&) = delete;
    DictationOpening& operator=(const DictationOpening&) = delete;

    // Opens CurrentFileName of the active source folder (the caller sets it,
    // and AvailableSelectedIndex for a row of the list) and plays its preview.
    void GetSelectedJob();
    // Previews CompletedFileName of the Completed folder.
    void PreviewCompletedFile();
    // Previews ImportFileName of the import folder's sub-folder ("0": the
    // folder itself; any other name must be digits).
    void PreviewImportFile(const QString& subFolder);

    void tmrPlaySnipet_Timer();
    void tmrKeepFileInUseDelay_Timer();
    void cmdImportCompleteSnipetStop_Click();

  private:
    void OpenSelectedJob();
    void OpenCompletedPreview();
    void OpenImportPreview(const QString& subFolder);
    // The end of a preview that came while its file was loading runs once
    // the opening is done, as it would have after it.
    void RunDeferredSnippetTick();
    MediaOpen LoadFile(const QString& path);
    bool LoadPreview();
    void ShowLength(double seconds);
    void CentreForMedia(const QString& path);
    void AskToMoveIncompatible();
    // Another workstation holds the file: told, and its row leaves.
    void TellInUse();
    void TellNotAvailable();
    void ClearStatusBar();
    QString Title(const char* topic) const;

    RunState& state_;
    const GeneralSettings& settings_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    const Clock& clock_;
    PlayerServices& player_;
    frmMain& window_;
    DictationOpeningHooks hooks_;
    bool loading_ = false;
    bool snippetTickDeferred_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
