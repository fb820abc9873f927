// Import Work from Media: the copy of one chosen file into the source folder
// with real files, records and alerts.
#include "import/media_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>

#include "jobs/email_alert.h"
#include "jobs/record_items.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// Gives the import a source folder, a card to choose from and folders for status records and
// alerts, all real. Dialog answers are scripted and the two view hooks only log their names, so a
// test can check files, records, boxes and calls after one run.
class MediaImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = drive.Path("InQueue/");
        media = drive.Path("Card/DCIM/");
        status = drive.Path("Status/");
        for (const QString& f : {source, media, status, EmailAlertFolder()})
            QDir().mkpath(f);
        state.ActiveSourceFolder = source;
        state.StatusReportFolder1 = status;
        state.AlertProgramPresent = true;
        state.AlertOnImport = true;
        state.AlertToAddress = QStringLiteral("office@example.org");
        // The length of the dictation last selected, which an import is not.
        state.CurrentLengthText = QStringLiteral("00:09:09");
        MediaImportHooks hooks;
        // Both hooks write to one list, so their order can be checked as well as their presence.
        hooks.showAvailableView = [this] { calls << "ShowAvailableView"; };
        hooks.pressRefreshList = [this] { calls << "RefreshList"; };
        import = std::make_unique<MediaImport>(state, settings, clock, dialogs, std::move(hooks));
    }
    // A failed ASSERT leaves a test before its own reset. Clearing both faults here keeps a lambda
    // with dead captures from being called by a later test.
    void TearDown() override {
        SetRenameFault(nullptr);
        SetOpenFault(nullptr);
    }

    // Chooses the file in the dialog and runs the import.
    void ImportChoosing(const QString& path) {
        // The answer is scripted first because the import opens the dialog and runs to its end
        // within one call. An empty path stands for Cancel.
        dialogs.AnswerFile(path);
        import->ImportWorkFromMedia();
    }
    // The items of every status record written.
    QList<QByteArrayList> StatusRecords() const {
        // Reads files in name order and lines in file order, one inner list per record. No files
        // gives an empty list, which is how tests show that nothing was recorded.
        QList<QByteArrayList> out;
        for (const QString& name : QDir(status).entryList(QDir::Files, QDir::Name))
            for (const QByteArray& line : RecordLines(ReadAll(status + name)))
                out << RecordItems(line);
        return out;
    }
    QList<QByteArrayList> Alerts() const {
        QList<QByteArrayList> out;
        const QString folder = EmailAlertFolder() + QLatin1Char('/');
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            for (const QByteArray& line : RecordLines(ReadAll(folder + name)))
                out << RecordItems(line);
        return out;
    }
    // Hidden files count too, so a temporary copy left behind fails the comparison.
    QStringList SourceFiles() const { return QDir(source).entryList(QDir::Files | QDir::Hidden); }
    // The last box shown, or null when there was none. The pointer leads into the dialogs' own
    // list, so use it before another box is shown.
    const ScriptedDialogs::Shown* LastBox() const {
        return dialogs.shown().isEmpty() ? nullptr : &dialogs.shown().last();
    }

    // Declared before the import and so destroyed after it: the folders outlive the object working
    // in them.
    TempDrive drive;
    QString source;
    QString media;
    QString status;
    RunState state;
    GeneralSettings settings;
    FakeClock clock;
    ScriptedDialogs dialogs;
    QStringList calls;
    std::unique_ptr<MediaImport> import;
};

// The result is everything up to and including the last slash, so a file name can be appended
// directly. A file in the root gives "/", and a bare name has no folder to give.
TEST(ChosenFolderTest, FolderWithItsSeparatorOrNothing) {
    EXPECT_EQ(ChosenFolderOf("/media/card/a.wav"), "/media/card/");
    EXPECT_EQ(ChosenFolderOf("/a.wav"), "/");
    EXPECT_EQ(ChosenFolderOf("a.wav"), "");
    EXPECT_EQ(ChosenFolderOf(""), "");
}

