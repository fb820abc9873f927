// Complete, Save and Skip: the finishing sequence's order and flags, each
// action's renames, records and alerts, and what a cancelled rename leaves.
#include <QLineEdit>

#include <cerrno>

#include "job_lifecycle_fixture.h"
#include "shell/status_panel_bar.h"
#include "support/fault_injection.h"

namespace velmora::test {
namespace {

// The clock stands at 15 January 2026, 09:30:00.
const QString kStamp = QStringLiteral("_Tess 989 1 15 2026 9 30 0.wav");
const QString kHead = QStringLiteral("0012 0 John-Smith 12 1 15 2024 9 30 0 1 0 1 ");

class JobFinishingTest : public JobWindowTest {
  protected:
    void TearDown() override {
        SetRenameFault(nullptr);
        JobWindowTest::TearDown();
    }
    QString Aux(const QString& name) const {
        return source + "AuxFileData/" + name.left(name.size() - 4) + ".aux";
    }
    // Stops where the player stands and puts the slider at `seconds`.
    void StandAt(int seconds) {
        transport->StopPlayback();
        window->slPosition->setMaximum(100);
        window->slPosition->setValue(seconds);
    }
    // Opens a dictation of its own file number, stands at 5 s and edits its
    // Reference to "X9".
    QString OpenEditedJob(int number) {
        Dictation d;
        d.fileNumber = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
        window->listViewInQueue->clear();
        const QString name = OpenJob(d);
        StandAt(5);
        dialogs.AnswerInput(QStringLiteral("X9"));
        window->cmdEditReference->click();
        return name;
    }
};

TEST_F(JobFinishingTest, CompleteReleasesRenamesMovesRecordsAndClearsTheFlags) {
    const QString name = OpenJob();
    StandAt(1);
    window->lblFilePositionHMS->setText("00:00:01");
    state().HaltAvailableRefresh = true; // a Cancel of an earlier refresh
    log.clear();
    window->cmdComplete->click();

    const QString done = kHead + "R1 Completed 0" + kStamp;
    EXPECT_EQ(SourceFiles("Completed"), QStringList{done});
    EXPECT_EQ(SourceFiles(), QStringList{});
    EXPECT_TRUE(Exists(Aux(done)));
    EXPECT_FALSE(Exists(Aux(name)));
    // The player let go before the first rename; the sweep ran with the job
    // closed, busy and pausing, and with the earlier Cancel still in force;
    // the new-work count came before the build.
    const qsizetype release = LogIndex("release name kept=1");
    const qsizetype sweep = LogIndex("sweep busy=1 pausing=1 halt=1 started=0");
    EXPECT_TRUE(state().HaltAvailableRefresh);
    ASSERT_GE(release, 0) << log.join(" | ").toStdString();
    ASSERT_GT(sweep, release);
    EXPECT_LT(LogIndex("count"), LogIndex("build"));
    EXPECT_LT(LogIndex("prompt Complete"), sweep);
    EXPECT_GT(LogIndex("prompt AllDone"), LogIndex("build"));
    EXPECT_GT(LogIndex("autoSelect"), LogIndex("prompt AllDone"));
    EXPECT_FALSE(state().JobActionBusy || state().Pausing || state().ListRefreshInProgress);
    EXPECT_FALSE(state().JobStarted);
    EXPECT_TRUE(state().CurrentFileName.isEmpty());
    EXPECT_FALSE(window->cmdEditReference->isEnabled());
    EXPECT_FALSE(window->cmdComplete->isEnabled() || window->cmdSave->isEnabled() ||
                 window->cmdSkip->isEnabled());
    EXPECT_EQ(window->lblFilePositionHMS->text(), "00:00:00");
    EXPECT_TRUE(window->tmrWorkWaitingAlert->isActive());

    const QStringList lines = StatusLines();
    ASSERT_EQ(lines.size(), 2);
    const QString completed = lines[0].contains("COMPLETED") ? lines[0] : lines[1];
    EXPECT_TRUE(completed.contains("\"" + done + "\""));
    EXPECT_TRUE(completed.contains("\"COMPLETED\",\"SecondaryStatus\""));
    EXPECT_TRUE(completed.contains("\"00:00:01\",\"1%\""));
    const QStringList alerts = AlertLines();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith("\"" + done + "\""));
    EXPECT_TRUE(alerts[0].contains("\"COMPLETED (Tess) 01/15/26 09:30\""));
}

// From the player's release to the last rename of Complete and Save, no
// other workstation can take the dictation: every rename finds it held by
// this action alone, which the rename itself passes. Once the renames are
// done it is free (a saved dictation is available work again).
TEST_F(JobFinishingTest, TheDictationStaysHeldFromThePlayersReleaseToItsLastRename) {
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "Complete" : "Save");
        window->listViewInQueue->clear();
        Dictation d;
        d.fileNumber = complete ? QStringLiteral("0031") : QStringLiteral("0032");
        OpenJob(d);
        StandAt(2);
        QStringList renamed, takenElsewhere;
        SetRenameFault([&](const QString& from, const QString&) {
            if (from.startsWith(source) && !from.contains("AuxFileData")) {
                renamed << from;
                // Another workstation's Play at that moment.
                if (FileHold(from).IsHeld()) takenElsewhere << from;
            }
            return 0;
        });
        (complete ? window->cmdComplete : window->cmdSave)->click();
        SetRenameFault(nullptr);
        EXPECT_EQ(renamed.size(), 2) << renamed.join(" | ").toStdString();
        EXPECT_TRUE(takenElsewhere.isEmpty()) << takenElsewhere.join(" | ").toStdString();
        const QStringList left = complete ? SourceFiles("Completed") : SourceFiles();
        ASSERT_EQ(left.size(), 1);
        const QString path = source + (complete ? "Completed/" : "") + left.first();
        EXPECT_FALSE(IsFileInUse(path, QStringLiteral("Standard"))) << "let go after the renames";
        if (complete) QFile::remove(path);
    }
}

