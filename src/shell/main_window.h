#pragma once

#include <QHash>
#include <QMainWindow>
#include <QStringList>

#include <array>

#include "intake/intake_feedback.h"
#include "shell/caption_label.h"
#include "shell/status_line_box.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTimer;
class QTreeWidget;

namespace velmora {

class Clock;
class Dialogs;
class FilterNameList;
class GeneralSettings;
class SettingsDatabase;
class Shell;
struct RunState;
class StatusPanelBar;
class TabStops;
class WallpaperPicture;

// The program's one main window: the four views of the work, the player
// panel, the video area, the menu bar, the exit frame and the hidden support
// items. Every control carries its own name as object name; the other
// subsystems reach them through the public members and add their handlers.
// Sizes and positions are given in twips (15 twips = 1 pixel).
class frmMain : public QMainWindow, public IntakeFeedback {
    Q_OBJECT

  public:
    // Which way the exit was asked for: File, "Exit Velmora", or closing the
    // window (close box, task bar, system shutdown).
    enum class ExitRequestForm { Menu, WindowClose };
    Q_ENUM(ExitRequestForm)

    // What it is handed must outlive it.
    frmMain(const QString& programFolder, RunState& state, GeneralSettings& settings,
            SettingsDatabase& database, const Clock& clock, Dialogs& dialogs, Shell& shell,
            QWidget* parent = nullptr);
    ~frmMain() override;

    // --- Geometry in twips (the outer window, title bar included) ---------
    int LeftTwips() const;
    int TopTwips() const;
    int WidthTwips() const;
    int HeightTwips() const;
    void SetWidthTwips(int twips);
    void SetHeightTwips(int twips);
    void MoveTwips(int left, int top);
    // Centres the window on its screen.
    void CentreOnScreen();

    // Gives the focus to the focus box; a failure is ignored. While the
    // window is held busy the move waits for the last hold to end.
    void FocusBox();
    // Takes every key and click typed up to now, those still on their way
    // from the display too, with the menus as they stand: a step that turns
    // its menus back on calls it first, so that keys typed while they were
    // off are taken as typed then (Up and Enter meant for a grey File >
    // Exit do not run it once the menus are on). Lets the interface run.
    void TakeInputTypedSoFar();

    // Holds of the window, counted. A step that keeps it busy for its
    // length (a refresh, a job's finishing, the daily purge, and the import
    // list's refresh nested in a refresh's sweep) holds it from its start to
    // its end; the exit question holds it while it shows. A work menu asked
    // on, and the focus box asked for, are given at once only while no
    // question is held and at most one step is (the outermost step's own
    // asks); otherwise they wait, and the state last asked is given when the
    // last hold ends. So a nested step never undoes the outer step's lock,
    // and a question keeps the keys whatever ends under it. A menu asked off
    // goes off at once. Holds and releases come in pairs.
    void HoldBusy();
    void ReleaseBusy();
    void HoldForQuestion();
    void ReleaseQuestion();

    // --- This window's own event handling ---------------------------------
    void Form_Activate();
    void Form_Resize();
    void mnuAbout_Click();
    void mnuCheckForUpdates_Click();
    void mnuDocuments_Click();
    void mnuExit_Click();
    void tmrCheckIfHidden_Timer();
    void imageFaciaB_DblClick();

    // The seven menus that the exit question, a connected FTP session and a
    // work-list build lock: File and the six views.
    QList<QAction*> WorkMenus() const;
    void SetWorkMenusEnabled(bool on);
    // One of the seven, as above: every switch of a work menu goes through
    // here, so that the last state asked is the one a hold's end gives.
    void SetWorkMenuEnabled(QAction* menu, bool on);

    // Sets the widths of the three lists to their defaults; stores nothing.
    void ResetListColumnWidths();
    // Stores the window's position (the mini-player's place) and the
    // mini-player's extra height in the settings row, in one transaction.
    // Nothing is written when the window is partly off the left or top
    // screen edge. False when the row write failed (the caller decides).
    bool SavePlayerPosition();
    // The player frame's height in twips.
    int PlayerFrameHeightTwips() const;

    // --- Intake feedback ----------------------------------------------------
    void SetLight(IntakeLight light, LightColor color) override;
    void SetLabel(IntakeLabel label, const QString& text) override;
    void ProcessEvents() override;

