#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>

namespace velmora {

class CompletedWorkList;
class WorkListBusyState;
class frmMain;
struct RunState;

// What the Completed view and its actions reach of the player.
struct CompletedPlayerHooks {
    std::function<void()> stopMedia;
    // The player lets go of its file (MediaFile set to the empty text).
    std::function<void()> releaseMediaFile;
    // A command ("Close") to the hidden media control.
    std::function<void(const QString&)> mediaControl;
    std::function<void(const QString&)> playPrompt;
    // Waits the given seconds letting the interface run.
    std::function<void(double)> pause;
};

// The Completed view's refresh: the Completed menu and the view's Refresh
// List run one sequence that stops the player, shows the view and rebuilds
// the list with its controls out of use; and the row clicks that name the
// selected dictation.
class CompletedView {
  public:
    enum class Entry { Menu, RefreshButton };

    // Everything handed in must outlive it. Follows the menu, the button,
    // the Cancel and the list's row clicks from here on.
    CompletedView(RunState& state, frmMain& window, CompletedWorkList& list,
                  WorkListBusyState& busyState, CompletedPlayerHooks hooks);
    ~CompletedView();
    CompletedView(const CompletedView&) = delete;
    CompletedView& operator=(const CompletedView&) = delete;

    void mnuViewCompleted_Click();
    void cmdUpdateCompletedList_Click();
    // Asks the running build to stop.
    void cmdCompletedJobsRefreshHalt_Click();

  private:
    void Refresh(Entry entry);
    void SetAdjustersEnabled(bool on, bool position);

    RunState& state_;
    frmMain& window_;
    CompletedWorkList& list_;
    WorkListBusyState& busyState_;
    CompletedPlayerHooks hooks_;
    bool refreshing_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
