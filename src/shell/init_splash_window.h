#pragma once

#include "settings/database_upkeep.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace velmora {

class Clock;
class Dialogs;
class SettingsDatabase;
class Shell;
struct RunState;
class SingleInstance;

// frmInitSplash, the program's start object. Load() is the first code of the
// program: single instance, database upkeep, version text; then the splash
// shows for five seconds (or until its logo is double-clicked) and
// StartupHandOver runs the upgrade check and shows the main window. It is
// never closed, only hidden.
class InitSplashWindow : public QWidget {
    Q_OBJECT
  public:
    // What it is handed must outlive it.
    InitSplashWindow(const QString& programFolder, RunState& state, SettingsDatabase& database,
                     Clock& clock, Dialogs& dialogs, Shell& shell);
    ~InitSplashWindow() override;

    enum class LoadResult {
        Show,      // show and activate the splash
        EndProgram // a second instance, no usable settings database, or a trial mark refused
    };
    LoadResult Load();

    // Activation: ListRefreshInProgress off, the title set again.
    void OnActivate();
    // Hides the splash, runs the upgrade check and shows the main window; only
    // the first call of a run does anything.
    void StartupHandOver();
    // Presses of cmdUseTreadwire.
    void UseTreadwireClicked();

    // Shows the main window; set by whoever owns it.
    std::function<void()> showMainWindow;
    // Ends the program at once; by default leaves the event loop.
    std::function<void()> endProgram;
    // The mark this program was started with when it is the new program on
    // trial of an upgrade (TakeTrialMark); empty otherwise.
    QString trialMark;

    // The single-instance lock, for whoever keeps the program folder once
    // the windows have gone (held only where Load took it).
    std::unique_ptr<SingleInstance> HandOverInstance();

    // The place the splash takes on the screen.
    QPoint CentredPosition() const;

    // The "Cannot Start" message for a settings database that cannot be read:
    // Load's, and the hand-over's should the main window's settings not open.
    void SayDatabaseCannotBeRead();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void ReadPedalReaderSetting();
    bool ReadRevisionAndOem();
    void TickProgressBar();
    void CannotStart(const QString& why);
    // The box of a start while another run on the drive still ends.
    void TellStillEnding(const QStringList& waitsFor);
    // Makes sure a live database is there and keeps it (DatabaseUpkeep); false,
    // with the message said, when the start cannot go on.
    bool ProvideDatabase();
    // Says once that a backup that was not sound went aside under its own name.
    void TellBackupKeptAside(const DatabaseUpkeep::Result& result);
    // Says once that a backup that is not sound stays, and why no new backup
    // took its place.
    void TellBackupNotReplaced(const DatabaseUpkeep::Result& result);

    const QString programFolder_;
    RunState& state_;
    SettingsDatabase& database_;
    Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    std::unique_ptr<SingleInstance> instance_;
    bool handedOver_ = false;

    QLabel* picVelmora_ = nullptr;
    QPushButton* cmdUseTreadwire_ = nullptr;
    QLineEdit* txtSetFocus_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QTimer* tmrProgressBar_ = nullptr;
    QTimer* tmrStartupDelay_ = nullptr;
};

// The hourglass for the whole program, and back to the arrow.
void SetWaitCursor();
void SetNormalCursor();

} // namespace velmora