    // The text of status panel 1 to 7.
    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text);

    // The prompt that the status-bar height adjustment writes into panel 1.
    static const QString kStatusBarHeightPrompt;

    // Wallpaper pictures of the Fascia folder (file names, sorted), filled
    // at start-up; the chosen one is at 1-based position FasciaImageIndex.
    QStringList listFasciaImages;
    int listFasciaImagesIndex = -1; // selected entry, -1 for none

    // The USB pedal watcher's handle (its busy flag is in the run state).
    int MyMonitor = 0;

    // --- Containers -----------------------------------------------------------
    QFrame* frameMainPlayer = nullptr;
    QFrame* frameFiles = nullptr;
    QFrame* framePlayer = nullptr;
    QFrame* frameInQueue = nullptr;
    QFrame* frameCompleted = nullptr;
    QFrame* frameFtp = nullptr;
    QGroupBox* frameImport = nullptr;
    QFrame* frameExit = nullptr;
    QGroupBox* frameSupportItems = nullptr;
    QWidget* MoviePlayer1 = nullptr;

    // --- Menus ------------------------------------------------------------------
    QMenu* mnuFileMenu = nullptr; // the menu that mnuFile opens
    QAction* mnuFile = nullptr;
    QAction* mnuCheckForUpdates = nullptr;
    QAction* mnuLineC = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuLineD = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuViewQueue = nullptr;
    QAction* mnuViewCompleted = nullptr;
    QAction* mnuViewFtp = nullptr;
    QAction* mnuImportWork = nullptr;
    QAction* mnuStreamWork = nullptr;
    QAction* mnuDocuments = nullptr;

    // --- Available view ---------------------------------------------------------
    QLabel* lblInQueue = nullptr;
    QTreeWidget* listViewInQueue = nullptr;
    QComboBox* comboFilterChoice = nullptr;
    // The filter names behind comboFilterChoice, comboFilterChoiceCompleted
    // and the settings dialog's comboFilterRecall.
    FilterNameList* filterNames = nullptr;
    QLabel* lblPoolFilterDropdown = nullptr;
    QPushButton* cmdUpdateFileList = nullptr;
    QPushButton* cmdResetAvailableWorkSort = nullptr;
    std::array<QPushButton*, 2> cmdPrintAvailableCompletedList{};
    QFrame* frameQueueRefreshProgress = nullptr;
    QPushButton* cmdQueueRefreshHalt = nullptr;
    QLabel* lblQueueRefreshProgress = nullptr;
    QFrame* shapeFtp = nullptr;
    QFrame* shapeImport = nullptr;
    QFrame* shapedS2 = nullptr;
    QFrame* shapeUpdateFileList = nullptr;
    QFrame* shapeeU2 = nullptr;
    QFrame* shapeeW2 = nullptr;
    QFrame* frameDeleteOldJobsHalt = nullptr;
    QPushButton* cmdDeleteOldCompletedJobsHalt = nullptr;
    QLabel* lblAutoRefreshQueueList1 = nullptr;
    QLabel* lblAutoRefreshQueueList2 = nullptr;
    std::array<QPushButton*, 2> cmdUploadTo{};
    QComboBox* comboUploadTo = nullptr;
    QLabel* lblFerrovantUserName = nullptr;

    // --- Completed view ---------------------------------------------------------
    QLabel* lblCompleted = nullptr;
    QTreeWidget* listViewCompleted = nullptr;
    QComboBox* comboFilterChoiceCompleted = nullptr;
    QLabel* lblPoolFilterDropDownCompleted = nullptr;
    QPushButton* cmdUpdateCompletedList = nullptr;
    QPushButton* cmdResetCompletedWorkSort = nullptr;
    QPushButton* cmdMoveToQueue = nullptr;
    QPushButton* cmdDeleteOneCompleted = nullptr;
    QPushButton* cmdDeleteAllCompleted = nullptr;
    QFrame* frameCompletedJobsHalt = nullptr;
    QPushButton* cmdCompletedJobsRefreshHalt = nullptr;
    QLabel* lblRefreshing1 = nullptr;
    QLabel* lblRefreshing2 = nullptr;

