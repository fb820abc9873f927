#pragma once

#include <QString>
#include <QStringList>

#include "platform/core/dialogs.h"
#include "settings/demographic_fields.h"

namespace velmora {

// The flag ListRefreshInProgress: set while a list is built, a refresh
// around one or a purge runs. A step that runs a whole refresh holds it
// (ListRefreshHold) for its length; while any holds it, it stays set
// whatever the steps nested in the refresh write (the import list's
// refresh, the list build, the relocation, a purge clear it as they end),
// and it clears once, when the last hold ends.
class RefreshFlag {
  public:
    RefreshFlag& operator=(bool on) {
        on_ = on || holds_ > 0;
        return *this;
    }
    operator bool() const { return on_; }
    void Hold() {
        ++holds_;
        on_ = true;
    }
    void Release() {
        if (holds_ > 0 && --holds_ == 0) on_ = false;
    }

  private:
    bool on_ = false;
    int holds_ = 0;
};

class ListRefreshHold {
  public:
    explicit ListRefreshHold(RefreshFlag& flag) : flag_(flag) { flag_.Hold(); }
    ~ListRefreshHold() { flag_.Release(); }
    ListRefreshHold(const ListRefreshHold&) = delete;
    ListRefreshHold& operator=(const ListRefreshHold&) = delete;

  private:
    RefreshFlag& flag_;
};

// The program-wide variables, with the names the rest of the program knows
// them by. One object, owned by the composition root and handed down.
// Yes/no flags are bool. Folder variables end with "/".
struct RunState {
    // --- Product and workstation ------------------------------------------
    QString ProductTitle = QStringLiteral("Velmora");
    QString TranscriptionistName;
    QString DateOrder = QStringLiteral("MMDDYY");
    bool FerrovantEdition = false;

    // --- Source and queue folders -----------------------------------------
    QString ActiveSourceFolder;
    QString SourceFolder1;
    QString SourceFolder2;
    QString SourceFolder3;
    QString SourceFolder4;
    QString DssQueueFolder;
    QString Ds2QueueFolder;
    QString Eu2QueueFolder;
    QString Ew2QueueFolder;
    QString FtpQueueFolder;

    // --- Intake and file names ----------------------------------------------
    QString FileInUseTestMode = QStringLiteral("Standard");
    QString DirEntry;
    QString OldFilePath;
    QString NewFilePath;
    int FallbackCounter = 0;
    // What the last parse of a dictation file name found (qualified: the
    // member has the type's name).
    velmora::DemographicFields DemographicFields;
    // The converter rate in kHz as the settings give it ("8" ... "44"), and
    // the latest results of the converter and the eU2 header writer.
    QString WavConversionRate;
    qint16 ConverterResult = 0;
    quint8 HeaderResult = 0;

    // --- Current job --------------------------------------------------------
    QString CurrentFileName;
    QString CurrentFilePath;
    bool JobStarted = false;
    bool StatusRenameFailed = false;
    bool ReferenceEdited = false;
    // The open job's Reference as the Reference edit left it. The renames
    // read it here, not from DemographicFields, which every parse (a list
    // refresh while a question is open) overwrites.
    QString CurrentReference;
    bool JobActionBusy = false;
    bool Pausing = false;

    // --- Work lists -----------------------------------------------------------
    RefreshFlag ListRefreshInProgress;
    bool HaltAvailableRefresh = false;
    bool HaltCompletedRefresh = false;
    bool HaltOldCompletedDeletion = false;
    bool CompletedRefreshFailed = false;
    QString CurrentListView = QStringLiteral("Queue");
    QString CompletedFileName;
    // Who saved the selected Available row (its "Saved" column).
    QString SelectedSavedBy;
    bool InCompletedFilterClick = false;
    bool InAvailableFilterClick = false;
    bool OldCompletedDeletedToday = false;
    // Rows and total play length (ms) of each list, and the 1-based index
    // of each list's selected row (0: none).
    int AvailableRowCount = 0;
    double AvailableTotalMs = 0;
    int AvailableSelectedIndex = 0;
    int CompletedRowCount = 0;
    double CompletedTotalMs = 0;
    int CompletedSelectedIndex = 0;
    // Days the completed dictations of the source about to be purged stay.
    int PurgeKeepDays = 0;
    // File counts behind the new-work announcement.
    int AvailableCount = 0;
    int LastAvailableCount = 0;
    int ExtraCount1 = 0;
    int ExtraCount2 = 0;
    int ExtraCount3 = 0;
    int LastExtraCount1 = 0;
    int LastExtraCount2 = 0;
    int LastExtraCount3 = 0;

