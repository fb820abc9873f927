/*
 * Moves settings between the one database row and the live GeneralSettings members, driven by a
 * table that pairs each field name with its member and the window whose write stores its edits.
 * Load fills the members and keeps a snapshot of them in stored_. The public writes pass a list of
 * names and a window to WriteFields, which stores the named fields and adds those of the window
 * that differ from the snapshot. The start-up and activation checks repair members in memory, so
 * they belong after Load, which overwrites every field in the table.
 */
#include "settings/general_settings.h"

#include "platform/core/number_text.h"

#include "settings/settings_database.h"
#include "settings/settings_view.h"

#include <QRegularExpression>

#include <climits>

#include <variant>

namespace velmora {

namespace {

using Member =
    std::variant<QString GeneralSettings::*, bool GeneralSettings::*, int GeneralSettings::*>;

// One row of the field table. It lets load, compare and write run as loops over the table instead
// of code for each member.
struct FieldInfo {
    // Serves both as the lookup key and as the column name in the database, so renaming a member
    // also changes the column that is read and written.
    const char* name;
    // Holds one of three pointer-to-member types; a member of another type needs a new alternative
    // in Member and a matching branch in Put.
    Member member;
    // Bound::None means that edits are stored only by a write that names the field.
    GeneralSettings::Bound bound;
};

using Bound = GeneralSettings::Bound;
// Builds a row from a single identifier, so the text name and the member pointer cannot drift
// apart. A misspelt field fails to compile.
#define F(field, binding)                                                                          \
    FieldInfo {                                                                                    \
#field, &GeneralSettings::field, binding                                                   \
    }

// The position in this table is the field's index everywhere below, including in stored_. That
// snapshot lives only in memory, so rows may be reordered without touching saved data, though
// FieldNames reports them in this order. A member without a row here is neither loaded nor
// written.
const FieldInfo kFields[] = {
    // Dictation sources, intake and import folders
    F(InQueuePath, Bound::None),
    F(InQueuePathPool1, Bound::Dialog),
    F(InQueuePathPool2, Bound::Dialog),
    F(InQueuePathPool3, Bound::Dialog),
    F(InQueuePathName, Bound::Dialog),
    F(InQueuePathPool1Name, Bound::Dialog),
    F(InQueuePathPool2Name, Bound::Dialog),
    F(InQueuePathPool3Name, Bound::Dialog),
    F(DeleteCompletedFilesPool1, Bound::None),
    F(DeleteCompletedFilesPool2, Bound::None),
    F(DeleteCompletedFilesPool3, Bound::None),
    F(DeleteCompletedFilesPool4, Bound::None),
    F(WavQueuePath, Bound::None),
    F(Ds2QueuePath, Bound::None),
    F(Eu2QueuePath, Bound::None),
    F(Ew2QueuePath, Bound::None),
    F(DocumentPath, Bound::None),
    F(WavConvMode, Bound::None),
    F(AutoImportMode, Bound::Dialog),
    F(DeleteOriginalAfterImportFlag, Bound::Dialog),
    F(ImportWavSynchronizeFlag, Bound::MainWindow),
    F(RememberBrowsePath, Bound::MainWindow),
    F(RememberImportPath, Bound::MainWindow),
    // Player, prompts and foot pedal
    F(Volume, Bound::MainWindow),
    F(Speed, Bound::MainWindow),
    F(Balance, Bound::MainWindow),
    F(AutoBackspace, Bound::None),
    F(AutoBackSpaceHalfStep, Bound::None),
    F(AutoPreview, Bound::None),
    F(WindIncrement, Bound::None),
    F(AccelerateWindIncrementFlag, Bound::None),
    F(SkipBegEndFlag, Bound::None),
    F(PlayBeepTonesWhenWinding, Bound::Dialog),
    F(MinimizeMiniPlayerFlag, Bound::None),
    F(LargeVideoFlag, Bound::None),
    F(CopyReferenceToClipboardFlag, Bound::None),
    F(CopyCurrentTimeToClipboardFlag, Bound::None),
    F(AudioPromptsFlag, Bound::None),
    F(PromptVolume, Bound::None),
    F(FaciaImagePointer, Bound::MainWindow),
    F(USBorSerialFootPedal, Bound::None),
    F(SerialFootPedalComPort, Bound::None),
    F(SwapRewFwdPedalFlag, Bound::None),
    F(UseTreadwire, Bound::Dialog),
    // Work lists, filters and announcements
    F(FilterChoice, Bound::MainWindow),
    F(FilterIndex, Bound::None),
    F(SubjectHeading, Bound::None),
    F(DateFormatFlag, Bound::Dialog),
    F(AvailableColumnIndex, Bound::None),
    F(AvailableColumnSort, Bound::None),
    F(AvailableColumnSortSetByUserFlag, Bound::None),
    F(CompletedColumnIndex, Bound::None),
    F(CompletedColumnSort, Bound::None),
    F(CompletedColumnSortSetByUserFlag, Bound::None),
    F(VPNAccelerationMode, Bound::Dialog),
    F(AutoQueueDocumentFlag, Bound::None),
    F(WorkWaitingAlertMode, Bound::Dialog),
    F(NewDictationAlertInterval, Bound::Dialog),
    F(AutoRefreshMode, Bound::Dialog),
    F(WordProcessorPath, Bound::None),
    // List column widths (twips)
    F(SavedWidthQ, Bound::None),
    F(AuthorWidthQ, Bound::None),
    F(AuthorIDWidthQ, Bound::None),
    F(DeptXRefWidthQ, Bound::None),
    F(WorkXRefWidthQ, Bound::None),
    F(SubjectWidthQ, Bound::None),
    F(LengthWidthQ, Bound::None),
    F(DictDateWidthQ, Bound::None),
    F(DictTimeWidthQ, Bound::None),
    F(SystemWidthQ, Bound::None),
    F(PriorityWidthQ, Bound::None),
    F(ExcAsgWidthQ, Bound::None),
    F(AuthorWidthC, Bound::None),
    F(AuthorIDWidthC, Bound::None),
    F(DeptXRefWidthC, Bound::None),
    F(WorkXRefWidthC, Bound::None),
    F(SubjectWidthC, Bound::None),
    F(LengthWidthC, Bound::None),
    F(DictDateWidthC, Bound::None),
    F(DictTimeWidthC, Bound::None),
    F(SystemWidthC, Bound::None),
    F(TranWidthC, Bound::None),
    F(TranDateWidthC, Bound::None),
    F(TranTimeWidthC, Bound::None),
    F(PriorityWidthC, Bound::None),
    F(TranIDWidthC, Bound::None),
    F(ExcAsgWidthC, Bound::None),
    F(FileNameWidthI, Bound::None),
    F(LengthWidthI, Bound::None),
    F(LengthNameWidthI, Bound::None),
    // Window and modes
    F(PlayerTop, Bound::MainWindow),
    F(PlayerLeft, Bound::MainWindow),
    F(TitleBarHeight, Bound::MainWindow),
    F(TitleBarWidth, Bound::None),
    F(AlwaysOnTopFlag, Bound::None),
    F(AltKeyboardMode, Bound::None),
    F(ShowDownloadMenuAtStartupFlag, Bound::None),
    F(ShowDownloadAndDocumentMenuOnly, Bound::Dialog),
    F(ReviewOnlyMode, Bound::Dialog),
    F(OEMLogo, Bound::None),
    F(CustomDisplay, Bound::None),
    F(ShowCustomDisplay, Bound::None),
    F(AutoQueueRefreshInterval, Bound::None),
    // Transcriptionist and file access
    F(PlayerUser, Bound::Both),
    F(UseWindowsUserForTranName, Bound::Dialog),
    F(BypassFileInUseTest, Bound::None),
    // Status records
    F(TallywrightDataPath1, Bound::Dialog),
    F(TallywrightDataPath2, Bound::Dialog),
    F(TallywrightDataPath3, Bound::Dialog),
    F(TallywrightDataPath4, Bound::Dialog),
    F(TallywrightTransName, Bound::Dialog),
    F(TallywrightTimeOffset, Bound::Dialog),
    // E-mail alerts
    F(EmailTo, Bound::Dialog),
    F(EmailCc, Bound::Dialog),
    F(EmailCc1, Bound::Dialog),
    F(EmailToName, Bound::Dialog),
    F(EmailCcName, Bound::Dialog),
    F(EmailCc1Name, Bound::Dialog),
    F(EmailSubject, Bound::Dialog),
    F(EmailCompleted, Bound::Dialog),
    F(EmailSave, Bound::Dialog),
    F(EmailSkip, Bound::Dialog),
    F(EmailDownload, Bound::Dialog),
    F(EmailImport, Bound::Dialog),
    F(EmailStream, Bound::Dialog),
    F(EmailCompletedPriOnly, Bound::Dialog),
    F(EmailSavePriOnly, Bound::Dialog),
    F(EmailSkipPriOnly, Bound::Dialog),
    F(EmailDownloadPriOnly, Bound::Dialog),
    F(EmailImportPriOnly, Bound::Dialog),
    F(EmailStreamPriOnly, Bound::Dialog),
    // FTP and transfer
    F(FtpServerSelection, Bound::MainWindow),
    F(FtpIncludeMegabytesInList, Bound::MainWindow),
    F(FtpFileTypePointer, Bound::None),
    F(SendCopyPointer, Bound::None),
};
#undef F

// Also the size by which WriteFields tells a complete snapshot from a forgotten one.
constexpr int kFieldCount = static_cast<int>(sizeof kFields / sizeof kFields[0]);
// Stops the build when a row is added or dropped, so that the number has to be changed on purpose.
static_assert(kFieldCount == 135);

// The match is exact, including case. An unknown name gives -1, which the lookups by name turn
// into a harmless default or a false result.
int IndexOf(const QString& name) {
    for (int i = 0; i < kFieldCount; ++i)
        if (name == QLatin1String(kFields[i].name)) return i;
    return -1;
}

// The QVariant takes the member's own type (QString, bool or int), so two values of the same field
// always compare like with like.
QVariant Get(const GeneralSettings& s, const FieldInfo& f) {
    return std::visit([&](auto member) { return QVariant(s.*member); }, f.member);
}

// Converts to the member's type by QVariant's rules, so a null value becomes an empty string,
// false or 0. A "Y"/"N" column must stay a QString member, because toBool counts any text other
// than empty, "0" or "false" as true, "N" included.
void Put(GeneralSettings& s, const FieldInfo& f, const QVariant& v) {
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(s.*member)>;
            // The choice has to be made at compile time: the visitor is built once for each member
            // type, and assigning a QString to a bool or int member would not compile.
            if constexpr (std::is_same_v<T, QString>)
                s.*member = v.isNull() ? QString() : v.toString();
            else if constexpr (std::is_same_v<T, bool>)
                s.*member = v.toBool();
            else
                s.*member = v.toInt();
        },
        f.member);
}

