#pragma once

// What the main window's load step and exit call in the subsystems that are
// not built yet, named as the rest of the program knows them. Each class
// here does the least its callers rely on; the subsystem that owns it
// replaces it. Handlers are virtual so that tests can watch the calls.

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "intake/conversion_failure.h"
#include "intake/routing.h"
#include "platform/media/movie_player.h"

class QComboBox;

namespace velmora {

class AppContext;
class FtpClient;
class Pedalsense;
class PromptPlayer;
class frmMain;
struct NeighbourServices;

// The player control and the prompt player.
class PlayerServices {
  public:
    PlayerServices(AppContext& context, MediaOutputs outputs = MediaOutputs());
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
    AppContext& context_;
    MediaOutputs outputs_;
    std::unique_ptr<MoviePlayer> player_;
    std::unique_ptr<PromptPlayer> prompts_;
};

// The settings dialog: loaded once, hidden, its bound controls are the live
// settings object; here only the controls the main window's load step sets
// that are not bound to a field.
class frmConfiguration {
  public:
    frmConfiguration(AppContext& context, frmMain& window, NeighbourServices& services);
    virtual ~frmConfiguration();
    // The dialog's load, run by the first touch of one of its controls:
    // fills the three filter combos with the work filters in their order,
    // recalls the current filter and sets ConfigurationLoaded.
    virtual void EnsureLoaded();
    bool IsLoaded() const { return loaded_; }

    // Checking or unchecking "use the pedal reader" (bound to UseTreadwire);
    // a change runs the click handling.
    void SetUseTreadwire(bool checked);
    virtual void chkUseTreadwire_Click();
    // Selecting a filter runs the combo's click handling. False when the
    // index is outside the list (nothing changes then).
    bool SelectFilterRecall(int index);
    virtual void comboFilterRecall_Click();

    // Controls not bound to a settings field.
    std::unique_ptr<QComboBox> comboFilterRecall;
    bool chkGeneralSettings8 = false; // "Show DOWNLOAD Menu Upon Startup"
    bool chkGeneralSettings8Enabled = true;
    std::array<bool, 2> chkCopyToClipboard{};
    bool optReportAsTxt = true;
    bool optReportAsDoc = false;
    bool optReportAsWpd = false;

  protected:
    AppContext& context_;
    frmMain& window_;
    NeighbourServices& services_;
    bool loaded_ = false;
};

// The work filters: the recall of the current filter into the main window.
class WorkFilters {
  public:
    WorkFilters(AppContext& context, frmMain& window, NeighbourServices& services);
    virtual ~WorkFilters() = default;
    // Loads the filter named in the settings dialog's filter combo and picks
    // the source folder by its pool index; an unknown name is told.
    virtual void FilterRecall();

  protected:
    AppContext& context_;
    frmMain& window_;
    NeighbourServices& services_;
};

// The work lists: counts, the controls they lock, the filter combos of the
// main window, the intake sweep and the first refresh.
class WorkLists : public RoutingViewState, public ConversionFailureHandler {
  public:
    WorkLists(AppContext& context, frmMain& window, NeighbourServices& services);
    ~WorkLists() override;

    // AvailableCount from the active source folder; the extra counts 0; a
    // folder that cannot be listed gives back the last counts.
    virtual void CountAvailableFiles();
    virtual void DisableWorkListControls();
    virtual void EnableWorkListControls();
    virtual void comboFilterChoice_Click();
    virtual void comboFilterChoiceCompleted_Click();
    // The one-shot first refresh.
    virtual void tmrGetAllJobs_Timer();
    virtual void IntakeSweep();
    // Stand-in list build: relocation, the name parse of every file, one row
    // per file with its name in the hidden File Name column.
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

    AppContext& context_;
    frmMain& window_;
    NeighbourServices& services_;
    // Taken back when a replacement takes over the window's signals.
    QList<QMetaObject::Connection> connections_;
};

// The FTP view.
class FtpView {
  public:
    FtpView(AppContext& context, frmMain& window, NeighbourServices& services);
    virtual ~FtpView() = default;
    // Shows a text in the FTP status line eMessage.
    virtual void Display(const QString& text);
    // While connected: closes channel 0, back to "Connect", the Download
    // view reset, the seven menus enabled, " DISCONNECTED", two 1 s pauses.
    virtual void bConnect_Click();
    virtual void comboFtpFileTypesToList_Click();
    virtual void ShowFtpDownloadView();
    virtual void LoadSendToDestinations();

  protected:
    AppContext& context_;
    frmMain& window_;
    NeighbourServices& services_;
};

// The import view.
class ImportView {
  public:
    ImportView(AppContext& context, frmMain& window);
    virtual ~ImportView() = default;
    virtual void chkImportSynchronize_Click();
    // The automatic DSS import of the intake sweep.
    virtual void AutoImportDssQueue();

  protected:
    AppContext& context_;
    frmMain& window_;
};

// The job lifecycle: the Save of the open dictation.
class JobLifecycle {
  public:
    JobLifecycle(AppContext& context, frmMain& window);
    virtual ~JobLifecycle() = default;
    // Stand-in: ends the job and gives the window its full height back.
    virtual void cmdSave_Click();

  protected:
    AppContext& context_;
    frmMain& window_;
};

// Everything above, together with the FTP client library and the USB pedal
// watcher; made by main() or a test, which may replace any part before the
// main window loads.
struct NeighbourServices {
    NeighbourServices();
    ~NeighbourServices();

    std::unique_ptr<FtpClient> ftpClient;
    std::unique_ptr<Pedalsense> pedalsense;
    std::unique_ptr<PlayerServices> player;
    std::unique_ptr<frmConfiguration> configuration;
    std::unique_ptr<WorkFilters> filters;
    std::unique_ptr<WorkLists> workLists;
    std::unique_ptr<FtpView> ftp;
    std::unique_ptr<ImportView> import;
    std::unique_ptr<JobLifecycle> jobs;
    // Pauses the given seconds letting the interface run (PauseSeconds).
    std::function<void(double)> pause;
    // Ends the program at once.
    std::function<void()> endProgram;
    // The window's signals these services follow; let go of when they go.
    QList<QMetaObject::Connection> windowConnections;

    static std::unique_ptr<NeighbourServices> StandIns(AppContext& context, frmMain& window,
                                                       MediaOutputs outputs = MediaOutputs());
};

} // namespace velmora