// A share that refuses to rename a file open anywhere (SMB) refuses it beside
// the action's own hold too: the hold is let go of for that rename alone and
// taken again under the new name, so that no box asks and the next rename
// finds the dictation held still.
TEST_F(JobFinishingTest, AShareRefusingARenameBesideTheHoldLetsItGoForTheRenameAlone) {
    OpenJob();
    StandAt(2);
    int refused = 0;
    SetRenameFault([&](const QString& from, const QString&) {
        if (!from.startsWith(source) || from.contains("AuxFileData")) return 0;
        if (IsLockedForMove(from)) {
            ++refused;
            return EBUSY;
        }
        return 0;
    });
    const int boxes = dialogs.shown().size();
    window->cmdComplete->click();
    SetRenameFault(nullptr);
    EXPECT_EQ(refused, 2); // each rename once, beside the hold
    EXPECT_EQ(dialogs.shown().size(), boxes);
    EXPECT_EQ(SourceFiles("Completed").size(), 1);
    EXPECT_EQ(SourceFiles(), QStringList{});
}

TEST_F(JobFinishingTest, AutoQueueOnPlaysNoPromptAndOpensTheNext) {
    settings().AutoQueueDocumentFlag = QStringLiteral("Y");
    OpenJob();
    log.clear();
    window->cmdComplete->click();
    EXPECT_EQ(log.filter("prompt").size(), 0) << log.join(" | ").toStdString();
    EXPECT_GE(LogIndex("autoSelect"), 0);
}

TEST_F(JobFinishingTest, AnEditedReferenceReachesTheCompletedFileAndAlertNotTheRecord) {
    OpenJob();
    dialogs.AnswerInput(QStringLiteral("New Ref"));
    window->cmdEditReference->click();
    window->cmdComplete->click();
    const QString stamped = kHead + "R1 Completed 0" + kStamp;
    const QString done = kHead + "New-Ref Completed 0" + kStamp;
    EXPECT_EQ(SourceFiles("Completed"), QStringList{done});
    EXPECT_TRUE(Exists(Aux(done)));
    EXPECT_TRUE(First(StatusLines().filter("COMPLETED")).contains("\"" + stamped + "\""));
    EXPECT_TRUE(First(AlertLines()).startsWith("\"" + done + "\""));
    EXPECT_FALSE(state().ReferenceEdited);
}