// Treats Bound as bit flags. Both is 3, so it matches Dialog (3 & 1 = 1) and MainWindow (3 & 2 =
// 2), while None matches nothing on either side.
bool Covers(Bound bound, Bound window) {
    return (static_cast<int>(bound) & static_cast<int>(window)) != 0;
}

// Fields that hold a number as text, range-checked at start-up.
bool OutOfRange(const QString& text, int low, int high) {
    // Empty or non-numeric text counts as 0, which lies inside each range checked below, so an
    // unset Speed, Volume or Balance is left as it is.
    const int n = GeneralSettings::NumberOf(text);
    return n < low || n > high;
}

} // namespace

QStringList GeneralSettings::FieldNames() {
    QStringList names;
    for (const FieldInfo& f : kFields)
        names << QLatin1String(f.name);
    return names;
}

// An unknown name gives the same answer as a field that belongs to no window.
GeneralSettings::Bound GeneralSettings::BindingOf(const QString& field) {
    const int i = IndexOf(field);
    return i < 0 ? Bound::None : kFields[i].bound;
}

// An unknown name gives an invalid QVariant, which isValid tells apart from a field that is merely
// empty.
QVariant GeneralSettings::Value(const QString& field) const {
    const int i = IndexOf(field);
    return i < 0 ? QVariant() : Get(*this, kFields[i]);
}

