#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <functional>

class QComboBox;
class QKeyEvent;
class QTreeWidget;

namespace velmora {

class GeneralSettings;
class frmMain;
struct RunState;

struct WorkListEventHooks {
    // Sets the settings dialog's filter combo to an index and runs its
    // click handling (which recalls the filter unless SyncingFilterChoice).
    std::function<void(int index)> selectFilterRecall;
    // Opens CurrentFileName in the player; previews CompletedFileName.
    std::function<void()> getSelectedJob;
    std::function<void()> previewCompletedFile;
};

// The Available and Completed views' handlers that are no list builds:
// the two work filter combos, the lists' row events, the three Cancels and
// the focus returns, the lists' keys and the pointer over the views. A filter combo is locked
// except while its list is dropped down, so a choice is made only with the list open.
class WorkListEvents : public QObject {
  public:
    // Everything handed in must outlive it.
    WorkListEvents(RunState& state, GeneralSettings& settings, frmMain& window,
                   WorkListEventHooks hooks);
    ~WorkListEvents() override;

    void comboFilterChoice_Click();
    void comboFilterChoiceCompleted_Click();
    void comboFilterChoice_DropDown();
    void comboFilterChoiceCompleted_DropDown();
    bool IsLocked(const QComboBox* combo) const;

    void listViewInQueue_ItemClick(int row);
    void listViewInQueue_Click();
    void listViewInQueue_DblClick();
    void listViewCompleted_ItemClick(int row);
    void listViewCompleted_Click();

    void cmdQueueRefreshHalt_Click();
    void cmdCompletedJobsRefreshHalt_Click();
    void cmdDeleteOldCompletedJobsHalt_Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FilterComboClick(bool completed);
    // The list of the view shown, when it can be used.
    QTreeWidget* ShownList() const;
    // Up and Down choose a row as a click does; Enter presses Play. True
    // when the key was one of them.
    bool ListKey(QTreeWidget* list, const QKeyEvent* key);
    void ChooseRow(QTreeWidget* list, int step);
    // A key the focus box gets while a list is refreshed, which nothing
    // takes then: told once a refresh, as the menus' keys are, and kept
    // from the box. True when it was such a key.
    bool KeyNotTakenInRefresh(const QKeyEvent* key);
    // The hourglass over a list's view only while the list is hidden.
    static void ShowViewPointer(const QTreeWidget* list, bool hidden);

    RunState& state_;
    GeneralSettings& settings_;
    frmMain& window_;
    WorkListEventHooks hooks_;
    bool availableLocked_ = true;
    bool completedLocked_ = true;
    // Keys not taken were told in this refresh (until a list shows again).
    bool keysToldInRefresh_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