    // --- Download view ----------------------------------------------------------
    QLabel* lblDownload = nullptr;
    QPushButton* cmdFTPFolderNameDefaultSort = nullptr;
    QFrame* frameFtpConnectionStatus = nullptr;
    QLabel* lblFTPFolderName = nullptr;
    QComboBox* comboFtpServerNames = nullptr;
    QSpinBox* UpDownFTPFolderRecall = nullptr;
    QPushButton* bConnect = nullptr;
    StatusLineBox* eMessage = nullptr;
    QGroupBox* frameFtpFilename = nullptr;
    QComboBox* comboFtpFileTypesToList = nullptr;
    QCheckBox* chkFtpIncludeBytesInFileList = nullptr;
    QPushButton* bList = nullptr;
    QListWidget* listFtpList = nullptr;
    QGroupBox* frameFtpDownloadList = nullptr;
    QPushButton* bDownload = nullptr;
    QLineEdit* eByteCount = nullptr;
    QListWidget* listFtpDownloadList = nullptr;
    QPushButton* cmdFtpListToDownload = nullptr;
    QPushButton* cmdFtpDownloadToList = nullptr;
    QTreeWidget* listViewWorkarea = nullptr;
    QLabel* lblFtpWait = nullptr;
    QLabel* lblFtpParsing = nullptr;
    QGroupBox* frameFtpSupport = nullptr;
    QLineEdit* txtFtpServerSelection = nullptr;
    QLineEdit* txtFtpParseImportDirPointer = nullptr;
    QLineEdit* eTempFileList = nullptr;

    // --- Import view ------------------------------------------------------------
    QTreeWidget* listViewImport = nullptr;
    QCheckBox* chkImportSynchronize = nullptr;
    QLineEdit* txtImportSynchronize = nullptr;
    QLineEdit* txtWavImportSubdirectory = nullptr;
    QScrollBar* scrollImportWavSubDirectories = nullptr;
    QPushButton* cmdRefreshImportList = nullptr;
    QPushButton* cmdDeleteOneImportFile = nullptr;
    QPushButton* cmdDeleteAllImportFile = nullptr;
    QLabel* lblRefreshingImportList1 = nullptr;
    QLabel* lblRefreshingImportList2 = nullptr;
    QGroupBox* frameImportDemographics = nullptr;
    QComboBox* comboAuthorLastName = nullptr;
    QLineEdit* txtImportAuthorLastName = nullptr;
    QLineEdit* txtImportAuthorID = nullptr;
    QLineEdit* txtImportDepartment = nullptr;
    QLineEdit* txtImportWorktype = nullptr;
    QLineEdit* txtImportSubject = nullptr;
    QLabel* lblImportSubject = nullptr; // shows the Reference heading
    QLineEdit* txtImportSystemID = nullptr;
    QLineEdit* txtImportPriority = nullptr;
    QLineEdit* txtImportAuthorCount = nullptr;
    QCheckBox* chkImportPriority = nullptr;
    QPushButton* cmdSendImportFileToQueue = nullptr;
    QPushButton* cmdSendAllImportFilesToQueue = nullptr;

    // --- OEM branding -------------------------------------------------------------
    QLabel* picOrrisaneBitMap = nullptr;
    QLabel* lblOrrisaneName = nullptr;

    // --- Player panel -------------------------------------------------------------
    WallpaperPicture* imageFaciaB = nullptr;
    std::array<QLabel*, 3> lblTimeHeading{};
    QLabel* lblFileLengthHMS = nullptr;
    // Each write runs the label's Change (caption and Remaining follow it).
    CaptionLabel* lblFilePositionHMS = nullptr;
    QLabel* lblFileRemainingHMS = nullptr;
    QSlider* slPosition = nullptr;
    QPushButton* cmdSkipBeg = nullptr;
    QPushButton* cmdRewind = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdForward = nullptr;
    QPushButton* cmdSkipEnd = nullptr;
    QPushButton* cmdImportCompleteSnipetStop = nullptr;
    QLabel* lblSpeed = nullptr;
    QSlider* Slider1 = nullptr;
    QPushButton* cmdSpeedLower = nullptr;
    QPushButton* cmdNormalSpeed = nullptr;
    QPushButton* cmdSpeedHigher = nullptr;
    QLabel* lblVolume = nullptr;
    QSlider* sldVol = nullptr;
    QLabel* lblBalance = nullptr;
    QSlider* sliderBalance = nullptr;
    QPushButton* cmdNormalBalance = nullptr;
    QPushButton* cmdSkip = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdComplete = nullptr;
    QPushButton* cmdEditReference = nullptr;
    QPushButton* cmdToolbox = nullptr;
    StatusPanelBar* StatusBar1 = nullptr;

