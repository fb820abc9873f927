-- Velmora settings database: the six tables and their row rules.
-- Stored forms: "text" and "digits" fields are TEXT, yes/no fields are INTEGER
-- 0/1, "number" fields are INTEGER. Text look-ups compare without letter case.

-- The one settings row.
CREATE TABLE GeneralSettings (
  -- Dictation sources, intake and import folders
  InQueuePath TEXT,
  InQueuePathPool1 TEXT,
  InQueuePathPool2 TEXT,
  InQueuePathPool3 TEXT,
  InQueuePathName TEXT,
  InQueuePathPool1Name TEXT,
  InQueuePathPool2Name TEXT,
  InQueuePathPool3Name TEXT,
  DeleteCompletedFilesPool1 TEXT,
  DeleteCompletedFilesPool2 TEXT,
  DeleteCompletedFilesPool3 TEXT,
  DeleteCompletedFilesPool4 TEXT,
  WavQueuePath TEXT,
  Ds2QueuePath TEXT,
  Eu2QueuePath TEXT,
  Ew2QueuePath TEXT,
  DocumentPath TEXT,
  WavConvMode TEXT,
  AutoImportMode TEXT,
  DeleteOriginalAfterImportFlag INTEGER,
  ImportWavSynchronizeFlag TEXT,
  RememberBrowsePath TEXT,
  RememberImportPath TEXT,
  -- Player, prompts and foot pedal
  Volume TEXT,
  Speed TEXT,
  Balance TEXT,
  AutoBackspace TEXT,
  AutoBackSpaceHalfStep INTEGER,
  AutoPreview TEXT,
  WindIncrement TEXT,
  AccelerateWindIncrementFlag TEXT,
  SkipBegEndFlag TEXT,
  PlayBeepTonesWhenWinding INTEGER,
  MinimizeMiniPlayerFlag TEXT,
  LargeVideoFlag INTEGER,
  CopyReferenceToClipboardFlag INTEGER,
  CopyCurrentTimeToClipboardFlag INTEGER,
  AudioPromptsFlag TEXT,
  PromptVolume TEXT,
  FaciaImagePointer TEXT,
  USBorSerialFootPedal TEXT,
  SerialFootPedalComPort TEXT,
  SwapRewFwdPedalFlag TEXT,
  UseTreadwire INTEGER,
  -- Work lists, filters and announcements
  FilterChoice TEXT,
  FilterIndex INTEGER,
  SubjectHeading TEXT,
  DateFormatFlag INTEGER,
  AvailableColumnIndex INTEGER,
  AvailableColumnSort INTEGER,
  AvailableColumnSortSetByUserFlag INTEGER,
  CompletedColumnIndex INTEGER,
  CompletedColumnSort INTEGER,
  CompletedColumnSortSetByUserFlag INTEGER,
  VPNAccelerationMode INTEGER,
  AutoQueueDocumentFlag TEXT,
  WorkWaitingAlertMode TEXT,
  NewDictationAlertInterval TEXT,
  AutoRefreshMode INTEGER,
  WordProcessorPath TEXT,
  -- List column widths (twips)
  SavedWidthQ TEXT,
  AuthorWidthQ TEXT,
  AuthorIDWidthQ TEXT,
  DeptXRefWidthQ TEXT,
  WorkXRefWidthQ TEXT,
  SubjectWidthQ TEXT,
  LengthWidthQ TEXT,
  DictDateWidthQ TEXT,
  DictTimeWidthQ TEXT,
  SystemWidthQ TEXT,
  PriorityWidthQ TEXT,
  ExcAsgWidthQ TEXT,
  AuthorWidthC TEXT,
  AuthorIDWidthC TEXT,
  DeptXRefWidthC TEXT,
  WorkXRefWidthC TEXT,
  SubjectWidthC TEXT,
  LengthWidthC TEXT,
  DictDateWidthC TEXT,
  DictTimeWidthC TEXT,
  SystemWidthC TEXT,
  TranWidthC TEXT,
  TranDateWidthC TEXT,
  TranTimeWidthC TEXT,
  PriorityWidthC TEXT,
  TranIDWidthC TEXT,
  ExcAsgWidthC TEXT,
  FileNameWidthI TEXT,
  LengthWidthI TEXT,
  LengthNameWidthI TEXT,
  -- Window and modes
  PlayerTop TEXT,
  PlayerLeft TEXT,
  TitleBarHeight TEXT,
  TitleBarWidth TEXT,
  AlwaysOnTopFlag TEXT,
  AltKeyboardMode INTEGER,
  ShowDownloadMenuAtStartupFlag INTEGER,
  ShowDownloadAndDocumentMenuOnly INTEGER,
  ReviewOnlyMode INTEGER,
  OEMLogo TEXT,
  CustomDisplay TEXT,
  ShowCustomDisplay TEXT,
  AutoQueueRefreshInterval TEXT,
  -- Transcriptionist and file access
  PlayerUser TEXT,
  UseWindowsUserForTranName INTEGER,
  BypassFileInUseTest INTEGER,
  -- Status records
  TallywrightDataPath1 TEXT,
  TallywrightDataPath2 TEXT,
  TallywrightDataPath3 TEXT,
  TallywrightDataPath4 TEXT,
  TallywrightTransName TEXT,
  TallywrightTimeOffset TEXT,
  -- E-mail alerts
  EmailTo TEXT,
  EmailCc TEXT,
  EmailCc1 TEXT,
  EmailToName TEXT,
  EmailCcName TEXT,
  EmailCc1Name TEXT,
  EmailSubject TEXT,
  EmailCompleted INTEGER,
  EmailSave INTEGER,
  EmailSkip INTEGER,
  EmailDownload INTEGER,
  EmailImport INTEGER,
  EmailStream INTEGER,
  EmailCompletedPriOnly INTEGER,
  EmailSavePriOnly INTEGER,
  EmailSkipPriOnly INTEGER,
  EmailDownloadPriOnly INTEGER,
  EmailImportPriOnly INTEGER,
  EmailStreamPriOnly INTEGER,
  -- FTP and transfer
  FtpServerSelection TEXT,
  FtpIncludeMegabytesInList INTEGER,
  FtpFileTypePointer INTEGER,
  SendCopyPointer INTEGER
);

