// The automatic import of the DSS queue, as the intake sweep runs it.
#include <cerrno>

#include "import_fixture.h"
#include "support/fault_injection.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

class AutoImportTest : public ImportTest {
  protected:
    void SetUp() override {
        ImportTest::SetUp();
        // The date and time become part of each dictation's file name, so a fixed clock makes the
        // names predictable.
        clock.SetNow(QDateTime(QDate(2026, 1, 15), QTime(9, 30, 0)));
    }
    void TearDown() override {
        // The fault is set through a free function and would outlive the test object; clearing it
        // here covers a test that ended early.
        SetDeleteFault(nullptr);
        ImportTest::TearDown();
    }
    void EmptyFolders() {
        for (const QString& f : {state.DssQueueFolder, state.ActiveSourceFolder}) {
            QDir(f).removeRecursively();
            QDir().mkpath(f);
        }
    }
    // Builds the name expected for a dictation of profile 1; the 1 after the author is the
    // profile's number. The time is written without leading zeros, so 10:00:01 is passed as "10 0
    // 1".
    static QString Name(const char* author, const char* time) {
        return QStringLiteral("0000 0 %1 1 1 15 2026 %2 1 0 1 0 0 0_.wav")
            .arg(QLatin1String(author), QLatin1String(time));
    }
};

TEST_F(AutoImportTest, GatesDecideWhetherItRuns) {
    // Only "N", an empty WavQueuePath or the edition marker stops the import. An empty mode counts
    // as on, and WavQueuePath only has to be filled: the files come from state.DssQueueFolder even
    // when it points elsewhere.
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool runs;
    } cases[] = {
        {"AutoImportMode N", [&] { settings().AutoImportMode = "N"; }, false},
        {"empty WavQueuePath", [&] { settings().WavQueuePath.clear(); }, false},
        {"edition marker", [&] { state.FerrovantEdition = true; }, false},
        {"AutoImportMode empty", [&] { settings().AutoImportMode.clear(); }, true},
        {"AutoImportMode Y", [&] { settings().AutoImportMode = "Y"; }, true},
        {"WavQueuePath elsewhere", [&] { settings().WavQueuePath = "c:\\Somewhere\\Else"; }, true},
    };
    const GeneralSettings stored = settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the change of the case before. The edition marker belongs to the state, not to
        // the settings, so it is reset separately.
        settings() = stored;
        state.FerrovantEdition = false;
        feedback.lamp.clear();
        EmptyFolders();
        WriteSineWav(state.DssQueueFolder + "Rec.dss", 8000, 1000);
        c.arrange();
        import->AutoImportDssQueue();
        if (c.runs) {
            EXPECT_TRUE(Files(state.DssQueueFolder).isEmpty());
            // The clock stands at 9:30:00 and the first dictation is stamped one second later.
            EXPECT_EQ(Files(state.ActiveSourceFolder), QStringList{Name("Author1", "9 30 1")});
            EXPECT_EQ(feedback.lamp, (QList<LightColor>{LightColor::Yellow, LightColor::Green}));
        } else {
            EXPECT_EQ(Files(state.DssQueueFolder), QStringList{"Rec.dss"});
            EXPECT_TRUE(Files(state.ActiveSourceFolder).isEmpty());
            EXPECT_TRUE(panel().listViewImport.isEmpty());
            // A sweep stopped by a gate leaves no trace: it neither lights the lamp nor pauses.
            EXPECT_TRUE(feedback.lamp.isEmpty());
            EXPECT_TRUE(surroundings.pauses.isEmpty());
        }
        surroundings.pauses.clear();
    }
}

// Nothing to send, or only a file in use: the lamp goes yellow, then green.
TEST_F(AutoImportTest, EmptyOrBusyQueueMovesNothing) {
    for (bool inUse : {false, true}) {
        SCOPED_TRACE(inUse ? "file in use" : "empty");
        feedback.lamp.clear();
        // Declared outside the if, so the file stays held until the end of the round, checks
        // included.
        std::unique_ptr<ChildHold> hold;
        if (inUse) {
            WriteSineWav(state.DssQueueFolder + "Rec.dss", 8000, 1000);
            hold = std::make_unique<ChildHold>(state.DssQueueFolder + "Rec.dss");
            ASSERT_TRUE(hold->IsHeld());
        }
        import->AutoImportDssQueue();
        // A file in use is not even listed, so there is nothing for the send button to act on.
        EXPECT_TRUE(panel().listViewImport.isEmpty());
        EXPECT_FALSE(panel().cmdSendAllImportFilesToQueueEnabled);
        EXPECT_TRUE(Files(state.ActiveSourceFolder).isEmpty());
        EXPECT_EQ(Files(state.DssQueueFolder), inUse ? QStringList{"Rec.dss"} : QStringList{});
        EXPECT_EQ(feedback.lamp, (QList<LightColor>{LightColor::Yellow, LightColor::Green}));
    }
}