    // --- Window and start-up --------------------------------------------------
    bool SuppressComboClick = false;
    // Set while the three filter combos are re-indexed: the settings
    // dialog's filter combo then recalls no filter.
    bool SyncingFilterChoice = false;
    // Settings-dialog state and the mirrors its handlers set.
    bool ConfigurationLoaded = false;
    bool ReviewOnlyPlayback = false;
    bool ReviewOnlySetting = false;
    bool ClipReferenceOnPlay = false;
    bool ClipTimeOnStop = false;
    QString ReportFileExtension; // ".txt", ".doc" or ".wpd"; empty until set
    int FasciaImageIndex = 0;
    QString VersionText;
    // The maker's web site, named in the update question; its page
    // "Upgrade.html" is the update page.
    QString MakerWebSite = QStringLiteral("https://www.kelmor.example/");
    // Full height of the main window in twips; the mini-player returns to it.
    int MainWindowHeight = 6480;
    // Re-entry guard of the main window's resize handling.
    bool ResizeInProgress = false;
    bool PopUpMarkerPresent = false;
    // The folder that the Documents menu opens (ends with "/").
    QString DocumentFolder;
    // Mirrors of the saved main-window position, as stored text.
    QString SavedMainLeft;
    QString SavedMainTop;
    // Answer of the last question, and result of the last program start.
    DialogAnswer MsgAnswer = DialogAnswer::Ok;
    double RetVal = 0;
    // The OEM code of the settings row, as the splash first read it.
    QString OemLogoCode;
    bool AlertProgramPresent = false;
    int ProgressStep = 0;
    // Set by the main window's load step from the settings.
    int MainWindowTop = 0;  // twips, after centring
    int PlayerFrameTop = 0; // twips
    bool AudioPromptsOn = false;
    bool AutoQueueNext = false;
    bool OmitFileLengths = false;
    bool BeepWhileWinding = false;
    // Status-record settings.
    QString StatusReportFolder1;
    QString StatusReportFolder2;
    QString StatusReportFolder3;
    QString StatusReportFolder4;
    QString StatusReportTransName;
    int StatusReportTimeOffset = 0;
    // E-mail alert addresses and the twelve criteria.
    QString AlertToName;
    QString AlertCcName;
    QString AlertCc1Name;
    QString AlertToAddress;
    QString AlertCcAddress;
    QString AlertCc1Address;
    QString AlertSubject;
    bool AlertOnCompleted = false;
    bool AlertOnSave = false;
    bool AlertOnSkip = false;
    bool AlertOnDownload = false;
    bool AlertOnImport = false;
    bool AlertOnStream = false;
    bool AlertOnCompletedPriorityOnly = false;
    bool AlertOnSavePriorityOnly = false;
    bool AlertOnSkipPriorityOnly = false;
    bool AlertOnDownloadPriorityOnly = false;
    bool AlertOnImportPriorityOnly = false;
    bool AlertOnStreamPriorityOnly = false;
    // The lists' stored sort.
    bool AvailableSortSetByUser = false;
    int AvailableSortColumn = 0;
    int AvailableSortOrder = 0;
    bool CompletedSortSetByUser = false;
    int CompletedSortColumn = 0;
    int CompletedSortOrder = 0;

    // --- Player and pedal -----------------------------------------------------
    bool PedalReaderChosenAtStart = false;
    bool UsePedalReader = false;
    bool InReadHIDBuffer = false;
    // Pedal state: 0 none, 1 left, 2 centre, 3 right.
    int PedalState = 0;
    int LastPedalState = 0;
    // Seconds since midnight of the last left and right presses.
    double LastPedalTime = 0;
    double LastRightPedalTime = 0;
    bool LeftPedalDown = false;
    bool CenterPedalDown = false;
    bool RightPedalDown = false;
    bool PlayFromPedal = false;
    bool PositionDragging = false;
    bool VideoEnlarged = false;
    QString WindDirection; // "Forward", "Rewind" or empty
    int WindStep = 0;
    // The open file: the last four characters of its path upper-cased, its
    // length and its time text, where the player stands or resumes (seconds).
    QString MediaExt;
    double CurrentLengthMs = 0;
    QString CurrentLengthText;
    double PlayPosition = 0;
    bool AutoBackspaceArmed = false;
    // The open dictation's author as shown, and its department and work-type
    // names.
    QString AuthorDisplayName;
    QString DeptName;
    QString WorkName;

    // Folders of the program's own that did not answer at start, told then:
    // the start's later steps (the intake sort, the first refresh) do not
    // tell them again.
    QStringList SilentToldAtStart;
    // Recordings (paths) whose rename a source folder refused, told once.
    QStringList RenameRefusalsTold;
    // Folders whose files a list build could not open for writing for a
    // cause of the file system's own, told once.
    QStringList UnwritableFoldersTold;

    // --- FTP -------------------------------------------------------------------
    bool FtpAttached = false;
    bool FtpConnected = false;
    QString DownloadingFileName;
    // The FTP folder name last refused as a documents folder (told once).
    QString RefusedFtpFolderName;
    QString FtpListBuffer;
    int FtpFileTypeIndex = 0;
    // Set while code changes the FTP folder list's selection.
    bool SuppressFtpFolderClick = false;

    // --- Import and streaming ---------------------------------------------------
    QString LastStreamFolder;
    QString LastImportFolder;
    // The file selected in the Import list.
    QString ImportFileName;
};

} // namespace velmora