// Both remembered folders and the current path are filled beforehand, so the test can tell what
// Cancel leaves from what it clears: the folders stay, while the current path is emptied.
TEST_F(MediaImportTest, CancelDoesNothing) {
    state.LastImportFolder = media;
    settings.RememberImportPath = media;
    state.CurrentFilePath = QStringLiteral("/before.wav");
    ImportChoosing(QString());
    ASSERT_EQ(dialogs.fileDialogs().size(), 1);
    EXPECT_EQ(dialogs.fileDialogs()[0].title, "Import Work from Media");
    EXPECT_EQ(dialogs.fileDialogs()[0].startFolder, media);
    EXPECT_TRUE(state.CurrentFilePath.isEmpty());
    EXPECT_EQ(state.LastImportFolder, media);
    EXPECT_EQ(settings.RememberImportPath, media);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(SourceFiles().isEmpty());
    EXPECT_TRUE(StatusRecords().isEmpty());
    EXPECT_TRUE(Alerts().isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(MediaImportTest, CopiesUnderItsOwnNameRecordsTheImportedFileAndRefreshes) {
    const QString original = media + "Memo 12.wav";
    WriteOldFile(original);
    WriteSineWav(original, 8000, 2500);
    // Writing the WAV made the file's time new again, so it is aged a second time before the
    // import looks at it.
    MakeOld(original);
    const QByteArray bytes = ReadAll(original);
    ImportChoosing(original);

    EXPECT_EQ(SourceFiles(), QStringList{"Memo 12.wav"}); // no temp left beside it
    EXPECT_EQ(ReadAll(source + "Memo 12.wav"), bytes);
    EXPECT_EQ(ReadAll(original), bytes); // kept: the option is off
    EXPECT_EQ(state.CurrentFilePath, original);
    EXPECT_EQ(state.LastImportFolder, media);
    EXPECT_EQ(settings.RememberImportPath, media);
    EXPECT_EQ(calls, (QStringList{"ShowAvailableView", "RefreshList"}));
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The records name the imported file with its own length.
    const QList<QByteArrayList> records = StatusRecords();
    ASSERT_EQ(records.size(), 1);
    // The sizes are asserted before indexing, because reading past the end of a short record would
    // bring down the whole test run.
    ASSERT_EQ(records[0].size(), 13);
    EXPECT_EQ(records[0][1], "Memo 12.wav");
    // 2500 ms is cut to whole seconds, not rounded up. The 00:09:09 set in SetUp would show here
    // if the length came from the selected dictation.
    EXPECT_EQ(records[0][2], "00:00:02");
    EXPECT_EQ(records[0][3], "IMPORT");
    EXPECT_EQ(records[0][4], "SecondaryStatus");
    const QList<QByteArrayList> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1);
    ASSERT_EQ(alerts[0].size(), 13);
    EXPECT_EQ(alerts[0][0], original.toUtf8()); // the chosen file by its full path
    EXPECT_EQ(alerts[0][8], "00:00:02");
    EXPECT_TRUE(alerts[0][10].startsWith("IMPORT"));

    // The next dialog opens where this one ended.
    ImportChoosing(QString());
    // Even a cancelled dialog starts in the card folder that the import before it stored.
    EXPECT_EQ(dialogs.fileDialogs().last().startFolder, media);
}

// A file that is not sound is still imported. Its length reads zero and does not fall back on the
// 00:09:09 of the selected dictation.
TEST_F(MediaImportTest, DocumentIsCopiedAndRecordedWithoutALength) {
    WriteOldFile(media + "letter.doc", "not sound");
    ImportChoosing(media + "letter.doc");
    EXPECT_EQ(ReadAll(source + "letter.doc"), "not sound");
    const QList<QByteArrayList> records = StatusRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][1], "letter.doc");
    EXPECT_EQ(records[0][2], "00:00:00");
}

TEST_F(MediaImportTest, DeletesTheOriginalAfterASuccessfulCopy) {
    settings.DeleteOriginalAfterImportFlag = true;
    WriteOldFile(media + "a.wav", QByteArray("RIFF whole recording").repeated(100));
    // Read before the import, since the original is gone by the time the copy is compared.
    const QByteArray bytes = ReadAll(media + "a.wav");
    ImportChoosing(media + "a.wav");
    EXPECT_FALSE(Exists(media + "a.wav"));
    EXPECT_EQ(ReadAll(source + "a.wav"), bytes);
    EXPECT_EQ(StatusRecords().size(), 1);
}

// Being held blocks the deletion but not the copy, so the recording ends up in both folders.
TEST_F(MediaImportTest, OriginalHeldElsewhereIsNotDeleted) {
    settings.DeleteOriginalAfterImportFlag = true;
    WriteOldFile(media + "a.wav", "recording");
    ChildHold other(media + "a.wav");
    ASSERT_TRUE(other.IsHeld());
    ImportChoosing(media + "a.wav");
    EXPECT_EQ(ReadAll(source + "a.wav"), "recording");
    EXPECT_EQ(ReadAll(media + "a.wav"), "recording");
}