    // --- Video area ---------------------------------------------------------------
    QPushButton* cmdVideoSize = nullptr;
    QPushButton* cmdVideoSnapshot = nullptr;

    // --- Focus box, exit frame, hidden support items ------------------------------
    QLineEdit* txtFocus = nullptr;
    QFrame* shapeFrameExitBorder = nullptr;
    QLabel* lblExit = nullptr;
    QPushButton* cmdExitYes = nullptr;
    QPushButton* cmdExitNo = nullptr;
    QLineEdit* txtFilterPoolPathChoice = nullptr;
    QLineEdit* txtFilterPoolEqChoice = nullptr;

    // --- Timers -------------------------------------------------------------------
    QTimer* tmrCheckIfHidden = nullptr;
    QTimer* tmrGetAllJobs = nullptr;
    QTimer* tmrDeleteOldCompleted = nullptr;
    QTimer* tmrWorkWaitingAlert = nullptr;
    QTimer* TmrHIDRead = nullptr;
    QTimer* tmrSerialFootPedal = nullptr;
    QTimer* tmrRewindForward = nullptr;
    QTimer* tmrPlaySnipet = nullptr;
    QTimer* tmrKeepFileInUseDelay = nullptr;
    QTimer* tmrFtpDownload = nullptr;
    QTimer* tmrFTPDisconnectDelay = nullptr;

  signals:
    // The exit request (its steps belong to the exit).
    void ExitRequested(frmMain::ExitRequestForm form);
    // The About box is to be shown, not modal; a preview has ended. Whoever
    // owns the players stops them first.
    void AboutBoxRequested();
    // Documents waiting in the FTP queue are to be moved into the document
    // folders before the folder opens.
    void MoveFtpQueueDocumentsRequested();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Tab stops only at controls that can be seen.
    bool focusNextPrevChild(bool next) override;

  private:
    void BuildMenus();
    void BuildAvailableView();
    void BuildCompletedView();
    void BuildDownloadView();
    void BuildImportView();
    void BuildPlayerPanel();
    void BuildVideoArea();
    void BuildExitFrame();
    void BuildSupportItems();
    void BuildTimers();
    void ApplyLook();
    void ReturnFocusAfterActions();
    void FitHeight();
    // The part of an asked height that the design's frame and menu bar take.
    int DesignFrameHeightTwips() const;
    int MenuBarHeight() const;
    void LoadWallpaper();

    const QString programFolder_;
    RunState& state_;
    GeneralSettings& settings_;
    SettingsDatabase& database_;
    const Clock& clock_;
    Dialogs& dialogs_;
    Shell& shell_;
    QWidget* client_ = nullptr;
    int heightTwips_ = 0; // the last height asked for
    int widthTwips_ = 0;  // the last width asked for
    TabStops* tabStops_ = nullptr;
    bool everActivated_ = false;
    // Asks are given at once (see HoldBusy).
    bool GivesAtOnce() const { return questionHolds_ == 0 && stepHolds_ <= 1; }
    // Gives what was asked last, once no hold is left.
    void GiveBackIfFree();
    // The window's holds, the state last asked of each work menu and
    // whether the focus box was asked for while it waited.
    int stepHolds_ = 0;
    int questionHolds_ = 0;
    QHash<QAction*, bool> menusAsked_;
    bool focusAsked_ = false;
    // The last deactivation handed the activation to another window of the
    // program (not to another program).
    bool deactivatedToOwnWindow_ = false;
};

// Holds the window busy for a scope (frmMain::HoldBusy).
class WindowBusyHold {
  public:
    explicit WindowBusyHold(frmMain& window) : window_(window) { window_.HoldBusy(); }
    ~WindowBusyHold() { window_.ReleaseBusy(); }
    WindowBusyHold(const WindowBusyHold&) = delete;
    WindowBusyHold& operator=(const WindowBusyHold&) = delete;

  private:
    frmMain& window_;
};

} // namespace velmora
