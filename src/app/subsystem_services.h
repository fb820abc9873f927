#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

#include "app/stand_in_services.h"

namespace velmora {

class AppContext;
class AvailableWorkList;
class CompletedWorkList;
class ListSorting;
class WorkListBusyState;
struct RunState;
class FtpClient;
class Pedalsense;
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
    std::unique_ptr<WorkFilters> filters;
    std::unique_ptr<WorkLists> workLists;
    // The work lists' own views of the main window.
    std::unique_ptr<AvailableWorkList> availableList;
    std::unique_ptr<CompletedWorkList> completedList;
    // The column clicks, Default Sort and sort memory of the two lists.
    std::unique_ptr<ListSorting> availableSort;
    std::unique_ptr<ListSorting> completedSort;
    // The lock of the window's work-list controls around long work.
    std::unique_ptr<WorkListBusyState> busyState;
    std::unique_ptr<FtpView> ftp;
    std::unique_ptr<ImportView> import;
    std::unique_ptr<JobLifecycle> jobs;
    // Pauses the given seconds letting the interface run (PauseSeconds).
    std::function<void(double)> pause;
    // Ends the program at once.
    std::function<void()> endProgram;

    // The Completed view's Refresh List (and the Completed menu): shows the
    // view and rebuilds its list with the window's work-list controls
    // locked around the stop of the player.
    void cmdUpdateCompletedList_Click(frmMain& window);

    // The hooks the work lists get from this owner.
    WorkListHooks WorkListHooksFor();
    // Makes the program's services: the real FTP client, no USB pedal
    // watcher, the player on the given outputs, the work lists and the
    // stand-ins of the subsystems still to come, wired to the main window.
    static std::unique_ptr<SubsystemServices> Make(AppContext& context, frmMain& window,
                                                   MediaOutputs outputs = MediaOutputs());

  private:
    RunState* runState_ = nullptr;
    // The window's signals these services follow; let go of when they go.
    QList<QMetaObject::Connection> windowConnections_;
};

} // namespace velmora