// The original goes only when the copy in the source is there and as long
// as the original, and the original is as it was when the copy began.
TEST_F(MediaImportTest, OriginalIsKeptUnlessTheCopyIsVerified) {
    settings.DeleteOriginalAfterImportFlag = true;
    const QByteArray recording = QByteArray("RIFF whole recording").repeated(100);
    for (const bool grew : {true, false}) {
        SCOPED_TRACE(grew ? "the original grew" : "the copy went");
        // The first round leaves a.wav in the source. Without this clearing, the second round
        // would meet a name clash and a question instead of a plain copy.
        for (const QString& f : SourceFiles())
            QFile::remove(source + f);
        WriteOldFile(media + "a.wav", recording);
        if (grew) {
            // A recorder whose clock is behind goes on writing while the
            // copy is made: the original's time stays old.
            SetRenameFault([&](const QString&, const QString& to) {
                // Runs as the finished copy is renamed into place. The original grows from 2000 to
                // 2004 bytes but keeps an old time, so its age alone would not reveal the change.
                if (to == source + "a.wav") WriteOldFile(media + "a.wav", recording + "more");
                return 0;
            });
        } else {
            // Another workstation's refresh gives the copy a dictation name
            // before the original is deleted.
            SetOpenFault([&](const QString& path, int) {
                // The status record is written after the copy is in place and before the original
                // is deleted, so opening it marks that gap. Later opens find no a.wav to rename
                // and change nothing.
                if (path.startsWith(status)) QFile::rename(source + "a.wav", source + "b.wav");
                return 0;
            });
        }
        ImportChoosing(media + "a.wav");
        SetRenameFault(nullptr);
        SetOpenFault(nullptr);
        EXPECT_EQ(ReadAll(media + "a.wav"), grew ? recording + "more" : recording);
        // The copy holds the 2000 bytes read before the growth; in the other round it is found
        // whole under its new name.
        EXPECT_EQ(ReadAll(source + (grew ? "a.wav" : "b.wav")), recording);
    }
}

// Source and target are the same file here, so with deletion switched on a careless import would
// destroy the only recording. The folder is still remembered and the views still refresh.
TEST_F(MediaImportTest, FileChosenInsideTheSourceIsNeitherCopiedNorDeleted) {
    settings.DeleteOriginalAfterImportFlag = true;
    WriteOldFile(source + "here.wav", "in the source");
    ImportChoosing(source + "here.wav");
    EXPECT_EQ(SourceFiles(), QStringList{"here.wav"});
    EXPECT_EQ(ReadAll(source + "here.wav"), "in the source");
    EXPECT_TRUE(dialogs.shown().isEmpty()); // no question about replacing itself
    EXPECT_EQ(state.LastImportFolder, source);
    EXPECT_EQ(calls, (QStringList{"ShowAvailableView", "RefreshList"}));
}

TEST_F(MediaImportTest, FailedCopyKeepsTheOriginalTellsAndWritesNoRecord) {
    settings.DeleteOriginalAfterImportFlag = true;
    WriteOldFile(media + "a.wav", "recording");
    // The copy's rename into the source folder fails.
    SetRenameFault(
        [this](const QString&, const QString& to) { return to.startsWith(source) ? EIO : 0; });
    // The fault answers EIO only for targets in the source folder; 0 lets other renames through.
    ImportChoosing(media + "a.wav");
    SetRenameFault(nullptr);

    EXPECT_EQ(ReadAll(media + "a.wav"), "recording");
    EXPECT_TRUE(SourceFiles().isEmpty()); // no temp left either
    EXPECT_TRUE(StatusRecords().isEmpty());
    EXPECT_TRUE(Alerts().isEmpty());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Import Work from Media");
    EXPECT_EQ(dialogs.shown()[0].text,
              "The selected file could not be copied into the dictation source folder.");
    // The view is shown and refreshed after a failure just as after a success.
    EXPECT_EQ(calls, (QStringList{"ShowAvailableView", "RefreshList"}));
}

