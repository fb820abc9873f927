// The settings record: loading, start-up corrections, value codes and the
// exact fields each named write stores.

#include "settings/general_settings.h"
#include "settings_fixture.h"

#include <QSet>

using namespace velmora;
using namespace velmora::test;

namespace {

using FieldSet = QSet<QString>;

// Going through a set makes the later comparisons ignore order, and a repeated name collapses into
// one entry.
FieldSet Set(const QStringList& list) {
    return FieldSet(list.begin(), list.end());
}

// The fields each window's controls are bound to, as the settings row's
// "written" column gives them.
const FieldSet kDialogBound = {"InQueuePathPool1",
                               "InQueuePathPool2",
                               "InQueuePathPool3",
                               "InQueuePathName",
                               "InQueuePathPool1Name",
                               "InQueuePathPool2Name",
                               "InQueuePathPool3Name",
                               "AutoImportMode",
                               "DeleteOriginalAfterImportFlag",
                               "PlayBeepTonesWhenWinding",
                               "UseTreadwire",
                               "DateFormatFlag",
                               "VPNAccelerationMode",
                               "WorkWaitingAlertMode",
                               "NewDictationAlertInterval",
                               "AutoRefreshMode",
                               "ShowDownloadAndDocumentMenuOnly",
                               "ReviewOnlyMode",
                               "PlayerUser",
                               "UseWindowsUserForTranName",
                               "TallywrightDataPath1",
                               "TallywrightDataPath2",
                               "TallywrightDataPath3",
                               "TallywrightDataPath4",
                               "TallywrightTransName",
                               "TallywrightTimeOffset",
                               "EmailTo",
                               "EmailCc",
                               "EmailCc1",
                               "EmailToName",
                               "EmailCcName",
                               "EmailCc1Name",
                               "EmailSubject",
                               "EmailCompleted",
                               "EmailSave",
                               "EmailSkip",
                               "EmailDownload",
                               "EmailImport",
                               "EmailStream",
                               "EmailCompletedPriOnly",
                               "EmailSavePriOnly",
                               "EmailSkipPriOnly",
                               "EmailDownloadPriOnly",
                               "EmailImportPriOnly",
                               "EmailStreamPriOnly"};
// PlayerUser stands in this set and in the dialog's, so its edit can be stored by either window's
// write. Its binding value must therefore carry both bits.
const FieldSet kMainWindowBound = {"Volume",
                                   "Speed",
                                   "Balance",
                                   "ImportWavSynchronizeFlag",
                                   "RememberBrowsePath",
                                   "RememberImportPath",
                                   "FaciaImagePointer",
                                   "FilterChoice",
                                   "PlayerTop",
                                   "PlayerLeft",
                                   "TitleBarHeight",
                                   "PlayerUser",
                                   "FtpServerSelection",
                                   "FtpIncludeMegabytesInList"};

// Each test starts with a record freshly loaded from the fixture's database. The tests then edit
// the record in memory and look at the database row to see what a write really stored.
class GeneralSettingsTest : public SettingsFixture {
  protected:
    // The base SetUp has to come first, because Load reads through db_. The fatal assertion keeps
    // a test body from running on a record that failed to load.
    void SetUp() override {
        SettingsFixture::SetUp();
        ASSERT_TRUE(settings_.Load(*db_));
    }
    // Gives every field of the record a value different from the stored one.
    void ChangeEveryField() {
        // The new value is derived from the one in memory, so it differs from the stored value
        // only if settings_ has just been loaded. Flags are flipped, integers grow by 7 and texts
        // get a 7 appended: an empty text becomes "7" and "10" becomes "107", so even empty fields
        // change.
        for (const QString& f : GeneralSettings::FieldNames()) {
            const QVariant v = settings_.Value(f);
            if (v.typeId() == QMetaType::Bool)
                settings_.SetValue(f, !v.toBool());
            else if (v.typeId() == QMetaType::Int)
                settings_.SetValue(f, v.toInt() + 7);
            else
                settings_.SetValue(f, v.toString() + "7");
        }
    }
    // The fields whose stored value differs from the shipped row.
    FieldSet StoredChanges() {
        // A second record is loaded from the database, so the comparison sees what was stored and
        // not the edits still held in settings_. The checks here are EXPECT because the ASSERT
        // macros cannot be used in a function that returns a value.
        GeneralSettings now;
        EXPECT_TRUE(now.Load(*db_));
        GeneralSettings shipped;
        SettingsDatabase original(secrets_);
        EXPECT_TRUE(original.Open(ShippedDatabaseFile()));
        EXPECT_TRUE(shipped.Load(original));
        FieldSet changed;
        for (const QString& f : GeneralSettings::FieldNames())
            if (now.Value(f) != shipped.Value(f)) changed << f;
        return changed;
    }
    // The field name is spliced into the statement because SQL parameters can stand for values but
    // not for column names. There is no WHERE clause, so this relies on the table holding a single
    // row.
    QString Stored(const QString& field) {
        return Scalar(QString("SELECT %1 FROM GeneralSettings").arg(field)).toString();
    }

