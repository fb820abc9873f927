#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace velmora {

class SettingsDatabase;

// The one settings row, with the field names the whole program knows. This
// object is the live settings store: windows show and edit its members, every
// reader reads them, and the row in the database is brought up to date only
// by the named writes below (each one transaction).
//
// Stored forms: "Y"/"N" flags, digits and paths are QString as stored (read
// numbers with NumberOf); yes/no fields are bool; number fields are int.
//
// Edits to fields bound to a window's controls are stored with that window's
// next write: WriteDialogSettings stores its named fields plus every
// dialog-bound field changed since it was last read or stored;
// WriteExitSettings likewise for the main window's bound fields.
class GeneralSettings {
  public:
    // --- Dictation sources, intake and import folders ----------------------------
    QString InQueuePath;
    QString InQueuePathPool1;
    QString InQueuePathPool2;
    QString InQueuePathPool3;
    QString InQueuePathName;
    QString InQueuePathPool1Name;
    QString InQueuePathPool2Name;
    QString InQueuePathPool3Name;
    QString DeleteCompletedFilesPool1;
    QString DeleteCompletedFilesPool2;
    QString DeleteCompletedFilesPool3;
    QString DeleteCompletedFilesPool4;
    QString WavQueuePath;
    QString Ds2QueuePath;
    QString Eu2QueuePath;
    QString Ew2QueuePath;
    QString DocumentPath;
    QString WavConvMode;
    QString AutoImportMode;
    bool DeleteOriginalAfterImportFlag = false;
    QString ImportWavSynchronizeFlag;
    QString RememberBrowsePath;
    QString RememberImportPath;
    // --- Player, prompts and foot pedal ------------------------------------------
    QString Volume;
    QString Speed;
    QString Balance;
    QString AutoBackspace;
    bool AutoBackSpaceHalfStep = false;
    QString AutoPreview;
    QString WindIncrement;
    QString AccelerateWindIncrementFlag;
    QString SkipBegEndFlag;
    bool PlayBeepTonesWhenWinding = false;
    QString MinimizeMiniPlayerFlag;
    bool LargeVideoFlag = false;
    bool CopyReferenceToClipboardFlag = false;
    bool CopyCurrentTimeToClipboardFlag = false;
    QString AudioPromptsFlag;
    QString PromptVolume;
    QString FaciaImagePointer;
    QString USBorSerialFootPedal;
    QString SerialFootPedalComPort;
    QString SwapRewFwdPedalFlag;
    bool UseTreadwire = false;
    // --- Work lists, filters and announcements -----------------------------------
    QString FilterChoice;
    int FilterIndex = 0;
    QString SubjectHeading;
    bool DateFormatFlag = false;
    int AvailableColumnIndex = 0;
    int AvailableColumnSort = 0;
    bool AvailableColumnSortSetByUserFlag = false;
    int CompletedColumnIndex = 0;
    int CompletedColumnSort = 0;
    bool CompletedColumnSortSetByUserFlag = false;
    bool VPNAccelerationMode = false;
    QString AutoQueueDocumentFlag;
    QString WorkWaitingAlertMode;
    QString NewDictationAlertInterval;
    bool AutoRefreshMode = false;
    QString WordProcessorPath;
    // --- List column widths (twips) ----------------------------------------------
    QString SavedWidthQ;
    QString AuthorWidthQ;
    QString AuthorIDWidthQ;
    QString DeptXRefWidthQ;
    QString WorkXRefWidthQ;
    QString SubjectWidthQ;
    QString LengthWidthQ;
    QString DictDateWidthQ;
    QString DictTimeWidthQ;
    QString SystemWidthQ;
    QString PriorityWidthQ;
    QString ExcAsgWidthQ;
    QString AuthorWidthC;
    QString AuthorIDWidthC;
    QString DeptXRefWidthC;
    QString WorkXRefWidthC;
    QString SubjectWidthC;
    QString LengthWidthC;
    QString DictDateWidthC;
    QString DictTimeWidthC;
    QString SystemWidthC;
    QString TranWidthC;
    QString TranDateWidthC;
    QString TranTimeWidthC;
    QString PriorityWidthC;
    QString TranIDWidthC;
    QString ExcAsgWidthC;
    QString FileNameWidthI;
    QString LengthWidthI;
    QString LengthNameWidthI;
    // --- Window and modes --------------------------------------------------------
    QString PlayerTop;
    QString PlayerLeft;
    QString TitleBarHeight;
    QString TitleBarWidth;
    QString AlwaysOnTopFlag;
    bool AltKeyboardMode = false;
    bool ShowDownloadMenuAtStartupFlag = false;
    bool ShowDownloadAndDocumentMenuOnly = false;
    bool ReviewOnlyMode = false;
    QString OEMLogo;
    QString CustomDisplay;
    QString ShowCustomDisplay;
    QString AutoQueueRefreshInterval;
    // --- Transcriptionist and file access ----------------------------------------
    QString PlayerUser;
    bool UseWindowsUserForTranName = false;
    bool BypassFileInUseTest = false;
    // --- Status records ----------------------------------------------------------
    QString TallywrightDataPath1;
    QString TallywrightDataPath2;
    QString TallywrightDataPath3;
    QString TallywrightDataPath4;
    QString TallywrightTransName;
    QString TallywrightTimeOffset;
    // --- E-mail alerts -----------------------------------------------------------
    QString EmailTo;
    QString EmailCc;
    QString EmailCc1;
    QString EmailToName;
    QString EmailCcName;
    QString EmailCc1Name;
    QString EmailSubject;
    bool EmailCompleted = false;
    bool EmailSave = false;
    bool EmailSkip = false;
    bool EmailDownload = false;
    bool EmailImport = false;
    bool EmailStream = false;
    bool EmailCompletedPriOnly = false;
    bool EmailSavePriOnly = false;
    bool EmailSkipPriOnly = false;
    bool EmailDownloadPriOnly = false;
    bool EmailImportPriOnly = false;
    bool EmailStreamPriOnly = false;
    // --- FTP and transfer --------------------------------------------------------
    QString FtpServerSelection;
    bool FtpIncludeMegabytesInList = false;
    int FtpFileTypePointer = 0;
    int SendCopyPointer = 0;

