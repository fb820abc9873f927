/*
 * Carries the user's clicks and keys on the two work lists, their filter combos and their cancel
 * buttons into the run state and the hooks. A row is first recorded in the run state and then
 * acted on, whether it was clicked or reached by an arrow key. The two filter combos are kept on
 * the same choice, and each is locked after its choice until it is opened again. Keys, wheel turns
 * and the hiding or showing of a list come in through one event filter, which decides whether the
 * control still gets the event.
 */
#include "worklists/ui/work_list_events.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "intake/routing.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

namespace {

const QString kFilterTip = QStringLiteral("Show the work defined by this Work Filter");

// The keys that open a combo's list, as the mouse does.
bool OpensList(const QKeyEvent* key) {
    // Down counts only together with Alt; alone it would step through the choices without opening
    // the list, so it does not unlock a combo.
    return key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
           (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier));
}

// Shift+Tab arrives as Backtab, a key of its own, so both directions are named.
bool IsTabKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

// Keys held with others, not typed for themselves.
bool IsModifierKey(int key) {
    // Pressing Shift or Ctrl on the way to another key is no typing, so it must not set off the
    // message about keys not taken.
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

const QString kKeysNotTaken =
    QStringLiteral("The keys typed while the list was being refreshed were not taken.");

} // namespace

// The hooks for the filter choice, the selected job and the preview are called without a test, so
// they must be set. The window's controls must already exist here and still exist in the
// destructor, which reaches them again.
WorkListEvents::WorkListEvents(RunState& state, GeneralSettings& settings, frmMain& window,
                               WorkListEventHooks hooks)
    : state_(state), settings_(settings), window_(window), hooks_(std::move(hooks)) {
    frmMain& w = window;
    for (QComboBox* combo : {w.comboFilterChoice, w.comboFilterChoiceCompleted}) {
        combo->setToolTip(kFilterTip);
        combo->installEventFilter(this);
    }
    // activated comes only from a choice of the user, not from setCurrentIndex, so setting the
    // twin combo in code does not come back through this connection.
    connections_ << connect(w.comboFilterChoice, &QComboBox::activated, this,
                            [this] { comboFilterChoice_Click(); });
    connections_ << connect(w.comboFilterChoiceCompleted, &QComboBox::activated, this,
                            [this] { comboFilterChoiceCompleted_Click(); });
    // ItemClick comes before Click, so the open finds the row recorded.
    connections_ << connect(
        w.listViewInQueue, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            // Rows are counted from 1 in the run state, hence the + 1. An item that is not at the
            // top level gives -1 + 1 = 0, which ItemClick then finds no row for.
            listViewInQueue_ItemClick(window_.listViewInQueue->indexOfTopLevelItem(item) + 1);
            listViewInQueue_Click();
        });
    connections_ << connect(w.listViewInQueue, &QTreeWidget::itemDoubleClicked, this,
                            [this] { listViewInQueue_DblClick(); });
    connections_ << connect(
        w.listViewCompleted, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            listViewCompleted_ItemClick(window_.listViewCompleted->indexOfTopLevelItem(item) + 1);
            listViewCompleted_Click();
        });
    connections_ << connect(w.cmdQueueRefreshHalt, &QPushButton::clicked, this,
                            [this] { cmdQueueRefreshHalt_Click(); });
    connections_ << connect(w.cmdCompletedJobsRefreshHalt, &QPushButton::clicked, this,
                            [this] { cmdCompletedJobsRefreshHalt_Click(); });
    connections_ << connect(w.cmdDeleteOldCompletedJobsHalt, &QPushButton::clicked, this,
                            [this] { cmdDeleteOldCompletedJobsHalt_Click(); });
    // Releasing the mouse gives the focus back to the box that the pedal's
    // and hot keys' key events reach.
    for (QPushButton* b : {w.cmdDeleteAllCompleted, w.cmdDeleteOneCompleted, w.cmdMoveToQueue,
                           w.cmdUpdateCompletedList, w.cmdUpdateFileList})
        connections_ << connect(b, &QPushButton::released, this, [this] { window_.FocusBox(); });
    // Up, Down and Enter work in a list and, passed on, in the focus box;
    // a list hidden or shown sets the pointer over its view.
    for (QWidget* keys :
         std::initializer_list<QWidget*>{w.listViewInQueue, w.listViewCompleted, w.txtFocus})
        keys->installEventFilter(this);
    // The filter hears only of later hides and shows, so the pointer for the state the lists are
    // in now is set here.
    for (const QTreeWidget* list : {w.listViewInQueue, w.listViewCompleted})
        ShowViewPointer(list, list->isHidden());
    // The progress panels keep the arrow while the view shows the hourglass.
    for (QFrame* panel :
         {w.frameQueueRefreshProgress, w.frameCompletedJobsHalt, w.frameDeleteOldJobsHalt})
        panel->setCursor(Qt::ArrowCursor);
}