// Covers both an unset source folder and one that is set but does not exist. Each is reported as a
// failed copy, and the original stays on the card.
TEST_F(MediaImportTest, WithoutASourceFolderNothingIsCopied) {
    WriteOldFile(media + "a.wav", "recording");
    for (const QString& folder : {QString(), drive.Path("Gone/")}) {
        SCOPED_TRACE(folder.toStdString());
        state.ActiveSourceFolder = folder;
        ImportChoosing(media + "a.wav");
        EXPECT_TRUE(QDir(drive.Path("Gone")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(StatusRecords().isEmpty());
        EXPECT_EQ(ReadAll(media + "a.wav"), "recording");
        // Null is tested first, so a missing box fails the expectation rather than crashing the
        // test.
        EXPECT_TRUE(LastBox() && LastBox()->text.contains("could not be copied"));
    }
}

// A file of the chosen name already in the source: replaced only after a
// Yes, and never while another workstation holds it.
TEST_F(MediaImportTest, NameClash) {
    struct Case {
        const char* name;
        DialogAnswer answer;
        bool heldElsewhere;
        bool replaced;
    } cases[] = {
        {"answered No", DialogAnswer::No, false, false},
        {"answered Yes", DialogAnswer::Yes, false, true},
        {"held by another workstation", DialogAnswer::Yes, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied each round so that the record count below belongs to this case alone.
        QDir(status).removeRecursively();
        QDir().mkpath(status);
        // With deletion on, the original's fate shows whether the import counted the copy as done.
        settings.DeleteOriginalAfterImportFlag = true;
        WriteOldFile(source + "a.wav", "already there");
        WriteOldFile(media + "a.wav", "from the card");
        std::unique_ptr<ChildHold> other;
        if (c.heldElsewhere) {
            // Taken before the import and released before the results are read, so the hold covers
            // the whole question and the attempt to replace.
            other = std::make_unique<ChildHold>(source + "a.wav");
            ASSERT_TRUE(other->IsHeld());
        }
        // The dialogs are not reset between cases, so boxes pile up. The third case starts at 2,
        // finds its question at index 2 and ends with 4 boxes.
        const int boxesBefore = int(dialogs.shown().size());
        dialogs.Answer(c.answer);
        ImportChoosing(media + "a.wav");
        other.reset();

        ASSERT_GT(dialogs.shown().size(), boxesBefore);
        const ScriptedDialogs::Shown& question = dialogs.shown()[boxesBefore];
        EXPECT_EQ(question.buttons, DialogButtons::YesNo);
        EXPECT_EQ(question.title, "Velmora - Import Work from Media");
        EXPECT_EQ(question.text, "A file named a.wav is already in the dictation source "
                                 "folder.\n\nReplace it with the selected file?");
        EXPECT_EQ(ReadAll(source + "a.wav"), c.replaced ? "from the card" : "already there");
        EXPECT_EQ(SourceFiles(), QStringList{"a.wav"});
        // The original goes only with a replacing copy.
        EXPECT_EQ(Exists(media + "a.wav"), !c.replaced);
        EXPECT_EQ(StatusRecords().size(), c.replaced ? 1 : 0);
        if (c.heldElsewhere) {
            // The question comes first even for a held file; only after the Yes does a second box
            // say that it is in use.
            ASSERT_EQ(dialogs.shown().size(), boxesBefore + 2);
            EXPECT_EQ(dialogs.shown().last().text,
                      "The file a.wav in the dictation source folder is in use at another "
                      "workstation. It was not replaced.");
        } else {
            EXPECT_EQ(dialogs.shown().size(), boxesBefore + 1);
        }
    }
}

// On a case-sensitive disk A.WAV and a.wav could stand side by side, yet the import refuses the
// pair. No Yes or No is offered: the single box is a notice, and both files keep their contents.
TEST_F(MediaImportTest, NameOfAnotherSpellingIsNeverReplaced) {
    WriteOldFile(source + "A.WAV", "already there");
    WriteOldFile(media + "a.wav", "from the card");
    ImportChoosing(media + "a.wav");
    EXPECT_EQ(SourceFiles(), QStringList{"A.WAV"});
    EXPECT_EQ(ReadAll(source + "A.WAV"), "already there");
    EXPECT_EQ(ReadAll(media + "a.wav"), "from the card");
    EXPECT_TRUE(StatusRecords().isEmpty());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text,
              "A file named A.WAV is already in the dictation source folder, a name that differs "
              "from the selected file's only in letter case. It was not replaced, and the "
              "selected file was not imported.");
}

// A link is not imported, and the user is told it is a link.
TEST_F(MediaImportTest, ALinkIsRefusedAndSaidToBeOne) {
    WriteOldFile(media + "real.wav", "from the card");
    // The target is a real file beside the link, so the refusal is due to the link itself and not
    // to a missing file.
    ASSERT_TRUE(QFile::link(media + "real.wav", media + "link.wav"));
    ImportChoosing(media + "link.wav");
    EXPECT_TRUE(SourceFiles().isEmpty());
    EXPECT_TRUE(StatusRecords().isEmpty());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "The selected file is a link. Only the file itself can be "
                                       "imported: choose the file the link points to.");
    // The refused link is left in place as a link.
    EXPECT_TRUE(QFileInfo(media + "link.wav").isSymLink());
}

} // namespace
} // namespace velmora::test