TEST_F(JobFinishingTest, AFileInCompletedIsNeverReplaced) {
    const QString name = OpenJob();
    const QString done = kHead + "R1 Completed 0" + kStamp;
    WriteOldFile(source + "Completed/" + done, "earlier");
    dialogs.Answer(DialogAnswer::Retry);
    dialogs.Answer(DialogAnswer::Cancel);
    const qsizetype boxes = dialogs.shown().size();
    window->cmdComplete->click();
    ASSERT_EQ(dialogs.shown().size() - boxes, 2);
    // The question says the name is taken there.
    EXPECT_EQ(dialogs.shown().back().title, "Velmora - File Name Taken");
    EXPECT_EQ(ReadAll(source + "Completed/" + done), QByteArray("earlier"));
    // The stamp went through; the dictation stays in the source folder under
    // the name the program holds, its length file beside it.
    const QString stamped = kHead + "R1 0 0" + kStamp;
    EXPECT_EQ(SourceFiles(), QStringList{stamped});
    EXPECT_EQ(fileNameAtSweep, stamped);
    EXPECT_TRUE(Exists(Aux(stamped)));
    EXPECT_FALSE(Exists(Aux(name)));
    EXPECT_TRUE(StatusLines().filter("COMPLETED").isEmpty());
    EXPECT_TRUE(AlertLines().isEmpty());
}