// Changes the member only. The row follows with the next write that names the field or covers its
// window.
bool GeneralSettings::SetValue(const QString& field, const QVariant& value) {
    const int i = IndexOf(field);
    if (i < 0) return false;
    Put(*this, kFields[i], value);
    return true;
}

// Both ways to fail come before the first Put, which is what keeps the members and the snapshot
// intact on a false result.
bool GeneralSettings::Load(SettingsDatabase& db) {
    SettingsView view(db, SettingsTable::GeneralSettings);
    if (!view.Open() || !view.HasRow()) return false;
    QVector<QVariant> stored;
    stored.reserve(kFieldCount);
    for (const FieldInfo& f : kFields) {
        const QString name = QLatin1String(f.name);
        // A field missing from an older database reads as empty.
        Put(*this, f, view.HasField(name) ? view.Field(name) : QVariant());
        // Reads the member back rather than keeping the raw column value, so the snapshot has the
        // converted type. A column holding the text "5" for an int field is remembered as the int
        // 5 and does not look changed later.
        stored << Get(*this, f);
    }
    stored_ = stored;
    return true;
}

// Gathers the fields to store, writes them in one edit, then updates the snapshot. Named fields
// are written even when unchanged; bound fields only when they differ. The names must all be in
// kFields, because their indexes are used without a check.
bool GeneralSettings::WriteFields(SettingsDatabase& db, const QStringList& named, Bound bound) {
    QVector<int> indexes;
    for (const QString& name : named)
        indexes << IndexOf(name);
    for (int i = 0; i < kFieldCount; ++i) {
        // Skipping indexes already listed keeps a field that is both named and bound, such as
        // Volume in the exit save, from being written twice.
        if (indexes.contains(i) || !Covers(kFields[i].bound, bound)) continue;
        // The size test comes first because stored_ is empty before a load and after ForgetStored.
        // Every field of the window then counts as changed, and stored_[i] is not touched.
        if (stored_.size() == kFieldCount && Get(*this, kFields[i]) == stored_[i]) continue;
        indexes << i;
    }
    SettingsView view(db, SettingsTable::GeneralSettings);
    if (!view.Open() || !view.HasRow()) return false;
    view.Edit();
    for (const int i : indexes)
        view.SetField(QLatin1String(kFields[i].name), Get(*this, kFields[i]));
    // Leaves before the snapshot is updated, so after a failed update the edits still count as
    // changed and the next write that covers them tries again.
    if (!view.Update()) return false;
    if (stored_.size() != kFieldCount) {
        stored_.clear();
        for (const FieldInfo& f : kFields)
            stored_ << Get(*this, f);
    }
    // With a complete snapshot, only the fields just written are refreshed, and edits waiting for
    // another window's write still show as changed. PlayerUser is bound to both windows: whichever
    // writes first stores the edit, and the other then finds nothing to do.
    for (const int i : indexes)
        stored_[i] = Get(*this, kFields[i]);
    return true;
}