WorkListEvents::~WorkListEvents() {
    for (QComboBox* combo : {window_.comboFilterChoice, window_.comboFilterChoiceCompleted})
        combo->removeEventFilter(this);
    for (QWidget* keys : std::initializer_list<QWidget*>{
             window_.listViewInQueue, window_.listViewCompleted, window_.txtFocus})
        keys->removeEventFilter(this);
    // Cut by hand so that no signal reaches the handlers once this object's members start to go.
    for (const QMetaObject::Connection& c : connections_)
        disconnect(c);
}

void WorkListEvents::comboFilterChoice_Click() {
    FilterComboClick(false);
}

void WorkListEvents::comboFilterChoiceCompleted_Click() {
    FilterComboClick(true);
}

// Traced for a choice of entry 2 in the Available combo: its flag goes up, the filter is stored
// and recalled, the Completed combo is set to 2, and that combo's handler returns at once because
// it sees the flag. Then the Available list alone is refreshed, the flag goes down and the
// Available combo is locked.
void WorkListEvents::FilterComboClick(bool completed) {
    RunState& s = state_;
    frmMain& w = window_;
    // The twin's handling sets this combo; that is not a choice of its own.
    if (completed ? s.InAvailableFilterClick : s.InCompletedFilterClick) return;
    // A reference into the run state, so the assignments below set the shared flag itself. It
    // stays up during the refresh click too, so a choice made in the twin while that click runs is
    // ignored.
    bool& running = completed ? s.InCompletedFilterClick : s.InAvailableFilterClick;
    QComboBox* combo = completed ? w.comboFilterChoiceCompleted : w.comboFilterChoice;
    QComboBox* twin = completed ? w.comboFilterChoice : w.comboFilterChoiceCompleted;
    running = true;
    // The main window's hidden txtFilterChoice is bound to FilterChoice.
    settings_.FilterChoice = combo->currentText();
    const int index = combo->currentIndex();
    hooks_.selectFilterRecall(index);
    // The combos are matched by position, not by text. If the twin has no entry there, it keeps
    // its old choice.
    if (index < twin->count()) {
        twin->setCurrentIndex(index);
        if (completed)
            comboFilterChoice_Click();
        else
            comboFilterChoiceCompleted_Click();
    }
    // Only the combo the user changed refreshes its own list.
    if (!s.SuppressComboClick)
        (completed ? w.cmdUpdateCompletedList : w.cmdUpdateFileList)->click();
    running = false;
    (completed ? completedLocked_ : availableLocked_) = true;
    // Centring moves the window both ways; putting the old top back leaves only the sideways move.
    const int top = w.TopTwips();
    w.CentreOnScreen();
    w.MoveTwips(w.LeftTwips(), top);
}

void WorkListEvents::comboFilterChoice_DropDown() {
    // While an FTP folder is connected the Available filter stays put.
    if (IsFtpConnectionOpen(window_.bConnect->text())) return;
    // The combo stays unlocked until its next handled choice, even if its list is closed without
    // choosing.
    availableLocked_ = false;
}