// A source folder that refuses renames (read-only), then Cancel: the file,
// its length file and CurrentFileName agree, and nothing is recorded. The
// question says the folder does not let the file be renamed.
TEST_F(JobFinishingTest, ACancelledRenameStopsTheRestAndWritesNoRecord) {
    const struct {
        const char* action;
        const char* title;
    } cases[] = {{"Complete", "Velmora - Rename Not Permitted"},
                 {"Save", "Velmora - Rename Not Permitted"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const QString name = OpenEditedJob(++n);
        const qsizetype records = StatusLines().size();
        SetRenameFault([&](const QString& from, const QString&) {
            return from.startsWith(source) && !from.contains("/Status") ? EACCES : 0;
        });
        dialogs.Answer(DialogAnswer::Cancel);
        const qsizetype boxes = dialogs.shown().size();
        (QString(c.action) == "Save" ? window->cmdSave : window->cmdComplete)->click();
        SetRenameFault(nullptr);
        ASSERT_EQ(dialogs.shown().size() - boxes, 1) << "one box, no further rename";
        EXPECT_EQ(dialogs.shown().back().title, c.title);
        EXPECT_TRUE(Exists(source + name));
        EXPECT_TRUE(Exists(Aux(name)));
        EXPECT_EQ(fileNameAtSweep, name);
        EXPECT_EQ(StatusLines().size(), records);
        EXPECT_TRUE(AlertLines().isEmpty());
        EXPECT_FALSE(state().ReferenceEdited) << "the edit ends with its job";
        QFile::remove(source + name);
        QFile::remove(Aux(name));
    }
}

// The save or completion happened before the Reference rename failed and
// was cancelled: its record and alert are written, naming the file as it is.
TEST_F(JobFinishingTest, ACancelledReferenceRenameKeepsTheRecordsOfWhatHappened) {
    const struct {
        const char* action;
        const char* folder;
        const char* status;
    } cases[] = {{"Complete", "Completed/", "Completed"}, {"Save", "", "5000"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const QString name = OpenEditedJob(++n);
        SetRenameFault(
            [&](const QString&, const QString& to) { return to.contains(" X9 ") ? EBUSY : 0; });
        dialogs.Answer(DialogAnswer::Cancel);
        const qsizetype boxes = dialogs.shown().size();
        (QString(c.action) == "Save" ? window->cmdSave : window->cmdComplete)->click();
        SetRenameFault(nullptr);
        ASSERT_EQ(dialogs.shown().size() - boxes, 1);
        EXPECT_EQ(dialogs.shown().back().title, "Velmora - Path Busy");
        const QString done = name.left(name.indexOf(" R1 ")) + " R1 " + c.status + " 0" + kStamp;
        EXPECT_TRUE(Exists(source + c.folder + done))
            << SourceFiles(c.folder).join(" | ").toStdString();
        EXPECT_TRUE(Exists(Aux(done)));
        EXPECT_EQ(fileNameAtSweep, done);
        const QString event = QString(c.action) == "Save" ? "SAVE" : "COMPLETED";
        EXPECT_EQ(StatusLines().filter("\"" + event + "\"").filter("\"" + done + "\"").size(), 1);
        EXPECT_EQ(AlertLines().filter(event + " (Tess)").filter("\"" + done + "\"").size(), 1);
        EXPECT_FALSE(state().ReferenceEdited) << "the edit ends with its job";
    }
}

TEST_F(JobFinishingTest, SaveWritesThePositionAndASecondSaveReplacesIt) {
    const struct {
        int seconds;
        const char* status;
        QTime time;
    } saves[] = {{83, "83000", QTime(9, 30, 0)}, {40, "40000", QTime(10, 5, 7)}};
    OpenJob();
    window->Slider1->setValue(5);
    for (const auto& c : saves) {
        SCOPED_TRACE(c.status);
        clock.SetNow(QDateTime(QDate(2026, 1, 15), c.time));
        if (!state().JobStarted) {
            Click(state().CurrentFileName);
            window->cmdPlay->click();
            ASSERT_TRUE(state().JobStarted);
        }
        StandAt(c.seconds);
        window->lblFilePositionHMS->setText("00:01:23");
        window->cmdSave->click();
        const QString stamp = QStringLiteral("_Tess 989 1 15 2026 %1 %2 %3.wav")
                                  .arg(c.time.hour())
                                  .arg(c.time.minute())
                                  .arg(c.time.second());
        const QString saved = kHead + "R1 " + c.status + " 0" + stamp;
        EXPECT_EQ(SourceFiles(), QStringList{saved});
        EXPECT_TRUE(Exists(Aux(saved)));
        EXPECT_EQ(state().CurrentFileName, saved);
        const QString record = Last(StatusLines().filter("\"SAVE\""));
        EXPECT_TRUE(record.contains("\"" + saved + "\""));
        // The share played, taken before the position is set back.
        EXPECT_TRUE(record.contains(QStringLiteral("\"%1%\"").arg(c.seconds)))
            << record.toStdString();
        EXPECT_EQ(AlertLines().filter("\"" + saved + "\"").filter("SAVE (Tess)").size(), 1);
        // Save keeps the position label (the rebuild resets it later) and
        // sets normal speed.
        EXPECT_EQ(positionAtSweep, "00:01:23");
        EXPECT_EQ(window->Slider1->value(), 0);
        EXPECT_EQ(window->slPosition->value(), 0);
        EXPECT_GE(LogIndex("prompt Save"), 0);
    }
}

TEST_F(JobFinishingTest, SaveAtTheVeryBeginningWritesStatusZero) {
    OpenJob();
    StandAt(0);
    window->cmdSave->click();
    EXPECT_EQ(SourceFiles(), QStringList{kHead + "R1 0 0" + kStamp});
}

TEST_F(JobFinishingTest, SkipKeepsTheNameOrWritesOnlyTheEditedReference) {
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "as it was");
        Dictation d;
        d.fileNumber = edit ? QStringLiteral("0002") : QStringLiteral("0001");
        window->listViewInQueue->clear();
        const QString name = OpenJob(d);
        if (edit) {
            dialogs.AnswerInput(QStringLiteral("AB_12.x"));
            window->cmdEditReference->click();
        }
        StandAt(2);
        log.clear();
        window->cmdSkip->click();
        QString expected = name;
        if (edit) expected.replace(" R1 ", " AB-12-x ");
        EXPECT_TRUE(Exists(source + expected));
        EXPECT_TRUE(Exists(Aux(expected)));
        EXPECT_EQ(state().CurrentFileName, expected);
        // Written first, under the name Skip found.
        const QString skip = Last(StatusLines().filter("\"SKIP\""));
        EXPECT_TRUE(skip.contains("\"" + name + "\""));
        EXPECT_TRUE(skip.contains("\"2%\""));
        EXPECT_TRUE(Last(AlertLines().filter("SKIP (Tess)")).startsWith("\"" + name + "\""));
        EXPECT_GE(LogIndex("prompt Return"), 0);
        EXPECT_EQ(window->lblFilePositionHMS->text(), "00:00:00");
        QFile::remove(source + expected);
    }
}