-- Named work filters, listed by ForcedSort ("1001" upwards; "9999" only
-- while two filters swap places). Names are unique without letter case.
CREATE TABLE FilterDefinitions (
  ForcedSort TEXT NOT NULL UNIQUE,
  FilterName TEXT NOT NULL UNIQUE COLLATE NOCASE,
  Priority INTEGER NOT NULL DEFAULT 0,
  SavedOnly INTEGER NOT NULL DEFAULT 0,
  ExcAsgAny INTEGER NOT NULL DEFAULT 0,
  Author TEXT,
  AuthorID TEXT,
  Work TEXT,
  Department TEXT,
  Subject TEXT,
  Saved TEXT,
  Secretary TEXT,
  FilterPoolPathChoice TEXT,
  RecordedFrom TEXT,
  RecordedTo TEXT,
  SystemID TEXT,
  FilterPoolEqChoice TEXT,
  Length TEXT
);

-- The table never becomes empty: the last filter cannot be deleted.
CREATE TRIGGER FilterDefinitionsKeepOne BEFORE DELETE ON FilterDefinitions
WHEN (SELECT count(*) FROM FilterDefinitions) <= 1
BEGIN
  SELECT RAISE(ABORT, 'the last filter cannot be deleted');
END;

-- Work type and department names, one row per number "0" to "99".
CREATE TABLE WorkXRef (
  NumericSorter TEXT NOT NULL UNIQUE,
  WorkXRef TEXT,
  DeptXRef TEXT,
  WorkXRefGeneralDefault TEXT,
  DeptXRefGeneralDefault TEXT,
  WorkXRefLegalDefault TEXT,
  DeptXRefLegalDefault TEXT,
  WorkXRefMedicalDefault TEXT,
  DeptXRefMedicalDefault TEXT
);

-- The 25 FTP folder profiles, listed by ForcedSort ("10" to "34"; "99" marks a
-- profile without a position, "40" to "64" appear only during the default
-- re-sort). FtpServerPassword holds the protected form "enc1:...".
CREATE TABLE FtpSettings (
  NumericSort INTEGER NOT NULL UNIQUE,
  NumericSortImage TEXT NOT NULL UNIQUE,
  ForcedSort TEXT NOT NULL UNIQUE,
  FtpServerName TEXT,
  FtpServerID TEXT,
  FtpServerUserID TEXT,
  FtpServerPassword TEXT,
  FtpServerDir TEXT,
  FtpDeleteFileCheck INTEGER NOT NULL DEFAULT 0,
  FtpAutoListDownloadCheck INTEGER NOT NULL DEFAULT 0,
  FtpPassiveModeCheck INTEGER NOT NULL DEFAULT 0,
  FtpListFileDefinition TEXT,
  FtpParseGenericPointer TEXT
);

-- Import author profiles; profile k goes with import sub-folder k - 1.
CREATE TABLE ImportAuthors (
  NumericSorter INTEGER NOT NULL UNIQUE,
  SystemID TEXT,
  AuthorID TEXT,
  AuthorLastName TEXT,
  Department TEXT,
  Worktype TEXT,
  Secretary TEXT,
  Priority TEXT,
  Subject TEXT
);

-- The revision line of the version text.
CREATE TABLE RevisionInfo (
  Revision TEXT
);