// The 31 fields listed first are all Bound::None, so a change to one is not noticed by comparison;
// being named here is what gets it into the dialog's write.
QStringList GeneralSettings::DialogFieldNames(DialogClose how) {
    QStringList names = {QStringLiteral("AutoBackspace"),
                         QStringLiteral("AutoPreview"),
                         QStringLiteral("WindIncrement"),
                         QStringLiteral("AccelerateWindIncrementFlag"),
                         QStringLiteral("SubjectHeading"),
                         QStringLiteral("AudioPromptsFlag"),
                         QStringLiteral("MinimizeMiniPlayerFlag"),
                         QStringLiteral("WordProcessorPath"),
                         QStringLiteral("AlwaysOnTopFlag"),
                         QStringLiteral("SkipBegEndFlag"),
                         QStringLiteral("SwapRewFwdPedalFlag"),
                         QStringLiteral("WavConvMode"),
                         QStringLiteral("AutoQueueDocumentFlag"),
                         QStringLiteral("DeleteCompletedFilesPool1"),
                         QStringLiteral("DeleteCompletedFilesPool2"),
                         QStringLiteral("DeleteCompletedFilesPool3"),
                         QStringLiteral("DeleteCompletedFilesPool4"),
                         QStringLiteral("SerialFootPedalComPort"),
                         QStringLiteral("Ew2QueuePath"),
                         QStringLiteral("Ds2QueuePath"),
                         QStringLiteral("WavQueuePath"),
                         QStringLiteral("Eu2QueuePath"),
                         QStringLiteral("InQueuePath"),
                         QStringLiteral("PromptVolume"),
                         QStringLiteral("USBorSerialFootPedal"),
                         QStringLiteral("AltKeyboardMode"),
                         QStringLiteral("BypassFileInUseTest"),
                         QStringLiteral("AutoBackSpaceHalfStep"),
                         QStringLiteral("CopyReferenceToClipboardFlag"),
                         QStringLiteral("CopyCurrentTimeToClipboardFlag"),
                         QStringLiteral("ShowDownloadMenuAtStartupFlag")};
    // UseTreadwire is dialog-bound, so an edit to it is stored at Unload too. DocumentPath is
    // unbound and is stored only when named here.
    if (how == DialogClose::CloseMenu)
        names << QStringLiteral("UseTreadwire") << QStringLiteral("DocumentPath");
    return names;
}