void WorkListEvents::comboFilterChoiceCompleted_DropDown() {
    completedLocked_ = false;
}

bool WorkListEvents::IsLocked(const QComboBox* combo) const {
    if (combo == window_.comboFilterChoice) return availableLocked_;
    if (combo == window_.comboFilterChoiceCompleted) return completedLocked_;
    return false;
}

QTreeWidget* WorkListEvents::ShownList() const {
    // A list switched off with the rest of the busy group is not offered, so keys in the focus box
    // cannot move through it. If both lists qualify, the Available one wins.
    for (QTreeWidget* list : {window_.listViewInQueue, window_.listViewCompleted})
        if (list->isVisible() && list->isEnabled()) return list;
    return nullptr;
}

bool WorkListEvents::ListKey(QTreeWidget* list, const QKeyEvent* key) {
    // The keypad flag is masked out so that the keypad's Enter and arrows count as plain keys;
    // with Ctrl, Shift or Alt held, the key is left to the control. A null list, as when none is
    // shown, takes nothing.
    if (!list || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        ChooseRow(list, key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The chosen row plays as Play plays it.
        if (window_.cmdPlay->isVisible() && window_.cmdPlay->isEnabled()) window_.cmdPlay->click();
        // Enter is used up even when Play is hidden or disabled, so it does not reach the list's
        // own handling.
        window_.FocusBox();
        return true;
    default:
        return false;
    }
}

void WorkListEvents::ChooseRow(QTreeWidget* list, int step) {
    const int count = list->topLevelItemCount();
    if (count == 0) return window_.FocusBox();
    QTreeWidgetItem* current = list->currentItem();
    // A current item that is not selected counts as no choice, and then both Up and Down start at
    // the first row.
    const int from = current && current->isSelected() ? list->indexOfTopLevelItem(current) : -1;
    // With 5 rows and the last one chosen (4), Down gives 5, which is held to 4. That equals the
    // start, so the row is not opened a second time.
    const int row = from < 0 ? 0 : qBound(0, from + step, count - 1);
    if (row == from) return window_.FocusBox();
    QTreeWidgetItem* item = list->topLevelItem(row);
    // Making an item current does not emit itemClicked, so the click handlers are called directly
    // below.
    list->setCurrentItem(item);
    list->scrollToItem(item);
    // As a click on the row: its item first, then the list's own Click.
    if (list == window_.listViewInQueue) {
        listViewInQueue_ItemClick(row + 1);
        listViewInQueue_Click();
    } else {
        listViewCompleted_ItemClick(row + 1);
        listViewCompleted_Click();
    }
    window_.FocusBox();
}

bool WorkListEvents::KeyNotTakenInRefresh(const QKeyEvent* key) {
    if (!state_.ListRefreshInProgress || IsModifierKey(key->key()) || IsTabKey(key)) return false;
    // The message is shown for the first refused key only; later keys are refused silently until a
    // list is shown again and the filter clears the flag.
    if (!keysToldInRefresh_) {
        keysToldInRefresh_ = true;
        window_.SetStatusPanelText(1, kKeysNotTaken);
    }
    return true;
}

void WorkListEvents::ShowViewPointer(const QTreeWidget* list, bool hidden) {
    // The pointer is set on the parent because a hidden list has no area of its own for the mouse
    // to be over.
    QWidget* view = list->parentWidget();
    if (hidden)
        view->setCursor(Qt::WaitCursor);
    else
        view->unsetCursor();
}

bool WorkListEvents::eventFilter(QObject* watched, QEvent* event) {
    // The list's own hide or show, not its view's.
    const bool hiding = event->type() == QEvent::HideToParent;
    if ((hiding || event->type() == QEvent::ShowToParent) &&
        (watched == window_.listViewInQueue || watched == window_.listViewCompleted)) {
        ShowViewPointer(static_cast<const QTreeWidget*>(watched), hiding);
        // A list shown again ends a refresh's telling.
        if (!hiding) keysToldInRefresh_ = false;
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == window_.listViewInQueue || watched == window_.listViewCompleted ||
         watched == window_.txtFocus)) {
        // A key typed in the focus box is tried on the list now showing; a key typed in a list
        // stays with that list.
        QTreeWidget* list =
            watched == window_.txtFocus ? ShownList() : static_cast<QTreeWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // List keys come before the refresh test, so arrows and Enter still work in a list that is
        // visible and enabled during a refresh.
        if (ListKey(list, key)) return true;
        if (watched == window_.txtFocus && KeyNotTakenInRefresh(key)) return true;
        return QObject::eventFilter(watched, event);
    }
    const bool available = watched == window_.comboFilterChoice;
    if (!available && watched != window_.comboFilterChoiceCompleted)
        return QObject::eventFilter(watched, event);
    bool opening = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::KeyPress && OpensList(static_cast<QKeyEvent*>(event)))
        opening = true;
    // Must run before the lock is read below: the press that opens a locked combo first unlocks it
    // and is then let through. While the Available combo is held by an open connection, its lock
    // survives this step and still applies.
    if (opening) {
        if (available)
            comboFilterChoice_DropDown();
        else
            comboFilterChoiceCompleted_DropDown();
    }
    const bool locked = available ? availableLocked_ : completedLocked_;
    // A locked combo neither opens nor changes by key or wheel.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        // Tab still moves on from a locked combo.
        if (locked && !IsTabKey(static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::Wheel:
        if (locked) return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WorkListEvents::listViewInQueue_ItemClick(int row) {
    // Row 3 is the item at position 2. A row that no longer exists leaves the earlier selection in
    // the run state as it was.
    const QTreeWidgetItem* item = window_.listViewInQueue->topLevelItem(row - 1);
    if (!item) return;
    // Cells are read by position, so a change to the list's column order has to be made here as
    // well.
    state_.CurrentFileName = item->text(11);
    state_.SelectedSavedBy = item->text(1);
    state_.AvailableSelectedIndex = row;
}

void WorkListEvents::listViewInQueue_Click() {
    hooks_.getSelectedJob();
}

void WorkListEvents::listViewInQueue_DblClick() {
    // The row is not recorded here; this relies on the itemClicked that the first click of the
    // pair has already sent.
    hooks_.getSelectedJob();
}

void WorkListEvents::listViewCompleted_ItemClick(int row) {
    const QTreeWidgetItem* item = window_.listViewCompleted->topLevelItem(row - 1);
    if (!item) return;
    // The file name sits in cell 15 here, against 11 in the Available list.
    state_.CompletedFileName = item->text(15);
    state_.CompletedSelectedIndex = row;
}

void WorkListEvents::listViewCompleted_Click() {
    hooks_.previewCompletedFile();
}

void WorkListEvents::cmdQueueRefreshHalt_Click() {
    // Nothing is stopped here; the request is left as a flag in the run state. The button goes off
    // so it cannot be pressed again, and nothing in this class turns it back on or lowers the
    // flag.
    state_.HaltAvailableRefresh = true;
    window_.cmdQueueRefreshHalt->setEnabled(false);
    window_.lblAutoRefreshQueueList1->setText(QStringLiteral("Canceling file processing..."));
}

void WorkListEvents::cmdCompletedJobsRefreshHalt_Click() {
    state_.HaltCompletedRefresh = true;
    window_.cmdCompletedJobsRefreshHalt->setEnabled(false);
    window_.lblRefreshing1->setText(QStringLiteral("Canceling file processing..."));
}

void WorkListEvents::cmdDeleteOldCompletedJobsHalt_Click() {
    // The deletion has a flag of its own, so canceling it leaves the halt flags of the two
    // refreshes untouched.
    state_.HaltOldCompletedDeletion = true;
    window_.cmdDeleteOldCompletedJobsHalt->setEnabled(false);
    window_.lblAutoRefreshQueueList1->setText(
        QStringLiteral("Canceling deletion of old Completed files..."));
}

} // namespace velmora