// Skip gives the first status-bar panel its narrow width back and shrinks an
// enlarged video.
TEST_F(JobFinishingTest, SkipNarrowsTheFirstPanelAndShrinksTheVideo) {
    OpenJob();
    StandAt(2);
    window->StatusBar1->SetPanelWidthTwips(1, 4000);
    state().VideoEnlarged = true;
    log.clear();
    window->cmdSkip->click();
    EXPECT_EQ(window->StatusBar1->PanelWidthTwips(1), 1300);
    EXPECT_GE(LogIndex("videoSize"), 0);
}

TEST_F(JobFinishingTest, ReviewOnlySaveAndCompleteRunSkip) {
    int n = 0;
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Save" : "Complete");
        Dictation d;
        d.fileNumber = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
        window->listViewInQueue->clear();
        state().ReviewOnlyPlayback = state().ReviewOnlySetting = true;
        const QString name = OpenJob(d);
        save ? jobs->cmdSave_Click() : jobs->cmdComplete_Click();
        EXPECT_TRUE(Exists(source + name));
        EXPECT_TRUE(StatusLines().filter("\"SAVE\"").isEmpty());
        EXPECT_TRUE(StatusLines().filter("\"COMPLETED\"").isEmpty());
        EXPECT_EQ(StatusLines().filter("\"SKIP\"").size(), n);
        EXPECT_TRUE(state().ReviewOnlyPlayback) << "the mode stays";
        QFile::remove(source + name);
    }
}

// A streamed file: Skip names it, gives back the review state and the in-use
// mode of the settings, and narrows the first panel again.
TEST_F(JobFinishingTest, SkipOfAStreamedFileNamesTheStreamedFile) {
    const QString selected = PutTone(Dictation(), 3000);
    Click(selected);
    const QString streamed = drive.Path("Media/talk.wav");
    WriteSineWav(streamed, 8000, 3000);
    state().CurrentFilePath = streamed;
    state().CurrentLengthText = "00:00:03";
    state().ReviewOnlyPlayback = true;
    state().FileInUseTestMode = "Bypass";
    settings().BypassFileInUseTest = false;
    window->cmdSkip->setEnabled(false);
    player->StopMedia();
    Media()->SetMediaFile(streamed);
    window->cmdPlay->setEnabled(true);
    window->cmdPlay->click();
    ASSERT_TRUE(state().JobStarted);
    EXPECT_TRUE(First(StatusLines()).contains("\"talk.wav\""));
    // A Reference edit while it plays: the streamed file is no dictation of
    // the source, and the selected one there keeps its name.
    state().ReferenceEdited = true;
    state().CurrentReference = "EDITED";
    window->cmdSkip->click();
    const QString skip = First(StatusLines().filter("\"SKIP\""));
    EXPECT_TRUE(skip.contains("\"talk.wav\"")) << skip.toStdString();
    EXPECT_TRUE(First(AlertLines()).startsWith("\"" + streamed + "\""));
    EXPECT_FALSE(state().ReviewOnlyPlayback);
    EXPECT_EQ(state().FileInUseTestMode, "Standard");
    EXPECT_TRUE(Exists(source + selected));
    EXPECT_TRUE(Exists(streamed));
}

} // namespace
} // namespace velmora::test
