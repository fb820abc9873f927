// The import's surroundings in a real main window.
#include "import/ui/import_surroundings.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "shell/main_window_fixture.h"

namespace velmora::test {
namespace {

class ImportSurroundingsTest : public MainWindowTest {};

// The Refresh action's lock takes the work menus, both report buttons and
// the transfer controls; its end gives back all but the Completed report.
TEST_F(ImportSurroundingsTest, RefreshLockAndItsEnd) {
    // Collects the calls made through the three hooks in order, so the final comparison also shows
    // that locking, unlocking and stopping the timers did not reach them.
    QStringList player;
    MainWindowImportSurroundings::Hooks hooks;
    hooks.stopMedia = [&] { player << "StopMedia"; };
    hooks.releaseMediaFile = [&] { player << "Release"; };
    hooks.mediaControl = [&](const QString& command) { player << command; };
    MainWindowImportSurroundings surroundings(*window, hooks);
    frmMain& w = *window;
    // Index 1 of the report buttons is left out of this list and checked by itself, because
    // unlocking treats it differently from index 0.
    const QList<QWidget*> transfer = {w.cmdPrintAvailableCompletedList[0], w.cmdUploadTo[0],
                                      w.cmdUploadTo[1], w.comboUploadTo};

    surroundings.LockForImportRefresh();
    for (QAction* menu : w.WorkMenus())
        EXPECT_FALSE(menu->isEnabled()) << menu->objectName().toStdString();
    for (QWidget* c : transfer)
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.cmdPrintAvailableCompletedList[1]->isEnabled());

    surroundings.UnlockAfterImportRefresh();
    for (QAction* menu : w.WorkMenus())
        EXPECT_TRUE(menu->isEnabled()) << menu->objectName().toStdString();
    for (QWidget* c : transfer)
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.cmdPrintAvailableCompletedList[1]->isEnabled());

    // Texts other than zero, so that the reset is visible.
    w.lblFileLengthHMS->setText("00:01:00");
    w.lblFilePositionHMS->setText("00:00:30");
    // With an interval of a minute neither timer comes due during the test, and a timer found
    // inactive afterwards was stopped by the calls below.
    w.tmrPlaySnipet->start(60000);
    w.tmrRewindForward->start(60000);
    surroundings.ResetTimeLabels();
    surroundings.StopPreviewTimer();
    surroundings.StopWindTimer();
    surroundings.StopMedia();
    surroundings.ReleaseMediaFile();
    surroundings.CloseMediaControl();
    EXPECT_EQ(w.lblFileLengthHMS->text(), "00:00:00");
    EXPECT_EQ(w.lblFilePositionHMS->text(), "00:00:00");
    EXPECT_FALSE(w.tmrPlaySnipet->isActive());
    EXPECT_FALSE(w.tmrRewindForward->isActive());
    // Closing the media control arrives at the mediaControl hook as the command "Close", after the
    // stop and the release.
    EXPECT_EQ(player, (QStringList{"StopMedia", "Release", "Close"}));
}

} // namespace
} // namespace velmora::test