// Two recordings become WAV dictations of profile 1, one and three seconds
// after the send began; the panel's sub-folder is put back.
TEST_F(AutoImportTest, TwoRecordingsArriveUnderProfileOne) {
    clock.SetNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0)));
    WriteSineWav(state.DssQueueFolder + "First.DSS", 8000, 1500);
    WriteSineWav(state.DssQueueFolder + "second.dss", 8000, 2500);
    panel().txtWavImportSubdirectory = "5";
    QStringList seenDuringImport;
    // Looks at the panel in the middle of the import, when the sub-folder is temporarily "0"; by
    // the end the user's "5" must be back.
    surroundings.onPause = [&] { seenDuringImport << panel().txtWavImportSubdirectory; };

    import->AutoImportDssQueue();

    EXPECT_TRUE(Files(state.DssQueueFolder).isEmpty());
    EXPECT_EQ(Files(state.ActiveSourceFolder),
              (QStringList{Name("Author1", "10 0 1"), Name("Author1", "10 0 3")}));
    // Real WAVs, not the recordings under new names.
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + Name("Author1", "10 0 1")).left(4), "RIFF");
    EXPECT_EQ(panel().txtWavImportSubdirectory, "5");
    EXPECT_EQ(seenDuringImport.last(), "0");
    EXPECT_EQ(panel().frameImport, "Import Work:     0     00:00:00");
    EXPECT_EQ(panel().profile.txtImportAuthorCount, "1");
}

// Link "N": the table's first row is the profile, whatever its number.
TEST_F(AutoImportTest, LinkNTakesTheFirstRow) {
    // Moves profile 1 to the end of the order, so Author2 comes first. The file name then carries
    // both its author and its number 2, which is why it is spelled out below instead of built by
    // Name().
    SqlOnLive("UPDATE ImportAuthors SET NumericSorter = 99 WHERE NumericSorter = 1");
    WriteSineWav(state.DssQueueFolder + "Rec.wav", 8000, 1000);
    import->AutoImportDssQueue();
    EXPECT_EQ(Files(state.ActiveSourceFolder),
              QStringList{"0000 0 Author2 2 1 15 2026 9 30 1 1 0 1 0 0 0_.wav"});
}

// The refresh's Cancel does not stop the import; only the lamp stays yellow.
TEST_F(AutoImportTest, HaltKeepsTheLampYellow) {
    WriteSineWav(state.DssQueueFolder + "Rec.dss", 8000, 1000);
    surroundings.onPause = [&] { state.HaltAvailableRefresh = true; };
    import->AutoImportDssQueue();
    EXPECT_EQ(Files(state.ActiveSourceFolder), QStringList{Name("Author1", "9 30 1")});
    // The file still arrives, but the change to green that ends a normal sweep is left out.
    EXPECT_EQ(feedback.lamp, QList<LightColor>{LightColor::Yellow});
}

// Before start-up has set the import folder nothing is taken: an empty path
// would name the working folder.
TEST_F(AutoImportTest, UnsetImportFolderTakesNothingFromTheWorkingFolder) {
    const QString work = drive.Path("work/");
    WriteOldFile(work + "victim.wav", "keep");
    const QString previous = QDir::currentPath();
    // Makes the folder with victim.wav the one an empty path would resolve to.
    ASSERT_TRUE(QDir::setCurrent(work));
    state.DssQueueFolder.clear();
    import->AutoImportDssQueue();
    import->cmdRefreshImportList_Click();
    // Switched on by hand, since an empty list leaves the send button off; the click then has to
    // cope with the unset folder itself.
    panel().SetFileButtonsEnabled(true);
    import->cmdSendAllImportFilesToQueue_Click();
    // The working folder belongs to the whole process, so it is put back before the checks, for
    // the sake of later tests.
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadAll(work + "victim.wav"), "keep");
    EXPECT_TRUE(Files(state.ActiveSourceFolder).isEmpty());
    EXPECT_TRUE(panel().listViewImport.isEmpty());
    EXPECT_TRUE(feedback.lamp.isEmpty());
}

// A rejected recording that cannot leave the queue ends the program: the
// other files stay, and later sweeps import nothing.
TEST_F(AutoImportTest, ProgramEndingStopsTheImport) {
    WriteOldFile(state.DssQueueFolder + "Bad.dss", "not a recording");
    WriteSineWav(state.DssQueueFolder + "Good.wav", 8000, 1000);
    // Returns an error code to make a deletion fail and 0 to let it go ahead, so only Bad.dss is
    // stuck.
    SetDeleteFault([](const QString& path) { return path.endsWith("Bad.dss") ? EACCES : 0; });
    import->AutoImportDssQueue();
    // Lifted before the second sweep, so what stops that one is the ending of the program and not
    // another failed deletion.
    SetDeleteFault(nullptr);
    // The exit is only counted, which lets the test go on and run a further sweep.
    EXPECT_EQ(failure.exits, 1);
    EXPECT_TRUE(failure.timersStopped);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - DSS Conversion");
    EXPECT_TRUE(Files(state.ActiveSourceFolder).isEmpty());
    EXPECT_TRUE(Files(state.DssQueueFolder).contains("Good.wav"));
    EXPECT_EQ(feedback.lamp, QList<LightColor>{LightColor::Yellow});

    import->AutoImportDssQueue();
    EXPECT_TRUE(Files(state.ActiveSourceFolder).isEmpty());
}

} // namespace
} // namespace velmora::test