// The width fields are bound to no window, so the exit save stores a width only if it is listed.
// Volume, Speed and Balance are bound to the main window; naming them writes them even when
// unchanged.
QStringList GeneralSettings::ExitFieldNames() {
    return {QStringLiteral("SavedWidthQ"),    QStringLiteral("AuthorWidthQ"),
            QStringLiteral("AuthorIDWidthQ"), QStringLiteral("DeptXRefWidthQ"),
            QStringLiteral("WorkXRefWidthQ"), QStringLiteral("SubjectWidthQ"),
            QStringLiteral("LengthWidthQ"),   QStringLiteral("DictDateWidthQ"),
            QStringLiteral("DictTimeWidthQ"), QStringLiteral("SystemWidthQ"),
            QStringLiteral("AuthorWidthC"),   QStringLiteral("AuthorIDWidthC"),
            QStringLiteral("DeptXRefWidthC"), QStringLiteral("WorkXRefWidthC"),
            QStringLiteral("SubjectWidthC"),  QStringLiteral("LengthWidthC"),
            QStringLiteral("DictDateWidthC"), QStringLiteral("DictTimeWidthC"),
            QStringLiteral("SystemWidthC"),   QStringLiteral("TranWidthC"),
            QStringLiteral("TranDateWidthC"), QStringLiteral("TranTimeWidthC"),
            QStringLiteral("FileNameWidthI"), QStringLiteral("LengthWidthI"),
            QStringLiteral("Volume"),         QStringLiteral("Speed"),
            QStringLiteral("Balance"),        QStringLiteral("LargeVideoFlag"),
            QStringLiteral("FilterIndex"),    QStringLiteral("SendCopyPointer")};
}

bool GeneralSettings::WriteDialogSettings(SettingsDatabase& db, DialogClose how) {
    return WriteFields(db, DialogFieldNames(how), Bound::Dialog);
}

bool GeneralSettings::WriteExitSettings(SettingsDatabase& db) {
    return WriteFields(db, ExitFieldNames(), Bound::MainWindow);
}

// Bound::None covers no window, so exactly these three fields are written and pending edits in
// either window stay pending.
bool GeneralSettings::WriteAvailableColumnSort(SettingsDatabase& db) {
    return WriteFields(db,
                       {QStringLiteral("AvailableColumnIndex"),
                        QStringLiteral("AvailableColumnSort"),
                        QStringLiteral("AvailableColumnSortSetByUserFlag")},
                       Bound::None);
}

bool GeneralSettings::WriteCompletedColumnSort(SettingsDatabase& db) {
    return WriteFields(db,
                       {QStringLiteral("CompletedColumnIndex"),
                        QStringLiteral("CompletedColumnSort"),
                        QStringLiteral("CompletedColumnSortSetByUserFlag")},
                       Bound::None);
}

