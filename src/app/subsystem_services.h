#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

#include "filters/filter_recall.h"
#include "ftp/ui/ftp_download_view.h"
#include "ftp/ui/ftp_window_parts.h"
#include "import/import_view.h"
#include "jobs/ui/job_lifecycle.h"
#include "player/player_services.h"

namespace velmora {

class AppContext;
class AvailableRefresh;
class SendToControls;
class FtpFolderOrderControls;
class AvailableWorkList;
class CompletedView;
class CompletedWorkActions;
class CompletedWorkList;
class DictationOpening;
class ListSorting;
class OldCompletedPurge;
class WorkReports;
class PlaybackLevelControls;
class WorkListBusyState;
class WorkListEvents;
struct AvailableRefreshHooks;
struct RunState;
class FtpClient;
class MainWindowImportSurroundings;
class MediaImport;
class MediaStream;
class Pedalsense;
class PedalInputs;
class PedalDispatcher;
class Transport;
class Winding;
class PlayPosition;
class TransportWindow;
class VideoControls;
class frmConfiguration;
class frmMain;

// The one owner of the subsystem services. Each service is handed only what
// it uses; where one service needs another, it calls a hook wired here that
// looks the other up at call time, so a test may replace any member (before
// or after Wire) and the rest follow.
struct SubsystemServices {
    SubsystemServices();
    ~SubsystemServices();
    SubsystemServices(const SubsystemServices&) = delete;
    SubsystemServices& operator=(const SubsystemServices&) = delete;

    std::unique_ptr<FtpClient> ftpClient;
    std::unique_ptr<Pedalsense> pedalsense;
    std::unique_ptr<PlayerServices> player;
    // The settings dialog, made hidden with the services; loaded by the
    // main window's load step.
    std::unique_ptr<frmConfiguration> configuration;
    // The serial pedal, Treadwire's state file and the USB watcher.
    // The transport outlives the pedal inputs, whose end may still dispatch.
    std::unique_ptr<Transport> transport;
    std::unique_ptr<Winding> winding;
    std::unique_ptr<PlayPosition> playPosition;
    // The window side of the transport (player layout, DisableTransportButtons,
    // hot keys) and Enlarge, Snapshot and the status bar's clicks.
    std::unique_ptr<TransportWindow> transportWindow;
    std::unique_ptr<VideoControls> video;
    std::unique_ptr<PedalDispatcher> pedalDispatcher;
    std::unique_ptr<PedalInputs> pedalInputs;
    std::unique_ptr<WorkFilters> filters;
    // The work lists' own views of the main window.
    std::unique_ptr<AvailableWorkList> availableList;
    std::unique_ptr<CompletedWorkList> completedList;
    // The column clicks, Default Sort and sort memory of the two lists.
    std::unique_ptr<ListSorting> availableSort;
    std::unique_ptr<ListSorting> completedSort;
    // The lock of the window's work-list controls around long work.
    std::unique_ptr<WorkListBusyState> busyState;
    // The Completed view's refresh, its actions, the two reports and the
    // daily purge of old completed dictations.
    std::unique_ptr<CompletedView> completedView;
    std::unique_ptr<CompletedWorkActions> completedActions;
    std::unique_ptr<WorkReports> workReports;
    std::unique_ptr<OldCompletedPurge> oldCompletedPurge;
    // Opening the selected dictation (GetSelectedJob), the previews and
    // their timers.
    std::unique_ptr<DictationOpening> opening;
    // The speed, volume and balance controls (ApplyPlaybackSpeed,
    // ApplyPlaybackVolume).
    std::unique_ptr<PlaybackLevelControls> levels;
    // The filter combos, row events and Cancels of the two lists.
    std::unique_ptr<WorkListEvents> listEvents;
    // The intake sweep, the Available refreshes, the automatic selection
    // and the new-work announcement.
    std::unique_ptr<AvailableRefresh> availableRefresh;
    // The Download view: connection, file list, queue and transfer.
    std::unique_ptr<FtpDownloadView> ftp;
    // Send To and Copy To of the Available view.
    std::unique_ptr<SendToControls> sendTo;
    // Up, Down and Default Sort of the FTP folder list.
    std::unique_ptr<FtpFolderOrderControls> ftpFolderOrder;
    // The import of the DSS queue, its view of the main window and the end
    // of the program a rejected recording brings (through the work lists).
    std::unique_ptr<MainWindowImportSurroundings> importSurroundings;
    std::unique_ptr<ConversionFailureHandler> importFailure;
    // Display and ShowError of the FTP status box.
    std::unique_ptr<FtpStatusLine> ftpStatus;
    std::unique_ptr<ImportView> import;
    // The "Import" and "Stream" menus; the settings dialog's status-bar
    // adjustment streams through mediaStream too.
    std::unique_ptr<MediaImport> mediaImport;
    std::unique_ptr<MediaStream> mediaStream;
    // Play, the Reference edit, Complete, Save and Skip.
    std::unique_ptr<JobLifecycle> jobs;
    // Pauses the given seconds letting the interface run (PauseSeconds).
    std::function<void(double)> pause;
    // Ends the program at once.
    std::function<void()> endProgram;

    // The hooks the Available refreshes get from this owner.
    AvailableRefreshHooks AvailableRefreshHooksFor();
    // The hooks the job lifecycle gets from this owner.
    JobLifecycleHooks JobLifecycleHooksFor(frmMain& window);
    // The player's position and end events, once the player exists.
    void ConnectPlayerEvents();
    // Makes the program's services: the real FTP client, the USB pedal
    // watcher, the player on the given outputs and every subsystem, wired
    // to the main window.
    static std::unique_ptr<SubsystemServices> Make(AppContext& context, frmMain& window,
                                                   MediaOutputs outputs = MediaOutputs());

  private:
    RunState* runState_ = nullptr;
    // The window's signals these services follow; let go of when they go.
    QList<QMetaObject::Connection> windowConnections_;
};

} // namespace velmora