    // Which window's write stores a field's edits.
    enum class Bound { None = 0, Dialog = 1, MainWindow = 2, Both = 3 };

    // Reads the row. False (values unchanged) when it cannot be read.
    bool Load(SettingsDatabase& db);

    // Start-up checks, in this order: empty AutoPreview "5", empty
    // WindIncrement "3", Speed outside -20..20 "0", Volume outside 0..10
    // "10", Balance outside -10000..10000 "0" (kept in memory, stored with the
    // next write that covers them); a WordProcessorPath "WRITE.EXE" in any
    // case becomes "Notepad.exe" and is written at once. False only when that
    // write failed.
    bool ApplyStartupChecks(SettingsDatabase& db);
    // At each activation of the main window: empty AutoBackspace "0", above 9
    // "2".
    void ApplyActivationChecks();

    // The settings dialog's row write: its 31 named fields, at the Close menu
    // also UseTreadwire and DocumentPath, plus the dialog-bound edits.
    enum class DialogClose { CloseMenu, Unload };
    bool WriteDialogSettings(SettingsDatabase& db, DialogClose how);
    // The exit save: the 24 list widths, Volume, Speed, Balance,
    // LargeVideoFlag, FilterIndex, SendCopyPointer, plus the main window's
    // bound edits.
    bool WriteExitSettings(SettingsDatabase& db);
    // Written at once.
    bool WriteAvailableColumnSort(SettingsDatabase& db);
    bool WriteCompletedColumnSort(SettingsDatabase& db);
    bool WriteFtpFileTypePointer(SettingsDatabase& db);
    bool WritePlayerPosition(SettingsDatabase& db); // PlayerTop, PlayerLeft, TitleBarHeight
    bool WriteWordProcessorPath(SettingsDatabase& db);

    // After a write that a rolled-back transaction took back: what the row
    // holds is no longer known, so the next write stores every field it
    // covers.
    void ForgetStored() { stored_.clear(); }

    static QStringList DialogFieldNames(DialogClose how);
    static QStringList ExitFieldNames();
    // Every field, in the order of the groups above.
    static QStringList FieldNames();
    static Bound BindingOf(const QString& field);

    QVariant Value(const QString& field) const;
    bool SetValue(const QString& field, const QVariant& value);

    // Value codes.
    // The leading number of a text: " 12abc" 12, "-3" -3, "" or "x" 0.
    static int NumberOf(const QString& text);
    // "Transpose F/R Foot Pedals" is ticked when the flag is "N"; any other
    // value acts as "Y" (box clear: the left pedal winds forward).
    bool TransposePedalsTicked() const { return SwapRewFwdPedalFlag == QLatin1String("N"); }
    void SetTransposePedalsTicked(bool ticked) {
        SwapRewFwdPedalFlag = ticked ? QStringLiteral("N") : QStringLiteral("Y");
    }
    // The new-work announcement is on for "A" and "P" alike.
    bool WorkWaitingAlertOn() const {
        return WorkWaitingAlertMode == QLatin1String("A") ||
               WorkWaitingAlertMode == QLatin1String("P");
    }
    // A typed announcement interval kept to digits, 1 to 60.
    static QString NormaliseAlertInterval(const QString& typed);
    // The conversion rate after "8", "11", "12", "16", "22", "44" (wrapping);
    // an empty or unknown rate steps to "8".
    static QString NextWavConvMode(const QString& mode);

  private:
    bool WriteFields(SettingsDatabase& db, const QStringList& named, Bound bound);

    QVector<QVariant> stored_; // the row as last read or stored, by field
};

} // namespace velmora