bool GeneralSettings::WriteFtpFileTypePointer(SettingsDatabase& db) {
    return WriteFields(db, {QStringLiteral("FtpFileTypePointer")}, Bound::None);
}

// These fields are bound to the main window as well, but Bound::None keeps its other edits out of
// this write. Once stored here, they are written again at exit only if they have changed since.
bool GeneralSettings::WritePlayerPosition(SettingsDatabase& db) {
    return WriteFields(db,
                       {QStringLiteral("PlayerTop"), QStringLiteral("PlayerLeft"),
                        QStringLiteral("TitleBarHeight")},
                       Bound::None);
}

bool GeneralSettings::WriteWordProcessorPath(SettingsDatabase& db) {
    // Written through the main window's view, so its own bound edits go too.
    return WriteFields(db, {QStringLiteral("WordProcessorPath")}, Bound::MainWindow);
}

// Speed, Volume and Balance are bound to the main window, so the exit save stores their repairs.
// AutoPreview and WindIncrement are unbound and wait for the dialog's write, which names them.
bool GeneralSettings::ApplyStartupChecks(SettingsDatabase& db) {
    if (AutoPreview.isEmpty()) AutoPreview = QStringLiteral("5");
    if (WindIncrement.isEmpty()) WindIncrement = QStringLiteral("3");
    if (OutOfRange(Speed, -20, 20)) Speed = QStringLiteral("0");
    // A value outside the range is replaced, not moved to the nearest limit: "12" and "-1" both
    // become "10".
    if (OutOfRange(Volume, 0, 10)) Volume = QStringLiteral("10");
    if (OutOfRange(Balance, -10000, 10000)) Balance = QStringLiteral("0");
    // Compares the whole text, so a full path that ends in WRITE.EXE is left alone.
    if (WordProcessorPath.toUpper() == QLatin1String("WRITE.EXE")) {
        WordProcessorPath = QStringLiteral("Notepad.exe");
        // This write covers the main window's edits, so Speed, Volume or Balance values repaired
        // above go into the row with it. That is why this check comes last.
        return WriteWordProcessorPath(db);
    }
    return true;
}

// Works in memory only; AutoBackspace reaches the row through the dialog's write. "9" is kept,
// while "10" becomes "2".
void GeneralSettings::ApplyActivationChecks() {
    if (AutoBackspace.isEmpty())
        AutoBackspace = QStringLiteral("0");
    else if (NumberOf(AutoBackspace) > 9)
        AutoBackspace = QStringLiteral("2");
}

int GeneralSettings::NumberOf(const QString& text) {
    return LeadingWholeNumber(text);
}

QString GeneralSettings::NormaliseAlertInterval(const QString& typed) {
    QString digits;
    // isDigit also accepts digits of other scripts, so the second test limits the result to ASCII
    // 0 to 9. Signs and letters are dropped and the remaining digits join up: "-5" gives "5", and
    // "1h30" gives "130", which is then cut to "60".
    for (const QChar c : typed)
        if (c.isDigit() && c.unicode() < 128) digits += c;
    if (digits.isEmpty() || NumberOf(digits) == 0) return QStringLiteral("1");
    if (NumberOf(digits) > 60) return QStringLiteral("60");
    // The digits are returned as typed, so leading zeros survive: "007" stays "007".
    return digits;
}

QString GeneralSettings::NextWavConvMode(const QString& mode) {
    static const QStringList cycle = {QStringLiteral("8"),  QStringLiteral("11"),
                                      QStringLiteral("12"), QStringLiteral("16"),
                                      QStringLiteral("22"), QStringLiteral("44")};
    // An empty or unknown rate leaves the converters without one, and its
    // box is locked: this step is the only way out of it.
    const int i = cycle.indexOf(mode);
    // The remainder wraps the last rate to the first: "44" is at index 5, and (5 + 1) % 6 is 0,
    // which gives "8". From "11" at index 1 the step leads to "12".
    return i < 0 ? cycle.first() : cycle[(i + 1) % cycle.size()];
}

} // namespace velmora