    GeneralSettings settings_;
};

TEST_F(GeneralSettingsTest, NamedWritesHaveTheirFieldCounts) {
    // These counts cover the named fields alone, which are written whether edited or not. The
    // Close menu list is two longer than the unload list.
    EXPECT_EQ(GeneralSettings::DialogFieldNames(GeneralSettings::DialogClose::Unload).size(), 31);
    EXPECT_EQ(GeneralSettings::DialogFieldNames(GeneralSettings::DialogClose::CloseMenu).size(),
              33);
    const QStringList exit = GeneralSettings::ExitFieldNames();
    EXPECT_EQ(exit.size(), 30);
    // 24 of the 30 exit names contain "Width", which leaves six others. A field added to the exit
    // write has to be counted here too.
    EXPECT_EQ(std::count_if(exit.begin(), exit.end(),
                            [](const QString& f) { return f.contains("Width"); }),
              24);
    // The set drops duplicates, so 135 is the number of distinct names.
    const FieldSet all = Set(GeneralSettings::FieldNames());
    EXPECT_EQ(all.size(), 135);
    // A misspelt name in either list would match no field of the record, so each one is looked up
    // in the full set.
    for (const QString& f :
         GeneralSettings::DialogFieldNames(GeneralSettings::DialogClose::CloseMenu) + exit)
        EXPECT_TRUE(all.contains(f)) << qPrintable(f);
}

// Every field is changed in memory, then a single write runs. Whatever differs from the shipped
// row afterwards is exactly what that write stores, so a forgotten field and one written by
// mistake both fail the case.
TEST_F(GeneralSettingsTest, EachWriteStoresExactlyItsFields) {
    using DC = GeneralSettings::DialogClose;
    struct Case {
        const char* what;
        std::function<bool(GeneralSettings&, SettingsDatabase&)> write;
        // The union of the fields the write names and, where it also stores a window's edits, the
        // fields bound to that window. Names in both count once.
        FieldSet expected;
    };
    // The player position fields are all bound to the main window, yet that write is expected to
    // store these three and none of the window's other pending edits. The word processor write
    // does take all of the main window's edits along.
    const Case cases[] = {
        {"dialog unloaded", [](auto& s, auto& db) { return s.WriteDialogSettings(db, DC::Unload); },
         Set(GeneralSettings::DialogFieldNames(DC::Unload)) + kDialogBound},
        {"dialog Close menu",
         [](auto& s, auto& db) { return s.WriteDialogSettings(db, DC::CloseMenu); },
         Set(GeneralSettings::DialogFieldNames(DC::CloseMenu)) + kDialogBound},
        {"exit", [](auto& s, auto& db) { return s.WriteExitSettings(db); },
         Set(GeneralSettings::ExitFieldNames()) + kMainWindowBound},
        {"Available sort",
         [](auto& s, auto& db) { return s.WriteAvailableColumnSort(db); },
         {"AvailableColumnIndex", "AvailableColumnSort", "AvailableColumnSortSetByUserFlag"}},
        {"Completed sort",
         [](auto& s, auto& db) { return s.WriteCompletedColumnSort(db); },
         {"CompletedColumnIndex", "CompletedColumnSort", "CompletedColumnSortSetByUserFlag"}},
        {"file-type pointer",
         [](auto& s, auto& db) { return s.WriteFtpFileTypePointer(db); },
         {"FtpFileTypePointer"}},
        {"player position",
         [](auto& s, auto& db) { return s.WritePlayerPosition(db); },
         {"PlayerTop", "PlayerLeft", "TitleBarHeight"}},
        {"word processor", [](auto& s, auto& db) { return s.WriteWordProcessorPath(db); },
         FieldSet{"WordProcessorPath"} + kMainWindowBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its changes in the row, and StoredChanges would count them again.
        // The row is therefore replaced by the shipped one; deleting first keeps the table at one
        // row.
        Exec("DELETE FROM GeneralSettings");
        Exec("ATTACH DATABASE ? AS shipped", {ShippedDatabaseFile()});
        // SELECT * matches columns by position, so both tables need the same columns in the same
        // order.
        Exec("INSERT INTO GeneralSettings SELECT * FROM shipped.GeneralSettings");
        // Without this the next round could not attach a database under the same name.
        Exec("DETACH DATABASE shipped");
        GeneralSettings s;
        ASSERT_TRUE(s.Load(*db_));
        // ChangeEveryField works on the member, so the freshly loaded record replaces the one
        // edited in the previous case.
        settings_ = s;
        ChangeEveryField();
        ASSERT_TRUE(c.write(settings_, *db_));
        EXPECT_EQ(StoredChanges(), c.expected);
    }
}

TEST_F(GeneralSettingsTest, BoundFieldsAreStoredOnlyWhenEdited) {
    // Another view changed fields meanwhile: a named field is written over
    // with the live value, an unedited bound field is left alone.
    Exec("UPDATE GeneralSettings SET AutoPreview = '9', EmailTo = 'other@example.org'");
    // The record was loaded in SetUp, before the update above, and still holds "5" for
    // AutoPreview. The write puts that back over the "9", while the unedited EmailTo keeps the
    // other view's address.
    ASSERT_TRUE(settings_.WriteDialogSettings(*db_, GeneralSettings::DialogClose::Unload));
    EXPECT_EQ(Stored("AutoPreview"), "5");
    EXPECT_EQ(Stored("EmailTo"), "other@example.org");

    // A dialog edit waits for the dialog's write, not the exit's.
    settings_.EmailTo = "me@example.org";
    settings_.RememberBrowsePath = "/media";
    // The two edits belong to different windows. The exit stores the browse path and must leave
    // the address pending, so that the dialog's write below can still store it.
    ASSERT_TRUE(settings_.WriteExitSettings(*db_));
    EXPECT_EQ(Stored("EmailTo"), "other@example.org");
    EXPECT_EQ(Stored("RememberBrowsePath"), "/media");
    ASSERT_TRUE(settings_.WriteDialogSettings(*db_, GeneralSettings::DialogClose::Unload));
    EXPECT_EQ(Stored("EmailTo"), "me@example.org");

    // DocumentPath goes only with the Close menu.
    settings_.DocumentPath = "c:\\Docs";
    ASSERT_TRUE(settings_.WriteDialogSettings(*db_, GeneralSettings::DialogClose::Unload));
    EXPECT_NE(Stored("DocumentPath"), "c:\\Docs");
    ASSERT_TRUE(settings_.WriteDialogSettings(*db_, GeneralSettings::DialogClose::CloseMenu));
    EXPECT_EQ(Stored("DocumentPath"), "c:\\Docs");
}

TEST_F(GeneralSettingsTest, FailedWriteIsReportedAndKeepsTheEdits) {
    // RAISE(ABORT) makes any UPDATE of the table fail and undoes what that statement changed, so
    // the write fails inside the database itself.
    Exec("CREATE TRIGGER Refuse BEFORE UPDATE ON GeneralSettings BEGIN SELECT RAISE(ABORT, 'no'); "
         "END");
    const QStringList before = Dump("GeneralSettings");
    settings_.Volume = "3";
    settings_.FilterChoice = "Mine";
    // The edits must stay pending after a failed write. If they were marked as stored before the
    // outcome is known, the second exit write would skip FilterChoice.
    EXPECT_FALSE(settings_.WriteExitSettings(*db_));
    EXPECT_EQ(Dump("GeneralSettings"), before);
    EXPECT_EQ(settings_.Volume, "3");
    Exec("DROP TRIGGER Refuse");
    ASSERT_TRUE(settings_.WriteExitSettings(*db_));
    EXPECT_EQ(Stored("Volume"), "3");
    EXPECT_EQ(Stored("FilterChoice"), "Mine"); // the bound edit was not lost
}

// Volume is kept within 0 to 10 and falls back to 10 on either side, so "-1" gives 10, not 0.
// Speed is kept within -20 to 20 and falls back to 0, as does Balance beyond 10000 either way. An
// empty WindIncrement becomes 3 but "0" stays. PromptVolume is not held to Volume's range, and
// write.exe is matched without regard to case.
TEST_F(GeneralSettingsTest, StartupCorrections) {
    struct Case {
        const char* field;
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {"AutoPreview", "", "5"},
        {"AutoPreview", "12", "12"},
        {"WindIncrement", "", "3"},
        {"WindIncrement", "0", "0"},
        {"Speed", "100", "0"},
        {"Speed", "-21", "0"},
        {"Speed", "-20", "-20"},
        {"Speed", "20", "20"},
        {"Volume", "50000", "10"},
        {"Volume", "-1", "10"},
        {"Volume", "11", "10"},
        {"Volume", "0", "0"},
        {"Balance", "10001", "0"},
        {"Balance", "-10000", "-10000"},
        {"Balance", "-10001", "0"},
        {"PromptVolume", "20000", "20000"},
        {"WordProcessorPath", "write.exe", "Notepad.exe"},
        {"WordProcessorPath", "Write.EXE", "Notepad.exe"},
        {"WordProcessorPath", "wordpad.exe", "wordpad.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 '%2'").arg(c.field, c.stored).toStdString());
        // The row is not restored between cases; values from earlier cases stay, which does no
        // harm because each case checks just its own field.
        Exec(QString("UPDATE GeneralSettings SET %1 = ?").arg(c.field), {QString(c.stored)});
        GeneralSettings s;
        ASSERT_TRUE(s.Load(*db_));
        ASSERT_TRUE(s.ApplyStartupChecks(*db_));
        EXPECT_EQ(s.Value(c.field).toString(), c.expected);
        // Only the word processor is written at once; the rest waits.
        EXPECT_EQ(Stored(c.field), QString(c.field) == "WordProcessorPath" ? c.expected : c.stored);
    }
}

TEST_F(GeneralSettingsTest, UpgradedLevelsAreStoredByTheExit) {
    Exec("UPDATE GeneralSettings SET Volume = '50000', Speed = '100', PromptVolume = '20000'");
    // SetUp loaded the record before the update above, so it has to be loaded again to see the old
    // levels.
    ASSERT_TRUE(settings_.Load(*db_));
    ASSERT_TRUE(settings_.ApplyStartupChecks(*db_));
    // The corrections exist only in memory until this write: 50000 became 10 there and reaches the
    // row now.
    ASSERT_TRUE(settings_.WriteExitSettings(*db_));
    EXPECT_EQ(Stored("Volume"), "10");
    EXPECT_EQ(Stored("Speed"), "0");
    EXPECT_EQ(Stored("PromptVolume"), "20000");
}

// An empty value becomes 0, while a two-digit one becomes 2 and is not cut down to 9. The check
// takes no database, so it changes the record alone.
TEST_F(GeneralSettingsTest, ActivationCheckOfAutoBackspace) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", "0"}, {"10", "2"}, {"99", "2"}, {"9", "9"}, {"0", "0"}};
    for (const auto& c : cases) {
        settings_.AutoBackspace = c.in;
        settings_.ApplyActivationChecks();
        EXPECT_EQ(settings_.AutoBackspace, c.out) << c.in;
    }
}

