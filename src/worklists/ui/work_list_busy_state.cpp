/*
 * Switches one fixed set of the main window's controls on or off in a single pass. Both public
 * calls go through the same loop over the group and store nothing, so two disables followed by one
 * enable leave the controls on. Code that needs one of them to stay off must set it again after
 * the enable.
 */
#include "worklists/ui/work_list_busy_state.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "shell/main_window.h"

namespace velmora {

WorkListBusyState::WorkListBusyState(frmMain& window) : window_(window) {}

// A control added to the window is not covered by the lock until it is listed here.
QList<QObject*> WorkListBusyState::Group(const frmMain& w) {
    // Outside on purpose: the Completed view's filter combo and Refresh
    // List, the Default Sort and Cancel buttons, the transport, and the
    // Download view, so that they stay usable during the daily purge.
    return {w.mnuViewQueue,
            w.mnuViewCompleted,
            w.mnuViewFtp,
            w.mnuImportWork,
            w.mnuStreamWork,
            w.mnuDocuments,
            w.mnuFile,
            w.cmdPrintAvailableCompletedList[0],
            w.cmdPrintAvailableCompletedList[1],
            w.cmdUploadTo[0],
            w.cmdUploadTo[1],
            w.comboUploadTo,
            w.listViewInQueue,
            w.listViewCompleted,
            w.listViewImport,
            w.cmdRefreshImportList,
            w.cmdUpdateFileList,
            w.comboFilterChoice,
            w.cmdMoveToQueue,
            w.cmdDeleteAllCompleted,
            w.cmdDeleteAllImportFile,
            w.cmdDeleteOneCompleted,
            w.cmdDeleteOneImportFile,
            w.cmdSendAllImportFilesToQueue,
            w.cmdSendImportFileToQueue,
            w.cmdNormalSpeed,
            w.cmdNormalBalance,
            w.cmdSpeedHigher,
            w.cmdSpeedLower,
            w.cmdToolbox,
            w.Slider1,
            w.sldVol,
            w.sliderBalance,
            w.slPosition};
}

void WorkListBusyState::DisableWorkListControls() {
    SetEnabled(false);
}

void WorkListBusyState::EnableWorkListControls() {
    SetEnabled(true);
}

void WorkListBusyState::SetEnabled(bool on) {
    for (QObject* control : Group(window_)) {
        // Menu entries are actions, not widgets, so they go through the window's own call while
        // the rest are set directly. A null entry fails both casts and is passed over.
        if (auto* menu = qobject_cast<QAction*>(control))
            window_.SetWorkMenuEnabled(menu, on);
        else if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setEnabled(on);
    }
}

} // namespace velmora
