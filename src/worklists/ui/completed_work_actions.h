#pragma once

#include <QList>
#include <QMetaObject>

#include "worklists/ui/completed_view.h"
#include "worklists/ui/screen_pointer.h"

namespace velmora {

class Clock;
class CompletedWorkList;
class Dialogs;
class frmMain;
struct RunState;

// The Completed view's three actions on completed dictations: Move to
// AVAILABLE, Delete One and Delete All.
class CompletedWorkActions {
  public:
    // Everything handed in must outlive it. Follows the three buttons from
    // here on.
    CompletedWorkActions(RunState& state, frmMain& window, Dialogs& dialogs, const Clock& clock,
                         CompletedWorkList& list, CompletedPlayerHooks hooks);
    ~CompletedWorkActions();
    CompletedWorkActions(const CompletedWorkActions&) = delete;
    CompletedWorkActions& operator=(const CompletedWorkActions&) = delete;

    void cmdMoveToQueue_Click();
    void cmdDeleteOneCompleted_Click();
    void cmdDeleteAllCompleted_Click();

  private:
    enum class Action { MoveToQueue, Delete };
    void CommonStart(Action action);
    // Asks the Completed folder and its source whether they answer; a share
    // that does not is told busy, and the action is to do nothing.
    bool FoldersAnswerOrTellBusy();
    // Rebuilds the list and gives the four row buttons their state; the
    // heading too when asked.
    void Rebuild(bool writeHeading);
    void ApplyButtonsRule();
    void SelectionDone();
    void PlayPrompt(const char* name);

    RunState& state_;
    frmMain& window_;
    Dialogs& dialogs_;
    const Clock& clock_;
    CompletedWorkList& list_;
    CompletedPlayerHooks hooks_;
    ScreenPointer pointer_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