// Reading skips leading blanks, takes a sign and stops at the first character that is not a digit:
// " 7x" gives 7 and "5.9" gives 5. Text without a leading number gives 0, and a number too large
// for an int stops at INT_MAX.
TEST(GeneralSettingsCodes, NumbersHeldAsText) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"12", 12}, {" 7x", 7}, {"-3", -3}, {"", 0},
                 {"abc", 0}, {"+4", 4},  {"5.9", 5}, {"99999999999", INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(GeneralSettings::NumberOf(c.text), c.value) << c.text;
}

// Characters other than digits are dropped, so "a5b" gives 5, and the result is then held within 1
// to 60. Empty input counts as too low and becomes 1.
TEST(GeneralSettingsCodes, AlertIntervalTyped) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"0", "1"},   {"", "1"},    {"61", "60"}, {"999", "60"},
                 {"a5b", "5"}, {"60", "60"}, {"30", "30"}, {"1", "1"}};
    for (const auto& c : cases)
        EXPECT_EQ(GeneralSettings::NormaliseAlertInterval(c.typed), c.kept) << c.typed;
}

// The step after 44 wraps round to 8, and a rate outside the cycle, such as 9, also restarts at 8.
TEST(GeneralSettingsCodes, ConversionRateCycle) {
    EXPECT_EQ(GeneralSettings::NextWavConvMode("44"), "8");
    EXPECT_EQ(GeneralSettings::NextWavConvMode("8"), "11");
    EXPECT_EQ(GeneralSettings::NextWavConvMode("22"), "44");
    EXPECT_EQ(GeneralSettings::NextWavConvMode("9"), "8");
}

