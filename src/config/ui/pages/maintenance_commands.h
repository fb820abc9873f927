#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
class GeneralSettingsPage;
class WallpaperPicture;
class frmMain;
struct RunState;

// The maintenance commands of the GENERAL SETTINGS page and its conversion
// rate: default column widths, the mini-player's position, the status-bar
// height adjustment, clearing the length files of the active source, the
// wallpaper cycle, and the DSS-to-WAV rate. The first four buttons sit in
// the page's frameCenterMiniPlayer; the wallpaper button sits on its picture
// imageFaciaA below, the rate in the option group.
class MaintenanceCommands : public QObject {
    Q_OBJECT
  public:
    // What it is handed must outlive it; dialog is the settings dialog.
    MaintenanceCommands(const QString& programFolder, GeneralSettingsPage& page, RunState& state,
                        GeneralSettings& settings, Dialogs& dialogs, const Clock& clock,
                        frmMain& mainWindow, QWidget& dialog);

    std::function<void()> focusBox;
    // StreamWorkFromMedia: mode -1 opens the status-bar adjustment prompt in
    // the player and plays it, with no status record and no alert.
    std::function<void(int mode)> streamWorkFromMedia;

    // The stored rate into its box (the dialog's load).
    void ShowStored();
    // The main window's current wallpaper in imageFaciaA.
    void ShowCurrentWallpaper();

    void cmdTooboxCommands_Click(int index);
    void frameCenterMiniPlayer_DblClick();
    void cmdWavConvMode_Click();

    // 0 to 3 in frameCenterMiniPlayer, 4 on the picture.
    std::array<QPushButton*, 5> cmdTooboxCommands{};
    WallpaperPicture* imageFaciaA = nullptr;
    QLabel* lblWavConversionMode = nullptr;
    QPushButton* cmdWavConvMode = nullptr;
    QLineEdit* txtWavConvMode = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void DefaultColumnWidths();
    void ResetMiniPlayerPosition();
    void AdjustStatusBarHeight();
    void ClearFileAuxData();
    void ChangeWallpaper();
    void Focus();

    const QString programFolder_;
    GeneralSettingsPage& page_;
    RunState& state_;
    GeneralSettings& settings_;
    Dialogs& dialogs_;
    const Clock& clock_;
    frmMain& main_;
    QWidget& dialog_;
};

} // namespace velmora
