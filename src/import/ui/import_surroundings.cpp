/*
 * Carries out the import's requests on the main window: labels, timers and menus directly, the
 * player and the pause through hooks. A hook left empty turns its request into a no-op.
 * LockForImportRefresh and UnlockAfterImportRefresh belong together around a refresh, since one
 * holds the window's busy state and the other releases it. The wait pointer is tracked in one
 * flag, so this object has at most one override cursor in place.
 */
#include "import/ui/import_surroundings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "shell/main_window.h"

namespace velmora {

MainWindowImportSurroundings::MainWindowImportSurroundings(frmMain& window, Hooks hooks)
    : window_(window), hooks_(std::move(hooks)) {}

MainWindowImportSurroundings::~MainWindowImportSurroundings() {
    // Qt stacks override cursors, so one left behind here would keep the wait pointer over the
    // whole application.
    if (pointerSet_) QApplication::restoreOverrideCursor();
}

void MainWindowImportSurroundings::ResetTimeLabels() {
    window_.lblFileLengthHMS->setText(QStringLiteral("00:00:00"));
    window_.lblFilePositionHMS->setText(QStringLiteral("00:00:00"));
}

void MainWindowImportSurroundings::StopPreviewTimer() {
    window_.tmrPlaySnipet->stop();
}

void MainWindowImportSurroundings::StopWindTimer() {
    window_.tmrRewindForward->stop();
}

void MainWindowImportSurroundings::StopMedia() {
    if (hooks_.stopMedia) hooks_.stopMedia();
}

void MainWindowImportSurroundings::ReleaseMediaFile() {
    if (hooks_.releaseMediaFile) hooks_.releaseMediaFile();
}

void MainWindowImportSurroundings::CloseMediaControl() {
    if (hooks_.mediaControl) hooks_.mediaControl(QStringLiteral("Close"));
}

void MainWindowImportSurroundings::SetSendAndReportsEnabled(bool on) {
    window_.SetWorkMenusEnabled(on);
    window_.cmdPrintAvailableCompletedList[0]->setEnabled(on);
    window_.cmdUploadTo[0]->setEnabled(on);
    window_.cmdUploadTo[1]->setEnabled(on);
    window_.comboUploadTo->setEnabled(on);
}

void MainWindowImportSurroundings::LockForImportRefresh() {
    // Nested in a refresh (the intake sweep's auto-import), its unlock must
    // leave the menus and the focus to the refresh's own end.
    window_.HoldBusy();
    SetSendAndReportsEnabled(false);
    window_.cmdPrintAvailableCompletedList[1]->setEnabled(false);
}

void MainWindowImportSurroundings::UnlockAfterImportRefresh() {
    SetSendAndReportsEnabled(true);
    window_.ReleaseBusy();
}

void MainWindowImportSurroundings::SetBusyPointer(bool busy) {
    // Setting pushes a cursor and restoring pops one: a second true would need two restores, and a
    // false without a true would pop a cursor set elsewhere.
    if (busy == pointerSet_) return;
    pointerSet_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainWindowImportSurroundings::FocusBox() {
    window_.FocusBox();
}

void MainWindowImportSurroundings::Pause(double seconds) {
    if (hooks_.pause) hooks_.pause(seconds);
}

} // namespace velmora