// The stored flag means the opposite of the tick box: "N" is ticked, while "Y", empty and unknown
// texts are not. Setting the box must write the same inverted letters, or a tick would come back
// cleared.
TEST(GeneralSettingsCodes, InvertedPedalFlagAndAlertMode) {
    GeneralSettings s;
    const struct {
        const char* flag;
        bool ticked;
    } cases[] = {{"Y", false}, {"N", true}, {"", false}, {"x", false}};
    for (const auto& c : cases) {
        s.SwapRewFwdPedalFlag = c.flag;
        EXPECT_EQ(s.TransposePedalsTicked(), c.ticked) << c.flag;
    }
    s.SetTransposePedalsTicked(true);
    EXPECT_EQ(s.SwapRewFwdPedalFlag, "N");
    s.SetTransposePedalsTicked(false);
    EXPECT_EQ(s.SwapRewFwdPedalFlag, "Y");
    for (const char* mode : {"A", "P"}) {
        s.WorkWaitingAlertMode = mode;
        EXPECT_TRUE(s.WorkWaitingAlertOn()) << mode;
    }
    // "1" does not mean on here; the mode is a letter code, not a yes/no number.
    for (const char* mode : {"0", "1", ""}) {
        s.WorkWaitingAlertMode = mode;
        EXPECT_FALSE(s.WorkWaitingAlertOn()) << mode;
    }
}

TEST(GeneralSettingsCodes, BindingsMatchTheWindows) {
    for (const QString& f : GeneralSettings::FieldNames()) {
        // The binding is read as bits: 1 for the dialog and 2 for the main window. PlayerUser must
        // give 3, and a field in neither set must have both bits clear.
        const auto b = static_cast<int>(GeneralSettings::BindingOf(f));
        EXPECT_EQ((b & 1) != 0, kDialogBound.contains(f)) << qPrintable(f);
        EXPECT_EQ((b & 2) != 0, kMainWindowBound.contains(f)) << qPrintable(f);
    }
}

} // namespace
