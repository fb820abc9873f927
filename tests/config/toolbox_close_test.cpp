// What closing the settings dialog does to the settings and folders, and
// its one transaction over the real settings database.
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "config/toolbox_close.h"
#include "settings/run_state.h"
#include "settings/settings_view.h"
#include "support/live_database.h"
#include "support/temp_drive.h"
#include "worklists/cross_reference_names.h"

namespace velmora::test {
namespace {

class ToolboxCloseTest : public ::testing::Test {
  protected:
    // The database is opened in the temporary program folder, so each test writes to its own copy.
    // A fatal failure here keeps the test body from running on a closed database.
    void SetUp() override {
        programFolder = drive.ProgramFolder();
        live = std::make_unique<LiveDatabase>(programFolder);
        ASSERT_TRUE(live->Open());
    }
    // A failed statement ends this helper but not the test that called it, as gtest's ASSERT
    // macros return from the current function alone.
    void Exec(const QString& sql) {
        QSqlQuery q(live->database.Connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // A new view is opened for each call, so the name comes from the stored table and not from an
    // earlier read. The row is found by its number, whatever its position. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    QString WorkName(const QString& number) {
        SettingsView view(live->database, SettingsTable::WorkXRef);
        EXPECT_TRUE(view.Open() && view.FindFirst("NumericSorter", number));
        return view.Text("WorkXRef");
    }
    GeneralSettings& settings() { return live->settings; }

    // Members are destroyed in reverse order, so the database goes before the folder that holds
    // its file. Moving drive below live would turn that round.
    TempDrive drive;
    QString programFolder;
    std::unique_ptr<LiveDatabase> live;
};

TEST_F(ToolboxCloseTest, ProgramFolderAsASourceBecomesItsInQueueFolder) {
    struct Case {
        QString stored;
        bool mended;
    };
    // The program folder is recognised in its stored drive form, with a small drive letter or a
    // closing separator, and as the real path of this run. A folder below it, or one whose name
    // merely begins the same, is left alone.
    const Case cases[] = {
        {"c:\\Kelmor\\Velmora", true},
        {"C:\\Kelmor\\Velmora\\", true},
        // Letter case counts: another folder here.
        {"C:\\KELMOR\\velmora\\", false},
        {programFolder, true},
        {programFolder + "/./", true},
        {"c:\\Kelmor\\Velmora\\Files\\InQueue", false},
        {"c:\\Kelmor\\Velmora2", false},
        {"", false},
    };
    for (const Case& c : cases) {
        GeneralSettings g;
        g.InQueuePathPool1 = c.stored;
        g.InQueuePathPool3 = "d:\\Work";
        const QList<int> mended = MendProgramFolderSources(g, programFolder);
        // The result lists the numbers of the mended sources. Pool1 is source 2, since the plain
        // InQueuePath is source 1.
        EXPECT_EQ(mended, c.mended ? QList<int>{2} : QList<int>{}) << c.stored.toStdString();
        // The replacement is written in the stored drive form even where the real path of this run
        // was stored, so the settings do not take up a path of one machine.
        EXPECT_EQ(g.InQueuePathPool1,
                  c.mended ? QStringLiteral("c:\\Kelmor\\Velmora\\Files\\InQueue") : c.stored);
        EXPECT_EQ(g.InQueuePathPool3, "d:\\Work");
    }
}

TEST_F(ToolboxCloseTest, FilterSourcePicksTheActiveFolder) {
    GeneralSettings g;
    g.InQueuePath = drive.Path("One");
    g.InQueuePathPool1 = drive.Path("Two");
    g.InQueuePathPool2 = drive.Path("Three");
    g.InQueuePathPool3 = drive.Path("Four");
    g.Ew2QueuePath = drive.Path("Ew2");
    struct Case {
        const char* choice;
        QString active;
    };
    // The choice is the number in the pool's name: 2 takes InQueuePathPool2, here Three. An empty
    // or unknown choice such as 7 falls back to InQueuePath.
    const Case cases[] = {{"2", drive.Path("Three/")},
                          {"", drive.Path("One/")},
                          {"7", drive.Path("One/")},
                          {"3", drive.Path("Four/")}};
    for (const Case& c : cases) {
        RunState s;
        // The folders must be set first, because ApplyFilterSource sees the run state and the
        // choice but not the settings. This step also adds the closing slash that the expected
        // folders carry.
        SetClosedFolders(s, g, programFolder);
        EXPECT_EQ(s.SourceFolder2, drive.Path("Two/"));
        EXPECT_EQ(s.Ew2QueueFolder, drive.Path("Ew2/"));
        EXPECT_EQ(s.FtpQueueFolder, programFolder + "/Files/PendingProcessing/FtpQueue/");
        ApplyFilterSource(s, QString::fromLatin1(c.choice));
        EXPECT_EQ(s.ActiveSourceFolder, c.active) << c.choice;
    }
}

TEST_F(ToolboxCloseTest, RecipientsAndUnboundSettingsAreTaken) {
    GeneralSettings g;
    g.EmailTo = "a@x";
    g.EmailCc = "b@x";
    g.EmailCc1 = "c@x";
    g.EmailToName = "A";
    g.EmailCcName = "B";
    g.EmailCc1Name = "C";
    g.EmailSubject = "New work";
    RunState s;
    s.ClipReferenceOnPlay = true;
    // Names and addresses are compared as one list in a fixed order, so a name copied into the
    // wrong recipient's field fails the test.
    CopyAlertRecipients(s, g);
    EXPECT_EQ(QStringList({s.AlertToName, s.AlertToAddress, s.AlertCcName, s.AlertCcAddress,
                           s.AlertCc1Name, s.AlertCc1Address, s.AlertSubject}),
              QStringList({"A", "a@x", "B", "b@x", "C", "c@x", "New work"}));
    // The clipboard flag comes from the run state and the download menu flag from the last
    // argument. The flag for the current time stays off since nothing here turned it on.
    TakeUnboundSettings(g, s, true);
    EXPECT_TRUE(g.CopyReferenceToClipboardFlag);
    EXPECT_FALSE(g.CopyCurrentTimeToClipboardFlag);
    EXPECT_TRUE(g.ShowDownloadMenuAtStartupFlag);
}

TEST_F(ToolboxCloseTest, RowCrossReferenceAndProfileAreStoredTogether) {
    settings().AutoPreview = "9";
    settings().EmailTo = "new@x";
    int profileWrites = 0;
    // The two steps are functions so that the save can run them inside its own transaction. Each
    // reports success as a bool, and the cross-reference step counts any result other than Written
    // as a failure.
    const ToolboxWrites writes{
        [&] {
            return WorkXRef(live->database).WriteName(0, CrossReferenceColumn::Work, "Letters") ==
                   CrossReferenceWrite::Written;
        },
        [&] {
            // The count shows that the profile step ran exactly once in a successful save, which
            // the returned true alone would not tell.
            ++profileWrites;
            return true;
        }};
    QString error;
    ASSERT_TRUE(SaveToolboxSettings(live->database, settings(), writes, &error));
    EXPECT_EQ(live->StoredField("AutoPreview"), "9");
    EXPECT_EQ(live->StoredField("EmailTo"), "new@x");
    EXPECT_EQ(WorkName("0"), "Letters");
    EXPECT_EQ(profileWrites, 1);
    EXPECT_FALSE(live->database.InTransaction());
}

// A failing write in any step takes the whole close back: the row keeps
// what it held, and what was not stored is stored by the next close.
TEST_F(ToolboxCloseTest, AFailedWriteLeavesTheOldRowAndTheNextCloseStoresAll) {
    // The old values are read before anything fails, since they are what the rollback has to
    // restore.
    const QString oldPreview = live->StoredField("AutoPreview");
    const QString oldWork = WorkName("0");
    // In SQLite RAISE(ABORT) makes the update fail with an error. The trigger stands on WorkXRef,
    // so the settings row could still be written by itself; its old value afterwards shows that
    // the steps share one transaction.
    Exec("CREATE TRIGGER refuse BEFORE UPDATE ON WorkXRef BEGIN SELECT RAISE(ABORT, 'locked'); "
         "END");
    // The new value is chosen to differ from the stored one, otherwise an unchanged row could not
    // be told from a row that was written.
    settings().AutoPreview = oldPreview == "12" ? "11" : "12";
    settings().EmailTo = "changed@x";
    // The profile step is null here. The last save in this test succeeds with it, so a missing
    // step is skipped and does not count as a failure.
    const ToolboxWrites writes{
        [&] {
            return WorkXRef(live->database).WriteName(0, CrossReferenceColumn::Work, "Letters") ==
                   CrossReferenceWrite::Written;
        },
        nullptr};
    QString error;
    EXPECT_FALSE(SaveToolboxSettings(live->database, settings(), writes, &error));
    EXPECT_EQ(live->StoredField("AutoPreview"), oldPreview);
    EXPECT_NE(live->StoredField("EmailTo"), "changed@x");
    EXPECT_EQ(WorkName("0"), oldWork);
    // A failed save has to end its transaction as well, or the next save would start inside one
    // still open.
    EXPECT_FALSE(live->database.InTransaction());

    // A failing last step (the FTP profile) takes back the earlier ones too.
    Exec("DROP TRIGGER refuse");
    // With the trigger gone the cross-reference write goes through, and the profile step then
    // returns false. The Work name must nevertheless be the old one.
    EXPECT_FALSE(SaveToolboxSettings(live->database, settings(),
                                     {writes.crossReference, [] { return false; }}, &error));
    EXPECT_EQ(live->StoredField("AutoPreview"), oldPreview);
    EXPECT_EQ(WorkName("0"), oldWork);

    // The settings still hold the values the failed saves did not store, so nothing is entered
    // again. This would fail if a rolled-back save had marked them as stored.
    ASSERT_TRUE(SaveToolboxSettings(live->database, settings(), writes, &error));
    EXPECT_EQ(live->StoredField("AutoPreview"), settings().AutoPreview);
    EXPECT_EQ(live->StoredField("EmailTo"), "changed@x");
    EXPECT_EQ(WorkName("0"), "Letters");
}

} // namespace
} // namespace velmora::test
