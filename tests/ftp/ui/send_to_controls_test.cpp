/*
 * Checks how the current dictation is sent or copied to a sub-folder of the intake folder.
 * LoadSendToDestinations fills the window's combo box from those sub-folders, and
 * cmdUploadTo_Click then acts on the file named in the shared state, with 0 for Send To and 1 for
 * Copy To. The tests work on real files and judge a click by what is left in the source, intake
 * and status folders. Prompts, player calls and list refreshes go through hooks that only record
 * them, while message boxes are answered from a queue filled before the click.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "ftp/ui/send_to_controls.h"
#include "shell/main_window_fixture.h"

namespace velmora::test {
namespace {

class SendToControlsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        root_ = drive.Path(QStringLiteral("Intake"));
        status_ = drive.Path(QStringLiteral("Status"));
        QDir().mkpath(status_);
        // The folders must exist before LoadSendToDestinations runs at the end of SetUp, since the
        // combo's entries come from them. Office is the only destination unless a test adds
        // another.
        QDir().mkpath(root_ + QStringLiteral("/Office"));
        state().StatusReportFolder1 = status_;
        state().ActiveSourceFolder = drive.Path(QStringLiteral("Source/"));
        source_ = drive.Path(QStringLiteral("Source/rec.DS2"));
        aux_ = drive.Path(QStringLiteral("Source/AuxFileData/rec.txt"));
        WriteOldFile(source_, QByteArray("dictation"));
        WriteOldFile(aux_, QByteArray("12"));
        // Stands in for a click on the list: the handler finds the dictation through these fields
        // of the state.
        state().CurrentFileName = QStringLiteral("rec.DS2");
        state().CurrentFilePath = source_;
        state().CurrentLengthText = QStringLiteral("00:01:05");
        SendToHooks hooks;
        // Both player hooks write to one list, so a test can check their order as well as that
        // they ran.
        hooks.stopPreview = [this] { calls_ << QStringLiteral("preview off"); };
        hooks.stopAndReleasePlayer = [this] { calls_ << QStringLiteral("released"); };
        hooks.playPrompt = [this](const QString& name) { prompts_ << name; };
        // Rebuilds nothing; it keeps a copy of the first column as it stands at the call. That
        // shows what the handler had already done to the list before asking for the refresh.
        hooks.refreshAvailableWorkList = [this] {
            ++refreshes_;
            rowsAtRefresh_.clear();
            for (int r = 0; r < window->listViewInQueue->topLevelItemCount(); ++r)
                rowsAtRefresh_ << window->listViewInQueue->topLevelItem(r)->text(0);
        };
        controls_ = std::make_unique<SendToControls>(state(), settings(), clock, dialogs, *window,
                                                     root_, hooks);
        controls_->LoadSendToDestinations();
    }
    // Counts line ends over all files of the status folder, so no test depends on how the status
    // file is named. Zero means that nothing was recorded.
    int StatusLines() const {
        int lines = 0;
        for (const QString& f : QDir(status_).entryList(QDir::Files))
            lines += int(ReadAll(status_ + u'/' + f).count('\n'));
        return lines;
    }
    QString StatusText() const {
        QString all;
        for (const QString& f : QDir(status_).entryList(QDir::Files))
            all += QString::fromUtf8(ReadAll(status_ + u'/' + f));
        return all;
    }

    QString root_, status_, source_, aux_;
    QStringList calls_, prompts_;
    int refreshes_ = 0;
    // The Available list's rows when the rebuild was asked for.
    QStringList rowsAtRefresh_;
    std::unique_ptr<SendToControls> controls_;
};

TEST_F(SendToControlsTest, SendMovesTheDictationAndLeavesItsLengthFile) {
    // The question is asked inside the click, so its answer has to be queued beforehand.
    dialogs.Answer(DialogAnswer::Yes);
    controls_->cmdUploadTo_Click(0);
    // The preview is stopped first and then the player released, which matters because Windows
    // does not let a file be moved while a player holds it open.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("preview off"), QStringLiteral("released")}));
    EXPECT_FALSE(Exists(source_));
    // Only the recording travels; the text file with its length stays in AuxFileData.
    EXPECT_TRUE(Exists(aux_));
    EXPECT_EQ(ReadAll(root_ + QStringLiteral("/Office/rec.DS2")), QByteArray("dictation"));
    EXPECT_TRUE(StatusText().contains(QStringLiteral("SEND TO")));
    EXPECT_TRUE(StatusText().contains(QStringLiteral("Office")));
    EXPECT_EQ(prompts_, QStringList{QStringLiteral("IntakeDictationSent")});
    // The dictation has left the source folder, so the Available list is out of date and the state
    // may no longer name the file. A further click would then be refused as having no file.
    EXPECT_EQ(refreshes_, 1);
    EXPECT_TRUE(state().CurrentFileName.isEmpty());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Velmora - Send To FTP Folder"));
    EXPECT_TRUE(dialogs.shown()[0].text.endsWith(QStringLiteral("\nSend To: Office")));
}

TEST_F(SendToControlsTest, CopyKeepsTheSource) {
    dialogs.Answer(DialogAnswer::Yes);
    controls_->cmdUploadTo_Click(1);
    EXPECT_TRUE(Exists(source_));
    EXPECT_TRUE(Exists(root_ + QStringLiteral("/Office/rec.DS2")));
    EXPECT_TRUE(StatusText().contains(QStringLiteral("COPY TO")));
    EXPECT_EQ(prompts_, QStringList{QStringLiteral("IntakeDictationCopied")});
    // After a copy the source is unchanged, so the list needs no refresh and the dictation stays
    // the current one.
    EXPECT_EQ(refreshes_, 0);
    EXPECT_EQ(state().CurrentFileName, QStringLiteral("rec.DS2"));
}

TEST_F(SendToControlsTest, RefusalsTellByPrompt) {
    // Each row takes away one precondition and names the prompt expected for Send To (index 0) or
    // Copy To (index 1).
    const struct {
        bool noDestination; // the combo's text is empty
        bool noFile;
        int index;
        const char* prompt;
    } cases[] = {{true, false, 0, "NoIntakePathsSend"},
                 {true, false, 1, "NoIntakePathsCopy"},
                 {false, true, 0, "MoveErrIntakeSend"},
                 {false, true, 1, "MoveErrIntakeCopy"}};
    for (const auto& c : cases) {
        prompts_.clear();
        // Fills the combo again, since an earlier row may have cleared it.
        controls_->LoadSendToDestinations();
        if (c.noDestination) window->comboUploadTo->clear();
        state().CurrentFileName = c.noFile ? QString() : QStringLiteral("rec.DS2");
        controls_->cmdUploadTo_Click(c.index);
        EXPECT_EQ(prompts_, QStringList{QLatin1String(c.prompt)});
        // calls_ is not cleared between rows, so the count grows by one each time: the third row,
        // at offset 2, expects 3. The player is thus released even when the click is then refused.
        // The offset is valid because c refers to the array element itself, not to a copy.
        EXPECT_EQ(calls_.count(QStringLiteral("released")), int(&c - cases) + 1);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(Exists(source_));
    EXPECT_EQ(StatusLines(), 0);
}

// With no destination set up, Send To and Copy To ask nothing (a Yes could
// do nothing): the user is told where destinations come from, the intake
// folder named, and the list is read again, so a destination set up since
// is offered at once. Nothing is copied or recorded.
TEST_F(SendToControlsTest, WithNoDestinationTheUserIsToldWhereDestinationsComeFrom) {
    // With its last sub-folder gone the combo shows a hint in place of a destination. Its text is
    // therefore not empty, which sets this case apart from the cleared combo in the refusal test.
    QDir(root_ + QStringLiteral("/Office")).removeRecursively();
    controls_->LoadSendToDestinations();
    ASSERT_EQ(window->comboUploadTo->currentText(), QStringLiteral("To use, setup PARCELRY"));
    const struct {
        int index;
        const char* title;
        const char* action;
    } clicks[] = {{0, "Velmora - Send To FTP Folder", "SEND"},
                  {1, "Velmora - Copy To FTP Folder", "COPY"}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.title);
        prompts_.clear();
        // The script keeps every box shown so far, so each click is measured against the count
        // before it.
        const qsizetype before = dialogs.shown().size();
        controls_->cmdUploadTo_Click(c.index);
        ASSERT_EQ(dialogs.shown().size(), before + 1);
        const ScriptedDialogs::Shown& told = dialogs.shown().last();
        EXPECT_EQ(told.title, QLatin1String(c.title));
        EXPECT_EQ(told.buttons, DialogButtons::Ok);
        // The two-argument arg() fills both places in one pass, so a percent sign in the folder's
        // path cannot be taken for a placeholder.
        EXPECT_EQ(told.text,
                  QStringLiteral("There is no FTP Folder to %1 this dictation to.\n\n\r"
                                 "The FTP Folders are the sub-folders of %2, which PARCELRY "
                                 "sets up. To use, setup PARCELRY.")
                      .arg(QLatin1String(c.action), QDir::toNativeSeparators(root_)));
        EXPECT_EQ(prompts_, QStringList{QStringLiteral("NoIntakePathAvailable")});
        EXPECT_EQ(calls_.count(QStringLiteral("released")), c.index + 1);
        EXPECT_EQ(window->comboUploadTo->currentText(), QStringLiteral("To use, setup PARCELRY"));
    }
    EXPECT_TRUE(Exists(source_));
    EXPECT_EQ(state().CurrentFileName, QStringLiteral("rec.DS2"));
    EXPECT_EQ(StatusLines(), 0);
    // Also shows that the hint text was never used as the name of a folder to create.
    EXPECT_TRUE(QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A destination set up since is offered after the next click.
    QDir().mkpath(root_ + QStringLiteral("/West"));
    // This click still starts from the hint, so it only tells the user and reads the list again.
    // West is then selected, but it takes another click to copy anything there.
    controls_->cmdUploadTo_Click(1);
    EXPECT_EQ(window->comboUploadTo->currentText(), QStringLiteral("West"));
    EXPECT_FALSE(Exists(root_ + QStringLiteral("/West/rec.DS2")));
}

TEST_F(SendToControlsTest, StoredPointerBeyondTheListTakesTheFirst) {
    QDir().mkpath(root_ + QStringLiteral("/West"));
    // The pointer counts from 0 and the list is Office, West, so 1 means West.
    settings().SendCopyPointer = 1;
    controls_->LoadSendToDestinations();
    EXPECT_EQ(window->comboUploadTo->currentText(), QStringLiteral("West"));
    // With two entries 5 is out of range; the first entry is taken rather than none or the last.
    settings().SendCopyPointer = 5;
    controls_->LoadSendToDestinations();
    EXPECT_EQ(window->comboUploadTo->count(), 2);
    EXPECT_EQ(window->comboUploadTo->currentIndex(), 0);
}

TEST_F(SendToControlsTest, TheDestinationTakesTypingOnlyWithItsListOpen) {
    QDir().mkpath(root_ + QStringLiteral("/West"));
    // Starts on West, so that a fall back to Office further down is visible as a change.
    settings().SendCopyPointer = 1;
    controls_->LoadSendToDestinations();
    QComboBox* combo = window->comboUploadTo;
    QLineEdit* text = combo->lineEdit();
    // lineEdit() is null for a combo box that cannot be edited, and the typing below needs it.
    ASSERT_NE(text, nullptr);

    // Locked: typing changes nothing.
    QTest::keyClicks(text, QStringLiteral("zz"));
    EXPECT_TRUE(controls_->IsComboUploadToLocked());
    EXPECT_EQ(combo->currentText(), QStringLiteral("West"));

    // The list opened: typing goes back to the first destination.
    QTest::keyClick(combo, Qt::Key_F4);
    combo->hidePopup();
    EXPECT_FALSE(controls_->IsComboUploadToLocked());
    // The typed letter does not stay in the box; the selection moves from West to Office instead.
    QTest::keyClicks(text, QStringLiteral("x"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Office"));

    // A pick locks it again.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(controls_->IsComboUploadToLocked());
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to complete the pick.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    combo->hidePopup();
    EXPECT_TRUE(controls_->IsComboUploadToLocked());
    QTest::keyClicks(text, QStringLiteral("q"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("West"));
}

// A target already there is kept, never replaced, and the refusal is told
// in a box naming the file and the folder, as well as by the prompt.
TEST_F(SendToControlsTest, AFailedCopyPromptsAndWritesNoRecord) {
    // The name differs from rec.DS2 in case alone, so the clash has to be found without regard to
    // case. It also lets the checks below tell the earlier file from a newly written one.
    WriteOldFile(root_ + QStringLiteral("/Office/REC.ds2"), QByteArray("earlier"));
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index == 0 ? "Send To" : "Copy To");
        prompts_.clear();
        dialogs.Answer(DialogAnswer::Yes);
        const qsizetype before = dialogs.shown().size();
        controls_->cmdUploadTo_Click(index);
        EXPECT_EQ(prompts_, QStringList{QStringLiteral("NoIntakePathAvailable")});
        // Two boxes for each click: the question answered with Yes, then the refusal.
        ASSERT_EQ(dialogs.shown().size(), before + 2);
        const ScriptedDialogs::Shown& told = dialogs.shown().last();
        EXPECT_EQ(told.title, index == 0 ? QStringLiteral("Velmora - Send To FTP Folder")
                                         : QStringLiteral("Velmora - Copy To FTP Folder"));
        EXPECT_EQ(told.buttons, DialogButtons::Ok);
        EXPECT_EQ(told.text,
                  QStringLiteral("This dictation was not %1: the FTP Folder already holds a file "
                                 "of its name.\n\n\rFile: rec.DS2\nFTP Folder: %2\n\n\r"
                                 "Nothing was moved; the dictation is where it was.")
                      .arg(index == 0 ? QStringLiteral("SENT") : QStringLiteral("COPIED"),
                           QDir::toNativeSeparators(root_ + QStringLiteral("/Office"))));
        // Holds for Send To as well: the source is not removed when its copy could not be made, so
        // the second round starts from the same files as the first.
        EXPECT_EQ(ReadAll(source_), QByteArray("dictation"));
        EXPECT_EQ(ReadAll(root_ + QStringLiteral("/Office/REC.ds2")), QByteArray("earlier"));
        EXPECT_FALSE(Exists(root_ + QStringLiteral("/Office/rec.DS2")));
        EXPECT_EQ(state().CurrentFileName, QStringLiteral("rec.DS2"));
    }
    EXPECT_EQ(StatusLines(), 0);
    EXPECT_EQ(refreshes_, 0);
}

// Any other failed copy is told by its prompt alone, as before.
TEST_F(SendToControlsTest, AFailedCopyOfAnotherCauseOnlyPrompts) {
    // The folder goes after the combo was filled and the list is not read again, so Office is
    // still offered and the failure comes only when the copy is tried.
    QDir(root_ + QStringLiteral("/Office")).removeRecursively();
    dialogs.Answer(DialogAnswer::Yes);
    controls_->cmdUploadTo_Click(1);
    EXPECT_EQ(prompts_, QStringList{QStringLiteral("NoIntakePathAvailable")});
    // The one box is the question itself.
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(ReadAll(source_), QByteArray("dictation"));
}

// The selection index counts the rows from 1, as a click on the list sets
// it: the row of the vanished dictation leaves before the rebuild.
TEST_F(SendToControlsTest, AMissingSourceIsToldAndItsRowRemoved) {
    QFile::remove(source_);
    // The row is found by its position, not by name; none of the rows is called rec.DS2. Index 2
    // takes out the second row, b.wav, and leaves a.wav and c.wav, while 4 lies past the end and
    // removes nothing.
    const struct {
        int index;
        QStringList left;
    } cases[] = {
        {1, {"b.wav", "c.wav"}},
        {2, {"a.wav", "c.wav"}},
        {3, {"a.wav", "b.wav"}},
        {4, {"a.wav", "b.wav", "c.wav"}}, // names no row
    };
    QTreeWidget* list = window->listViewInQueue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        list->clear();
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            new QTreeWidgetItem(list, {QLatin1String(name)});
        const qsizetype boxes = dialogs.shown().size();
        refreshes_ = 0;
        // Set again for each case, because the click before it cleared the name.
        state().CurrentFileName = QStringLiteral("rec.DS2");
        state().AvailableSelectedIndex = c.index;
        controls_->cmdUploadTo_Click(0);
        // The user is only told; with the file gone there is no question whether to send it.
        ASSERT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_EQ(dialogs.shown().last().title, QStringLiteral("Velmora - File Not Available"));
        EXPECT_EQ(
            dialogs.shown().last().text,
            QStringLiteral("The selected file is in use or has been uploaded by another user."));
        // Taken from the copy made at the refresh, so the row must have left before the rebuild
        // was asked for.
        EXPECT_EQ(rowsAtRefresh_, c.left);
        EXPECT_EQ(window->lblFileLengthHMS->text(), QStringLiteral("00:00:00"));
        EXPECT_TRUE(state().CurrentFileName.isEmpty());
        EXPECT_EQ(refreshes_, 1);
        EXPECT_TRUE(prompts_.isEmpty());
    }
}

// The question comes before any file is touched, so No leaves no copy, no status line and no
// prompt behind.
TEST_F(SendToControlsTest, NoAnswerChangesNothing) {
    dialogs.Answer(DialogAnswer::No);
    controls_->cmdUploadTo_Click(0);
    EXPECT_TRUE(Exists(source_));
    EXPECT_FALSE(Exists(root_ + QStringLiteral("/Office/rec.DS2")));
    EXPECT_EQ(StatusLines(), 0);
    EXPECT_TRUE(prompts_.isEmpty());
}

} // namespace
} // namespace velmora::test
